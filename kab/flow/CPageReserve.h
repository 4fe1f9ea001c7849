#pragma once

#include <cstdint>

// Pages asked of the system at once for several long buffers made together
// (the delay lines at a rate change): one request instead of one for each
// buffer, as each request costs a call into the system. Each buffer taken
// lies on its own whole pages, so it is freed alone with TrackedFreePages;
// the pages left untaken go back to the system when the reserve is released
// or destroyed.
class CPageReserve
{
public:
    CPageReserve() = default;
    ~CPageReserve();
    CPageReserve(const CPageReserve&) = delete;
    CPageReserve& operator=(const CPageReserve&) = delete;

    // Releases what is left and reserves cbTotal bytes in whole pages; false
    // (and an empty reserve) when the system refuses.
    bool Reserve(int64_t cbTotal);
    // cbSize bytes on whole pages of the reserve, or straight from the system
    // (TrackedAllocatePages) when the reserve has too few left; they read as
    // zeros. Null when cbSize is not positive or the system refuses.
    void* Take(int cbSize);
    // Gives the pages not taken back to the system.
    void Release();

    // cbSize rounded up to whole pages.
    static int64_t WholePages(int64_t cbSize);

private:
    char* m_pNext = nullptr;
    int64_t m_cbLeft = 0;
};
