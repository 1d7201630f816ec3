// A shared library that loads but has no GetVekInstance, for the program's tests.

extern "C" __attribute__((visibility("default"))) int NotAnEngine() { return 0; }
