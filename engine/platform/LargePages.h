#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Buffers of many megabytes (heightmaps, lightmaps and their work arrays) are touched page by
// page when they are first written, and each first touch of a 4 KiB page costs a fault. Asking
// the kernel for large pages (transparent huge pages) makes that many times cheaper. The
// advice never changes contents or behaviour; where it is not available nothing happens.

// Advises large pages for the whole pages inside begin ... begin + bytes (not owned).
void AdviseLargePages(void* begin, std::size_t bytes);

// count zero bytes in storage advised for large pages before it is first touched; the pages
// of a big buffer are filled in by several threads.
std::vector<std::uint8_t> ZeroedLargeBytes(std::size_t count);
