#include "support/AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> g_bCounting{false};
std::atomic<int> g_cAllocations{0};
std::atomic<int> g_cFrees{0};
std::atomic<bool> g_bFailNext{false};
thread_local bool t_bFailing = false;

void CountAllocation()
{
    if (g_bCounting.load())
        ++g_cAllocations;
}

void CountFree(const void* p)
{
    if (p != nullptr && g_bCounting.load())
        ++g_cFrees;
}
} // namespace

// The C allocation functions as the linker's --wrap hands them over: the
// program's own code and its static libraries (the engine's buffers, JUCE's
// heap blocks) reach these in place of the C library's.
extern "C"
{
void* __real_malloc(std::size_t cb);
void* __real_calloc(std::size_t c, std::size_t cb);
void* __real_realloc(void* p, std::size_t cb);
int __real_posix_memalign(void** pp, std::size_t cbAlignment, std::size_t cb);
void* __real_aligned_alloc(std::size_t cbAlignment, std::size_t cb);
void __real_free(void* p);

void* __wrap_malloc(std::size_t cb)
{
    CountAllocation();
    return __real_malloc(cb);
}

void* __wrap_calloc(std::size_t c, std::size_t cb)
{
    CountAllocation();
    return __real_calloc(c, cb);
}

// Any resize may move the block, so each counts as an allocation.
void* __wrap_realloc(void* p, std::size_t cb)
{
    CountAllocation();
    return __real_realloc(p, cb);
}

int __wrap_posix_memalign(void** pp, std::size_t cbAlignment, std::size_t cb)
{
    CountAllocation();
    return __real_posix_memalign(pp, cbAlignment, cb);
}

void* __wrap_aligned_alloc(std::size_t cbAlignment, std::size_t cb)
{
    CountAllocation();
    return __real_aligned_alloc(cbAlignment, cb);
}

void __wrap_free(void* p)
{
    CountFree(p);
    __real_free(p);
}
}

namespace AllocationWatch
{
void StartCounting()
{
    g_cAllocations = 0;
    g_cFrees = 0;
    g_bCounting = true;
}

int StopCounting()
{
    g_bCounting = false;
    return g_cAllocations.load();
}

int CountedFrees()
{
    return g_cFrees.load();
}

void FailNextAllocation()
{
    g_bFailNext = true;
}

bool IsFailurePending()
{
    return g_bFailNext.load();
}

void SetThreadFailing(bool bFail)
{
    t_bFailing = bFail;
}
} // namespace AllocationWatch

// The memory comes from the C library's malloc, so the replaced deletes free
// it; the nothrow forms go through the throwing ones, as the library's own do.
void* operator new(std::size_t cb)
{
    CountAllocation();
    if (t_bFailing || (g_bFailNext.load() && g_bFailNext.exchange(false)))
        throw std::bad_alloc();
    if (void* p = __real_malloc(cb == 0 ? 1 : cb))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t cb)
{
    return operator new(cb);
}

void* operator new(std::size_t cb, const std::nothrow_t&) noexcept
{
    try
    {
        return operator new(cb);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t cb, const std::nothrow_t&) noexcept
{
    return operator new(cb, std::nothrow);
}

void operator delete(void* p) noexcept
{
    CountFree(p);
    __real_free(p);
}

void operator delete[](void* p) noexcept
{
    operator delete(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}
