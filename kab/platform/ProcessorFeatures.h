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

// The 512-bit kernels need only AVX-512F, but the first processors that had
// it (up to Cascade and Cooper Lake) lower the whole core's clock while 512-bit
// arithmetic runs, which would slow the host and every other plug-in on that
// core more than the kernels gain. VBMI2 came with the processors that do
// not, so it stands for them.
inline bool ProcessorHasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vbmi2") != 0;
}
