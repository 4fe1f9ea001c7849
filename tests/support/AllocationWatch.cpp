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
} // namespace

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

// The memory comes from malloc, so the replaced deletes free it; the nothrow
// forms go through the throwing ones, as the library's own do.
void* operator new(std::size_t cb)
{
    if (g_bCounting.load())
        ++g_cAllocations;
    if (t_bFailing || (g_bFailNext.load() && g_bFailNext.exchange(false)))
        throw std::bad_alloc();
    if (void* p = std::malloc(cb == 0 ? 1 : cb))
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
    if (p != nullptr && g_bCounting.load())
        ++g_cFrees;
    std::free(p);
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
