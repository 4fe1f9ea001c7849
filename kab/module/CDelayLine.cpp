#include "kab/module/CDelayLine.h"

#include <algorithm>
#include <immintrin.h>

#include "kab/module/SampleLoops.h"
#include "kab/sample/CInterpolator_4SampleCubic.h"

// The samples of a cache line.
static const int kcPrefetchSamples = 64 / sizeof(float);
// How far past its last read a read ahead asks for the line's memory.
static const int kcReadAheadFetch = 32;

void CDelayLine::Attach(float* pSamples, int cLength)
{
    m_pSamples = pSamples;
    m_cLength = pSamples != nullptr ? cLength : 0;
    m_fLength = static_cast<float>(m_cLength);
    m_fWritePosition = 0.0f;
    m_cWritten = 0;
}

namespace
{
// Storable over a block, four samples at a time on SSE lanes (a lane keeps
// its bits where its magnitude is at most FLT_MAX, which NaN never is).
void StoreBlock(float* pDestination, const float* pSource, int cCount)
{
    const __m128 vMagnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 vLargest = _mm_set1_ps(FLT_MAX);
    int i = 0;
    for (; i + 4 <= cCount; i += 4)
    {
        const __m128 v = _mm_loadu_ps(pSource + i);
        _mm_storeu_ps(pDestination + i, _mm_and_ps(v, _mm_cmple_ps(_mm_and_ps(v, vMagnitude), vLargest)));
    }
    for (; i < cCount; ++i)
        pDestination[i] = CDelayLine::Storable(pSource[i]);
}
} // namespace

void CDelayLine::WriteBlock(const float* pInput, int cCount)
{
    const int iFirst = static_cast<int>(m_fWritePosition);
    const int cToEnd = m_cLength - iFirst;
    if (cCount < cToEnd)
    {
        StoreBlock(m_pSamples + iFirst, pInput, cCount);
        m_fWritePosition = static_cast<float>(iFirst + cCount);
    }
    else
    {
        StoreBlock(m_pSamples + iFirst, pInput, cToEnd);
        StoreBlock(m_pSamples, pInput + cToEnd, cCount - cToEnd);
        m_fWritePosition = static_cast<float>(cCount - cToEnd);
    }
    NoteWrites(cCount);
}

void CDelayLine::WriteAt(int iWrite, float fInput)
{
    m_pSamples[iWrite] = Storable(fInput);
    m_fWritePosition = static_cast<float>(iWrite + 1 < m_cLength ? iWrite + 1 : 0);
    NoteWrites(1);
}

