// One 64-bit mixing step, shared by the engine's hashes, the temporary file
// names and the problem generator.
#pragma once

#include <cstdint>

// splitmix64's step from `value`: every input bit moves every output bit, and
// the output is fixed by its definition on every machine.
constexpr std::uint64_t splitmix64(std::uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}
