#pragma once

// Whether this processor runs AVX2. The wide scans are picked at run time so
// that one build runs on every x86-64 machine.
inline bool cpuhasavx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
