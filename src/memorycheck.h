// Refusing, before any order entry is built, a problem whose entries cannot
// fit in the memory the run can have.
#pragma once

#include <cstdint>
#include <string>

// The least the planner needs for `entries` order entries: every solution's
// node for each of them.
std::uint64_t entrymemory(long long entries);
// What the run can still get: the machine's available memory and free swap,
// capped by the process's address-space and data limits and its control
// group's memory limit; 0 when none of them can be read.
std::uint64_t availablememory();
// What the process's address-space and data limits still leave it, in
// bytes; the most a std::uint64_t holds where neither limit is set.
std::uint64_t addressroom();
// Throws InputError naming `file`, its entries and both figures when the
// entries need more than the run can get.
void checkmemory(const char *file, long long entries);
// The same test for the entries of a file read so far, whose kept bytes take
// `keptbytes` and must be able to double once more: why they cannot fit, with
// both figures, or "".
std::string entriesshortfall(long long entries, std::uint64_t keptbytes);
