/*
 * Turns blocks of phases and gains into scaled sine samples through a compiled copy of the loop
 * that the CPU can run. A path is tested against the CPU, then mapped to its function, and the
 * fastest one's pointer is stored in an atomic during static initialisation. Callers load that
 * pointer for each block, so a replacement takes effect at the next load.
 */
#include "sine_kernel.h"

#include <atomic>
#include <initializer_list>

// Every copy of the kernel is compiled from sine_kernel::fill(); the x86 copies differ only in
// their target attribute, so the module loads on any x86-64 CPU and picks its copy at run time.

namespace sine_kernel
{
void fillSinesPortable (const double* phases, const float* gains, float* out, int n)
{
    fill<false> (phases, gains, out, n);
}

#if KESTROVA_SINE_KERNEL_X86
// fill() is force-inlined, so its loop is compiled for this function's target and std::fma can
// become one instruction.
__attribute__ ((target ("avx2,fma"))) void fillSinesAvx2 (const double* phases, const float* gains, float* out, int n)
{
    fill<true> (phases, gains, out, n);
}

__attribute__ ((target ("avx512f,fma"))) void fillSinesAvx512 (const double* phases, const float* gains, float* out, int n)
{
    fill<true> (phases, gains, out, n);
}
#endif

//==============================================================================
bool isSupported (Path path)
{
    switch (path)
    {
        case Path::portable:
            return true;

#if KESTROVA_SINE_KERNEL_X86
        case Path::avx2:
            __builtin_cpu_init(); // needed when this runs before the library's constructors
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");

        case Path::avx512:
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx512f");
#else
        case Path::avx2:
        case Path::avx512:
            return false;
#endif
    }

    return false;
}

FillFunction fillFunctionFor (Path path)
{
    // Calling a copy the CPU lacks would raise an illegal instruction, so callers get nullptr
    // instead and must check for it.
    if (! isSupported (path))
        return nullptr;

    switch (path)
    {
        case Path::portable:
            return fillSinesPortable;
#if KESTROVA_SINE_KERNEL_X86
        case Path::avx2:
            return fillSinesAvx2;
        case Path::avx512:
            return fillSinesAvx512;
#else
        case Path::avx2:
        case Path::avx512:
            return nullptr;
#endif
    }

    return nullptr;
}

Path fastestPath()
{
    // Order matters, as the first supported path wins: a CPU with AVX2 but no AVX-512F fails the
    // first test and takes the second.
    for (auto path : { Path::avx512, Path::avx2 })
        if (isSupported (path))
            return path;

    return Path::portable;
}

const char* nameOf (Path path)
{
    switch (path)
    {
        case Path::portable:
            return "portable";
        case Path::avx2:
            return "avx2";
        case Path::avx512:
            return "avx512";
    }

    return "";
}

//==============================================================================
namespace
{
std::atomic<FillFunction> active { fillFunctionFor (fastestPath()) };
}

FillFunction activeFill()
{
    // Relaxed order is enough: the pointer leads to code, and no other data is published with it.
    return active.load (std::memory_order_relaxed);
}

void setActiveFill (FillFunction function)
{
    // The pointer is stored unchecked, and fillSines() calls it unchecked, so it must not be null.
    active.store (function, std::memory_order_relaxed);
}
} // namespace sine_kernel