namespace
{
// What one read ahead works on: the line, the samples it writes and where
// the reads go.
struct ReadAheadSpan
{
    const CInterpolator_4SampleCubic* pCubic;
    float* pSamples;
    float fLength;
    // The block writes from iFirstWrite to iLastWrite, and from 0 to
    // iWrappedLast when it passes the end of the line.
    int iFirstWrite;
    int iLastWrite;
    int iWrappedLast;
    const float* pTime;
    float fTime;
    float fSamplesPerMs;
    float fStaticDelay;
    bool bStaticTime;
    float* pOut;
    // The clear rule's count of written samples, and how far back from the
    // newest of them a read's oldest sample lies: iAgeBase less its index.
    int cWritten;
    int iAgeBase;
};

// The clear rule for a read inside the line that misses the samples its block
// writes, before the block writes any: the four samples from index i - 1 on
// lie in a row, aged iOldestAge down to iOldestAge - 3 behind the newest
// sample written before the block. False, touching nothing, when all four
// are silence; else those that are become it in memory.
inline bool MakeReadableInside(float* pSamples, int cWritten, int i, int iOldestAge)
{
    if (iOldestAge - 3 >= cWritten)
        return false;
    for (int m = 0; m < 4 && iOldestAge - m >= cWritten; ++m)
        pSamples[i - 1 + m] = 0.0f;
    return true;
}

// Reads lane by lane, where some lanes take samples that are silence by the
// clear rule: silence for a read that takes no written sample, the cubic read
// once its silent samples are zeroed for the others. Every read lies inside
// the line.
void ReadBesideSilence(const ReadAheadSpan& span, const float* prgfRead, int cLanes, float* pOut)
{
    const int cLength = static_cast<int>(span.fLength);
    for (int iLane = 0; iLane < cLanes; ++iLane)
    {
        const int i = static_cast<int>(prgfRead[iLane]);
        int iOldestAge = span.iAgeBase - i;
        if (iOldestAge < 0)
            iOldestAge += cLength;
        pOut[iLane] = MakeReadableInside(span.pSamples, span.cWritten, i, iOldestAge)
                          ? span.pCubic->ReadInside(prgfRead[iLane])
                          : 0.0f;
    }
}

// The clear rule on eight lanes: whether the eight reads all take written
// samples alone; when they do not, their outputs are written here (silence
// when no read takes a written sample, else ReadBesideSilence).
__attribute__((target("avx2"))) bool ReadEightBesideSilence(const ReadAheadSpan& span, __m256 vRead, __m256i vi,
                                                            float* pOut)
{
    __m256i viAge = _mm256_sub_epi32(_mm256_set1_epi32(span.iAgeBase), vi);
    viAge = _mm256_add_epi32(viAge, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), viAge),
                                                     _mm256_set1_epi32(static_cast<int>(span.fLength))));
    // A read's oldest sample is aged viAge, its newest viAge - 3.
    if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(viAge, _mm256_set1_epi32(span.cWritten - 1)))) == 0)
        return false;
    if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(viAge, _mm256_set1_epi32(span.cWritten + 2))))
        == 0xFF)
    {
        _mm256_storeu_ps(pOut, _mm256_setzero_ps());
        return true;
    }
    alignas(32) float prgfRead[8];
    _mm256_store_ps(prgfRead, vRead);
    ReadBesideSilence(span, prgfRead, 8, pOut);
    return true;
}

// The same on four lanes.
bool ReadFourBesideSilence(const ReadAheadSpan& span, __m128 vRead, __m128i vi, float* pOut)
{
    __m128i viAge = _mm_sub_epi32(_mm_set1_epi32(span.iAgeBase), vi);
    viAge = _mm_add_epi32(viAge, _mm_and_si128(_mm_cmplt_epi32(viAge, _mm_setzero_si128()),
                                               _mm_set1_epi32(static_cast<int>(span.fLength))));
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(viAge, _mm_set1_epi32(span.cWritten - 1)))) == 0)
        return false;
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(viAge, _mm_set1_epi32(span.cWritten + 2)))) == 0xF)
    {
        _mm_storeu_ps(pOut, _mm_setzero_ps());
        return true;
    }
    alignas(16) float prgfRead[4];
    _mm_store_ps(prgfRead, vRead);
    ReadBesideSilence(span, prgfRead, 4, pOut);
    return true;
}

// The plain read ahead of samples k up to cCount, the write position of
// sample k given: false when a read fails. It is the reference of the lanes
// below, and ends what they leave.
bool ReadAheadOne(const ReadAheadSpan& span, int k, int cCount, float fWritePosition)
{
    const CInterpolator_4SampleCubic& cubic = *span.pCubic;
    const float fLength = span.fLength;
    const int iFirstWrite = span.iFirstWrite;
    const int iLastWrite = span.iLastWrite;
    const int iWrappedLast = span.iWrappedLast;
    const float* pTime = span.pTime;
    const float fTime = span.fTime;
    const float fSamplesPerMs = span.fSamplesPerMs;
    const float fStaticDelay = span.fStaticDelay;
    const bool bStaticTime = span.bStaticTime;
    const bool bAllWritten = span.cWritten >= static_cast<int>(fLength);
    float* pOut = span.pOut;
    for (; k < cCount; ++k)
    {
        const float fDelay = bStaticTime ? fStaticDelay : (fTime + pTime[k]) * fSamplesPerMs;
        float fRead = fWritePosition - fDelay;
        if (fRead < 0.0f)
            fRead += fLength;
        if (!cubic.IsInside(fRead))
            return false;
        // The four samples i - 1 .. i + 2 miss [iFirstWrite, iLastWrite] and
        // [0, iWrappedLast].
        const int i = static_cast<int>(fRead);
        if ((i + 2 >= iFirstWrite && i - 1 <= iLastWrite) || i - 1 <= iWrappedLast)
            return false;
        if (bAllWritten)
            pOut[k] = cubic.ReadInside(fRead);
        else
            ReadBesideSilence(span, &fRead, 1, pOut + k);
        fWritePosition += 1.0f;
        if (fWritePosition >= fLength)
            fWritePosition -= fLength;
    }
    return true;
}

