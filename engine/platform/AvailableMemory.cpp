#include "platform/AvailableMemory.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The "MemAvailable:" line of /proc/meminfo, in bytes; 0 if there is none.
std::uint64_t SystemAvailable()
{
    std::ifstream file("/proc/meminfo");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string name;
        std::uint64_t kilobytes = 0;
        if (fields >> name >> kilobytes && name == "MemAvailable:") return kilobytes * 1024;
    }
    return 0;
}

// One number from a control group file ("max" and anything unreadable give 0).
std::uint64_t GroupValue(const char* path)
{
    std::ifstream file(path);
    std::uint64_t value = 0;
    return file >> value ? value : 0;
}

} // namespace

std::uint64_t AvailableMemoryBytes()
{
    std::uint64_t available = SystemAvailable();
    const std::uint64_t limit = GroupValue("/sys/fs/cgroup/memory.max");
    if (limit != 0) {
        const std::uint64_t used = GroupValue("/sys/fs/cgroup/memory.current");
        const std::uint64_t left = limit > used ? limit - used : 1;
        available = available == 0 ? left : std::min(available, left);
    }
    return available;
}
