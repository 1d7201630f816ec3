#include "platform/LargePages.h"

#include <algorithm>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Smaller buffers gain too little to be worth a system call.
constexpr std::size_t kWorthAdvising = std::size_t{4} << 20;
// Each worker that fills in pages takes at least this much.
constexpr std::size_t kPopulatedPerWorker = std::size_t{4} << 20;
constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Calls madvise for the whole pages inside begin ... begin + bytes; false if there are none.
bool AdviseWholePages(void* begin, std::size_t bytes, int advice)
{
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (begin == nullptr || pageSize <= 0) return false;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + bytes) / page * page;
    if (end <= first) return false;
    // Only advice: a refusal changes nothing.
    (void)madvise(reinterpret_cast<void*>(first), end - first, advice);
    return true;
}

// Has the kernel fill in the pages of a fresh buffer, on several threads: the first touch of
// memory (the kernel clears each page) otherwise falls to the one thread that writes first.
void PopulateInParallel(std::uint8_t* begin, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    const std::size_t workers =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), bytes / kPopulatedPerWorker);
    if (workers < 2) return;
    // Shares end on large-page boundaries, so that no large page is split between workers.
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const auto share = [&](std::size_t worker) -> std::size_t {
        if (worker == 0) return 0;
        if (worker == workers) return bytes;
        const std::uintptr_t cut = (start + bytes / workers * worker) / kLargePage * kLargePage;
        return cut > start ? cut - start : 0;
    };
    std::vector<std::thread> helpers;
    for (std::size_t worker = 1; worker < workers; ++worker)
        helpers.emplace_back([=] { AdviseWholePages(begin + share(worker), share(worker + 1) - share(worker), MADV_POPULATE_WRITE); });
    AdviseWholePages(begin, share(1), MADV_POPULATE_WRITE);
    for (std::thread& helper : helpers) helper.join();
#else
    (void)begin;
    (void)bytes;
#endif
}

} // namespace

void AdviseLargePages(void* begin, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (bytes >= kWorthAdvising) AdviseWholePages(begin, bytes, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

std::vector<std::uint8_t> ZeroedLargeBytes(std::size_t count)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count);  // allocated, not yet touched
    if (count >= kWorthAdvising) {
        AdviseLargePages(bytes.data(), count);
        PopulateInParallel(bytes.data(), count);
    }
    bytes.resize(count);
    return bytes;
}
