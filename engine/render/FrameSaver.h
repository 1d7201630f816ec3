#pragma once

#include <vek/ErrorCode.h>

class Window;

// Writes the last frame presented through window's software surface to path as a 24-bit
// BMP, at the size it was presented, through the picture writer (which replaces the file
// only when it is complete). Every failure is reported once naming the file: no window
// (error 1), a window without a software surface or with nothing presented yet (error 1),
// a file that cannot be written (error 3).
ERROR_CODE SaveFrame(Window* window, const char* path);