// Four samples at a time from sample k while at least four remain, the write
// position of sample k given: every lane computes its write position, delay
// and read position with the operations of the plain form, and reads the
// same. The write position carries from group to group in fWritePosition.
// The samples done, or -1 when a read fails.
int ReadAheadFour(const ReadAheadSpan& span, int k, int cCount, float& fWritePosition)
{
    const CInterpolator_4SampleCubic& cubic = *span.pCubic;
    const float fLength = span.fLength;
    const float* pTime = span.pTime;
    const bool bStaticTime = span.bStaticTime;
    const bool bAllWritten = span.cWritten >= static_cast<int>(fLength);
    float* pOut = span.pOut;
    const __m128 vLength = _mm_set1_ps(fLength);
    const __m128 vTime = _mm_set1_ps(span.fTime);
    const __m128 vSamplesPerMs = _mm_set1_ps(span.fSamplesPerMs);
    const __m128 vStaticDelay = _mm_set1_ps(span.fStaticDelay);
    const __m128 vLaneSteps = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    const __m128i viLaneSteps = _mm_setr_epi32(0, 1, 2, 3);
    // i + 2 < iFirstWrite, i - 1 > iLastWrite and i - 1 > iWrappedLast.
    const __m128i viBeforeFirstWrite = _mm_set1_epi32(span.iFirstWrite - 2);
    const __m128i viAfterLastWrite = _mm_set1_epi32(span.iLastWrite + 1);
    const __m128i viAfterWrappedLast = _mm_set1_epi32(span.iWrappedLast + 1);
    float fWrite = fWritePosition;
    for (; k + 4 <= cCount; k += 4)
    {
        __m128 vWrite = _mm_add_ps(_mm_set1_ps(fWrite), vLaneSteps);
        vWrite = _mm_sub_ps(vWrite, _mm_and_ps(_mm_cmpge_ps(vWrite, vLength), vLength));
        const __m128 vDelay =
            bStaticTime ? vStaticDelay : _mm_mul_ps(_mm_add_ps(vTime, _mm_loadu_ps(pTime + k)), vSamplesPerMs);
        // A read position behind the line's start wraps once, as in the plain
        // form; one that is further off fails the test below.
        __m128 vRead = _mm_sub_ps(vWrite, vDelay);
        vRead = _mm_add_ps(vRead, _mm_and_ps(_mm_cmplt_ps(vRead, _mm_setzero_ps()), vLength));
        const __m128i vi = _mm_cvttps_epi32(vRead);
        const __m128i viMissesWrites = _mm_or_si128(_mm_cmplt_epi32(vi, viBeforeFirstWrite),
                                                    _mm_cmpgt_epi32(vi, viAfterLastWrite));
        const __m128i viMissesWrapped = _mm_cmpgt_epi32(vi, viAfterWrappedLast);
        const __m128i viOk = _mm_and_si128(cubic.IsInside(vRead), _mm_and_si128(viMissesWrites, viMissesWrapped));
        if (_mm_movemask_ps(_mm_castsi128_ps(viOk)) != 0xF)
            return -1;
        if (bAllWritten || !ReadFourBesideSilence(span, vRead, vi, pOut + k))
        {
            // Indices in a row take their samples without gathering them.
            const __m128i viRow = _mm_add_epi32(_mm_shuffle_epi32(vi, 0), viLaneSteps);
            if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(vi, viRow))) == 0xF)
                _mm_storeu_ps(pOut + k, cubic.ReadInsideInRow(vRead, vi));
            else
                _mm_storeu_ps(pOut + k, cubic.ReadInside(vRead));
        }
        // The next group's position follows the last lane's.
        fWrite = _mm_cvtss_f32(_mm_shuffle_ps(vWrite, vWrite, _MM_SHUFFLE(3, 3, 3, 3))) + 1.0f;
        if (fWrite >= fLength)
            fWrite -= fLength;
    }
    fWritePosition = fWrite;
    return k;
}

