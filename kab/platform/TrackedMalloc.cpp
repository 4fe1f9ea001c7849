#include "kab/platform/TrackedMalloc.h"

#include <cstdlib>
#include <sys/mman.h>

void* TrackedMalloc(int cbSize, const char* szSourceFile, int iLine)
{
    // A negative size is a caller's arithmetic gone wrong: refuse it rather
    // than ask the heap for a huge block.
    if (cbSize < 0)
        return nullptr;
    return std::malloc(static_cast<size_t>(cbSize > 0 ? cbSize : 1));
}

namespace
{
void* MapPages(int cbSize, int iFlags)
{
    if (cbSize <= 0)
        return nullptr;
    void* pPages = mmap(nullptr, static_cast<size_t>(cbSize), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | iFlags, -1, 0);
    if (pPages == MAP_FAILED)
        return nullptr;
    // Small pages only: the first touch of a huge page would zero 2 MB at
    // once, inside one audio block, where the lines spread their touches a
    // small page at a time. A system without huge pages refuses the advice,
    // which changes nothing.
    madvise(pPages, static_cast<size_t>(cbSize), MADV_NOHUGEPAGE);
    return pPages;
}
} // namespace

void* TrackedAllocatePages(int cbSize, const char* szSourceFile, int iLine)
{
    return MapPages(cbSize, 0);
}

void* TrackedAllocateResidentPages(int cbSize, const char* szSourceFile, int iLine)
{
    return MapPages(cbSize, MAP_POPULATE);
}

void TrackedFreePages(void* pPages, int cbSize)
{
    if (pPages != nullptr)
        munmap(pPages, static_cast<size_t>(cbSize));
}

void TrackedFree(void* pBlock)
{
    std::free(pBlock);
}
