#pragma once

// Writes the "SYSTEM INFORMATION" block to the log at LOG_LOW: the operating system, its
// build, the processor, and the renderer's own information when a renderer exists.
void DumpSystemInfo();
