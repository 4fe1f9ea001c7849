#pragma once

#include <algorithm>
#include <cstdint>

// Samples on memory pages straight from the system (TrackedAllocatePages),
// which zeroes each page at its first touch, and how far from their start the
// pages are touched. An owner that writes the samples from the start on, as a
// delay line does, has the pages touched ahead of its writes a page at a time,
// spread over the audio blocks (CAudioStream::TakeFirstTouch), so that no
// block meets more than a few first touches.
class CSamplePages
{
public:
    static constexpr int32_t kcPageSamples = 4096 / sizeof(float);
    // How far ahead of the writes the pages are touched.
    static constexpr int32_t kcTouchAhead = 2 * kcPageSamples;

    CSamplePages() = default;
    ~CSamplePages();
    CSamplePages(const CSamplePages&) = delete;
    CSamplePages& operator=(const CSamplePages&) = delete;

    // Keeps the pages while they hold cNeeded samples; else maps cToMap (at
    // least cNeeded) in their place, none of them touched. False, and no
    // pages, when the system refuses.
    bool Map(int32_t cNeeded, int32_t cToMap);
    float* Get() const { return m_pPages; }
    // Touches the pages of the first kcTouchAhead samples, and one page in
    // each 2 MB, so that the system makes its page tables now: done while the
    // graph is built, so that the first writes and reads meet no first touch.
    void TouchStart();
    // The owner uses the first cUsed samples from now on, written from the
    // start: touches stop there.
    void Use(int32_t cUsed);
    // cCount samples were just written up to index iEnd (not included): their
    // pages are touched. Writes that ended before they started went round
    // the end: then every used page is.
    void NoteWritten(int32_t iEnd, int32_t cCount)
    {
        if (iEnd < cCount)
            m_iTouched = m_cUsed;
        else if (iEnd > m_iTouched)
            m_iTouched = std::min(m_cUsed, (iEnd + kcPageSamples - 1) / kcPageSamples * kcPageSamples);
    }
    bool AllTouched() const { return m_iTouched >= m_cUsed; }
    // Whether the next page to touch lies far enough beyond the writes at
    // iWrite that it is needed later rather than soon; the first page is
    // needed later only, as the first writes touch it anyway.
    bool NextTouchIsLater(int32_t iWrite) const { return m_iTouched == 0 || m_iTouched - iWrite >= kcTouchAhead; }
    // Touches the next page that is not touched yet; not all may be.
    void TouchNext();

private:
    void Free();

    float* m_pPages = nullptr;
    int32_t m_cMapped = 0;
    int32_t m_cUsed = 0;
    // The samples from the start that lie in pages already touched; at most
    // m_cUsed once the owner uses some.
    int32_t m_iTouched = 0;
};
