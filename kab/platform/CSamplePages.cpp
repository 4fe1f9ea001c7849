#include "kab/platform/CSamplePages.h"

#include "kab/platform/TrackedMalloc.h"

// The bytes of pages one page table maps.
static const uintptr_t kcbTableSpan = uintptr_t(1) << 21;

CSamplePages::~CSamplePages()
{
    Free();
}

void CSamplePages::Free()
{
    TrackedFreePages(m_pPages, m_cMapped * static_cast<int>(sizeof(float)));
    m_pPages = nullptr;
    m_cMapped = 0;
    m_iTouched = 0;
}

// Mapping costs the same whatever the length.
bool CSamplePages::Map(int32_t cNeeded, int32_t cToMap)
{
    if (cNeeded <= m_cMapped)
        return true;
    Free();
    m_pPages = static_cast<float*>(
        TrackedAllocatePages(cToMap * static_cast<int>(sizeof(float)), "kab_sample_pages", __LINE__));
    if (m_pPages != nullptr)
        m_cMapped = cToMap;
    return m_pPages != nullptr;
}

// The system makes the table that maps a 2 MB stretch of pages at the first
// touch inside it, on top of the page: one touch in each stretch is made here
// too, so that no first write or read later makes a table inside an audio
// block.
void CSamplePages::TouchStart()
{
    const int32_t cStart = std::min(kcTouchAhead, m_cMapped);
    for (; m_iTouched < cStart; m_iTouched += kcPageSamples)
        m_pPages[m_iTouched] = 0.0f;
    m_iTouched = std::max(m_iTouched, cStart);
    const uintptr_t uFirst = reinterpret_cast<uintptr_t>(m_pPages);
    const uintptr_t uEnd = uFirst + static_cast<uintptr_t>(m_cMapped) * sizeof(float);
    for (uintptr_t u = (uFirst | (kcbTableSpan - 1)) + 1; u < uEnd; u += kcbTableSpan)
        m_pPages[(u - uFirst) / sizeof(float)] = 0.0f;
}

void CSamplePages::Use(int32_t cUsed)
{
    m_cUsed = cUsed;
    m_iTouched = std::min(m_iTouched, cUsed);
}

// A sample there holds nothing its owner wrote, so it may take any value.
void CSamplePages::TouchNext()
{
    m_pPages[m_iTouched] = 0.0f;
    m_iTouched = std::min(m_cUsed, m_iTouched + kcPageSamples);
}