// Eight samples at a time from the first while at least eight remain: every
// lane computes its write position, delay and read position with the
// operations of the four-lane loop, and reads the same. The write positions
// are whole numbers, counted exactly as integers. The samples done, or -1
// when a read fails.
__attribute__((target("avx2"))) int ReadAheadEight(const ReadAheadSpan& span, int cCount)
{
    const CInterpolator_4SampleCubic& cubic = *span.pCubic;
    const int cLength = static_cast<int>(span.fLength);
    const __m256 vLength = _mm256_set1_ps(span.fLength);
    const __m256 vTime = _mm256_set1_ps(span.fTime);
    const __m256 vSamplesPerMs = _mm256_set1_ps(span.fSamplesPerMs);
    const __m256i viLength = _mm256_set1_epi32(cLength);
    const __m256i viLaneSteps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i viBeforeFirstWrite = _mm256_set1_epi32(span.iFirstWrite - 2);
    const __m256i viAfterLastWrite = _mm256_set1_epi32(span.iLastWrite + 1);
    const __m256i viAfterWrappedLast = _mm256_set1_epi32(span.iWrappedLast + 1);
    int k = 0;
    for (; k + 8 <= cCount; k += 8)
    {
        __m256i viWrite = _mm256_add_epi32(_mm256_set1_epi32(span.iFirstWrite + k), viLaneSteps);
        viWrite = _mm256_sub_epi32(viWrite, _mm256_andnot_si256(_mm256_cmpgt_epi32(viLength, viWrite), viLength));
        const __m256 vWrite = _mm256_cvtepi32_ps(viWrite);
        const __m256 vDelay = span.bStaticTime ? _mm256_set1_ps(span.fStaticDelay)
                                               : _mm256_mul_ps(_mm256_add_ps(vTime, _mm256_loadu_ps(span.pTime + k)),
                                                               vSamplesPerMs);
        __m256 vRead = _mm256_sub_ps(vWrite, vDelay);
        vRead = _mm256_add_ps(vRead, _mm256_and_ps(_mm256_cmp_ps(vRead, _mm256_setzero_ps(), _CMP_LT_OQ), vLength));
        const __m256i vi = _mm256_cvttps_epi32(vRead);
        const __m256i viMissesWrites = _mm256_or_si256(_mm256_cmpgt_epi32(viBeforeFirstWrite, vi),
                                                       _mm256_cmpgt_epi32(vi, viAfterLastWrite));
        const __m256i viMissesWrapped = _mm256_cmpgt_epi32(vi, viAfterWrappedLast);
        const __m256i viOk =
            _mm256_and_si256(cubic.IsInside(vRead), _mm256_and_si256(viMissesWrites, viMissesWrapped));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(viOk)) != 0xFF)
            return -1;
        if (span.cWritten < cLength && ReadEightBesideSilence(span, vRead, vi, span.pOut + k))
            continue;
        // The reads run on through the line, whose samples were written a
        // delay ago and have left the nearest cache: asking for those a few
        // groups ahead lets them arrive before their group reads them. A hint
        // only, kept inside the line.
        const int iFetch = std::min(_mm256_extract_epi32(vi, 7) + kcReadAheadFetch, cLength - 1);
        _mm_prefetch(reinterpret_cast<const char*>(span.pSamples + iFetch), _MM_HINT_T0);
        const __m256i viRow = _mm256_add_epi32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(vi)), viLaneSteps);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(vi, viRow))) == 0xFF)
            _mm256_storeu_ps(span.pOut + k, cubic.ReadInsideInRow(vRead, vi));
        else
            _mm256_storeu_ps(span.pOut + k, cubic.ReadInside(vRead));
    }
    return k;
}
} // namespace

bool CDelayLine::HasEightLanes()
{
    return SampleLoopsHaveAvx2();
}

