#include "kab/flow/TrackedMalloc.h"

#include <cstdlib>

void* TrackedMalloc(int cbSize, const char* szSourceFile, int iLine)
{
    // A negative size is a caller's arithmetic gone wrong: refuse it rather
    // than ask the heap for a huge block.
    if (cbSize < 0)
        return nullptr;
    return std::malloc(static_cast<size_t>(cbSize > 0 ? cbSize : 1));
}

void TrackedFree(void* pBlock)
{
    std::free(pBlock);
}
