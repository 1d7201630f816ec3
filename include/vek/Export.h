#pragma once

// Marks the symbols that libVekEngine.so exports; everything else is hidden.
#define VEK_API __attribute__((visibility("default")))
