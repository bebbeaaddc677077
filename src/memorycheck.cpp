#include "memorycheck.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <sys/resource.h>

#include "fileread.h"
#include "orderclass.h"

namespace {

constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();
// Three solutions hold a node per entry, each with the allocator's 8-byte
// header rounded to 16 bytes (176 bytes a node). It is a floor: measured,
// the peak resident size grows by 590 to 830 bytes an entry (the planner's
// own per-entry records come on top), so no problem that plans is refused.
constexpr std::uint64_t kNodeBytes = (sizeof(orderstruct) + 8 + 15) / 16 * 16;
constexpr std::uint64_t kPerEntry = 3 * kNodeBytes;
constexpr std::uint64_t kMiB = 1024 * 1024;

// A "Name:  value kB" field of /proc/meminfo, in bytes; kUnknown when absent.
std::uint64_t meminfofield(const std::string &text, const std::string &name) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, name.size() + 1, name + ":") != 0)
            continue;
        std::istringstream field(line.substr(name.size() + 1));
        std::uint64_t kib = 0;
        return field >> kib ? kib * 1024 : kUnknown;
    }
    return kUnknown;
}

std::string readall(const char *path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::uint64_t machinememory() {
    const std::string meminfo = readall("/proc/meminfo");
    const std::uint64_t available = meminfofield(meminfo, "MemAvailable");
    const std::uint64_t swap = meminfofield(meminfo, "SwapFree");
    if (available == kUnknown)
        return kUnknown;
    return swap == kUnknown ? available : available + swap;
}

// What a limit leaves beside `used` bytes already taken.
std::uint64_t leftunder(int resource, std::uint64_t used) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnknown;
    const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
    return cap > used ? cap - used : 0;
}

// The process's virtual size and data size in bytes, from /proc/self/statm.
void processsizes(std::uint64_t &virtualsize, std::uint64_t &datasize) {
    std::istringstream statm(readall("/proc/self/statm"));
    std::uint64_t size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
    virtualsize = datasize = 0;
    if (statm >> size >> resident >> shared >> text >> lib >> data) {
        virtualsize = size * 4096;
        datasize = data * 4096;
    }
}

// The memory limit of the process's control group (version 2) less its use.
std::uint64_t groupmemory() {
    std::istringstream groups(readall("/proc/self/cgroup"));
    for (std::string line; std::getline(groups, line);) {
        if (line.rfind("0::", 0) != 0)
            continue;
        const std::string folder = "/sys/fs/cgroup" + line.substr(3);
        std::istringstream maxtext(readall((folder + "/memory.max").c_str()));
        std::istringstream currenttext(readall((folder + "/memory.current").c_str()));
        std::uint64_t max = 0, current = 0;
        if (!(maxtext >> max) || !(currenttext >> current))
            return kUnknown; // "max" or unreadable: no limit of its own
        return max > current ? max - current : 0;
    }
    return kUnknown;
}

std::string mebibytes(std::uint64_t bytes) {
    return std::to_string((bytes + kMiB - 1) / kMiB) + " MiB";
}

} // namespace

std::uint64_t entrymemory(long long entries) {
    return entries > 0 ? static_cast<std::uint64_t>(entries) * kPerEntry : 0;
}

std::uint64_t availablememory() {
    const std::uint64_t least = std::min({machinememory(), addressroom(), groupmemory()});
    return least == kUnknown ? 0 : least;
}

std::uint64_t addressroom() {
    rlimit space{}, data{};
    const bool unlimited =
        (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) &&
        (::getrlimit(RLIMIT_DATA, &data) != 0 || data.rlim_cur == RLIM_INFINITY);
    if (unlimited)
        return kUnknown; // no /proc reads on the usual path
    std::uint64_t virtualsize = 0, datasize = 0;
    processsizes(virtualsize, datasize);
    return std::min(leftunder(RLIMIT_AS, virtualsize), leftunder(RLIMIT_DATA, datasize));
}

void checkmemory(const char *file, long long entries) {
    const std::uint64_t needed = entrymemory(entries);
    const std::uint64_t available = availablememory();
    if (available == 0 || needed <= available)
        return;
    throw InputError(std::string(file) + ": its " + std::to_string(entries) +
                     " order entries need at least " + mebibytes(needed) +
                     " of memory, but the run can get only " + mebibytes(available) + ".");
}

std::string entriesshortfall(long long entries, std::uint64_t keptbytes) {
    // Growing the kept bytes takes a block twice their size while they are held.
    const std::uint64_t needed = entrymemory(entries) + 2 * keptbytes;
    const std::uint64_t available = availablememory();
    if (available == 0 || needed <= available)
        return "";
    return "the " + std::to_string(entries) + " order entries up to here, with the " +
           mebibytes(keptbytes) + " of the file kept to read it again, need at least " +
           mebibytes(needed) + " of memory, but the run can get only " + mebibytes(available);
}