bool CDelayLine::ReadAhead(const CInterpolator_4SampleCubic& cubic, const Times& times, float* pOut, int cCount)
{
    return ReadAheadOn(HasEightLanes() ? 8 : 4, cubic, times, pOut, cCount);
}

bool CDelayLine::ReadAheadOneLane(const CInterpolator_4SampleCubic& cubic, const Times& times, float* pOut,
                                  int cCount)
{
    return ReadAheadOn(1, cubic, times, pOut, cCount);
}

bool CDelayLine::ReadAheadFourLanes(const CInterpolator_4SampleCubic& cubic, const Times& times, float* pOut,
                                    int cCount)
{
    return ReadAheadOn(4, cubic, times, pOut, cCount);
}

bool CDelayLine::ReadAheadEightLanes(const CInterpolator_4SampleCubic& cubic, const Times& times, float* pOut,
                                     int cCount)
{
    return ReadAheadOn(8, cubic, times, pOut, cCount);
}

// The widest lanes first, each narrower one taking what the wider leaves.
bool CDelayLine::ReadAheadOn(int cLanes, const CInterpolator_4SampleCubic& cubic, const Times& times, float* pOut,
                             int cCount)
{
    const int iFirstWrite = static_cast<int>(m_fWritePosition);
    const int iLastWrite = iFirstWrite + cCount - 1;
    const float fStaticDelay = (times.fTime + *times.pTime) * times.fSamplesPerMs;
    // The newest written sample is the one before the first write.
    const int iAgeBase = iFirstWrite > 0 ? iFirstWrite : m_cLength;
    const ReadAheadSpan span = {&cubic,        m_pSamples,    m_fLength, iFirstWrite, iLastWrite,
                                iLastWrite - m_cLength,     times.pTime, times.fTime, times.fSamplesPerMs,
                                fStaticDelay, times.bStatic, pOut,      m_cWritten,  iAgeBase};
    float fWritePosition = m_fWritePosition;
    int k = 0;
    if (cLanes >= 8)
    {
        k = ReadAheadEight(span, cCount);
        if (k < 0)
            return false;
        // Within a block shorter than the line the position wraps at most once.
        const int iWrite = iFirstWrite + k;
        fWritePosition = static_cast<float>(iWrite < m_cLength ? iWrite : iWrite - m_cLength);
    }
    if (cLanes >= 4)
    {
        k = ReadAheadFour(span, k, cCount, fWritePosition);
        if (k < 0)
            return false;
    }
    if (!ReadAheadOne(span, k, cCount, fWritePosition))
        return false;
    PrefetchNextBlock(cCount, times.bStatic ? fStaticDelay
                                            : (times.fTime + times.pTime[cCount - 1]) * times.fSamplesPerMs);
    return true;
}

// The line's samples were last touched a delay ago, or a lap ago where the
// block writes, and have long left the caches: the next block's reads and
// writes are fetched now, taking the delay of this block's last sample, so
// that they arrive while other modules run. A hint only: nothing read
// depends on it.
void CDelayLine::PrefetchNextBlock(int cCount, float fDelaySamples) const
{
    int iWrite = static_cast<int>(m_fWritePosition) + cCount;
    if (iWrite >= m_cLength)
        iWrite -= m_cLength;
    float fRead = static_cast<float>(iWrite) - fDelaySamples;
    if (fRead < 0.0f)
        fRead += m_fLength;
    if (!(fRead >= 1.0f && fRead < m_fLength))
        return;
    const int iReadFirst = static_cast<int>(fRead) - 1;
    const int iReadEnd = std::min(m_cLength, iReadFirst + cCount + 4);
    for (int i = iReadFirst; i < iReadEnd; i += kcPrefetchSamples)
        _mm_prefetch(reinterpret_cast<const char*>(m_pSamples + i), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(m_pSamples + iReadEnd - 1), _MM_HINT_T0);
    const int iWriteEnd = std::min(m_cLength, iWrite + cCount);
    for (int i = iWrite; i < iWriteEnd; i += kcPrefetchSamples)
        _mm_prefetch(reinterpret_cast<const char*>(m_pSamples + i), _MM_HINT_T0);
}
