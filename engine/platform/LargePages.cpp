#include "platform/LargePages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Smaller buffers gain too little to be worth a system call.
constexpr std::size_t kWorthAdvising = std::size_t{4} << 20;

} // namespace

void AdviseLargePages(void* begin, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (begin == nullptr || bytes < kWorthAdvising) return;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) return;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + bytes) / page * page;
    if (end <= first) return;
    // Only advice: a refusal leaves ordinary pages.
    (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

std::vector<std::uint8_t> ZeroedLargeBytes(std::size_t count)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count);  // allocated, not yet touched
    AdviseLargePages(bytes.data(), count);
    bytes.resize(count);
    return bytes;
}
