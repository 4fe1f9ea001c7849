#pragma once

// The wider instruction sets that kernels chosen at run time may use. Each
// answer is true only when the system also saves the wider registers.

inline bool ProcessorHasAvx()
{
    // The feature table must be filled first when the question comes from a
    // static initialiser, which may run before the runtime fills it.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}

inline bool ProcessorHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

inline bool ProcessorHasFma()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
}

inline bool ProcessorHasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}
