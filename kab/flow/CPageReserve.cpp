/*
 * Hands out page-rounded pieces of one anonymous mapping: Reserve maps the whole, Take advances a
 * cursor through it and falls back to tracked page allocation when too little is left, and Release
 * unmaps only the untaken tail.
 */
#include "kab/flow/CPageReserve.h"

#include "kab/flow/TrackedMalloc.h"

#include <sys/mman.h>
#include <unistd.h>

CPageReserve::~CPageReserve()
{
    Release();
}

int64_t CPageReserve::WholePages(int64_t cbSize)
{
    static const int64_t kcbPage = sysconf(_SC_PAGESIZE);
    // Rounds up to a multiple of the page size; with 4096-byte pages, 5000 bytes become 8192.
    return (cbSize + kcbPage - 1) / kcbPage * kcbPage;
}

bool CPageReserve::Reserve(int64_t cbTotal)
{
    Release();
    if (cbTotal <= 0)
        return true;
    const int64_t cbPages = WholePages(cbTotal);
    void* pPages = mmap(nullptr, static_cast<size_t>(cbPages), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pPages == MAP_FAILED)
        return false;
    m_pNext = static_cast<char*>(pPages);
    m_cbLeft = cbPages;
    return true;
}

void* CPageReserve::Take(int cbSize)
{
    if (cbSize <= 0)
        return nullptr;
    const int64_t cbPages = WholePages(cbSize);
    if (cbPages > m_cbLeft)
        return TrackedAllocatePages(cbSize, __FILE__, __LINE__);
    void* pPages = m_pNext;
    m_pNext += cbPages;
    m_cbLeft -= cbPages;
    return pPages;
}

void CPageReserve::Release()
{
    // Only the tail from m_pNext is unmapped; pages already taken stay mapped for whoever took
    // them.
    if (m_cbLeft > 0)
        munmap(m_pNext, static_cast<size_t>(m_cbLeft));
    m_pNext = nullptr;
    m_cbLeft = 0;
}
