#pragma once

enum PROPERTY_TYPE : int {
    PROPERTY_STRING = 0,   // char buffer of `size` bytes; takes a string
    PROPERTY_FLOAT = 1,    // float; takes a float or an integer
    PROPERTY_INT = 2,      // 32-bit int; takes an integer
    PROPERTY_BOOL = 3,     // 32-bit int 0/1; takes an identifier read with IsTrue
    PROPERTY_VECTOR3 = 4,  // three floats; takes a vector
    PROPERTY_VECTOR4 = 5,  // four floats; takes a vector
};

// A named pointer into an object's own field, so that a script line name = value can set it.
struct Property {
    PROPERTY_TYPE type = PROPERTY_STRING;
    void* data = nullptr;
    char name[16] = {};
    unsigned long size = 0;
};
