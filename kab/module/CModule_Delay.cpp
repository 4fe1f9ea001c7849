#include "kab/module/CModule_Delay.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/flow/ProcessorFeatures.h"
#include "kab/flow/TrackedMalloc.h"
#include "kab/module/SampleLoops.h"
#include "kab/sample/CInterpolator.h"
#include "kab/sample/CInterpolator_4SampleCubic.h"

static const int kiCubicInterpolator = 2;
// The samples of a page of memory, and how far ahead of the writes the pages
// are touched.
static const int32_t kcPageSamples = 4096 / sizeof(float);
static const int32_t kcTouchAhead = 2 * kcPageSamples;
// The bytes of pages one page table maps.
static const uintptr_t kcbTableSpan = uintptr_t(1) << 21;
// The samples of a cache line.
static const int kcPrefetchSamples = 64 / sizeof(float);
// How far past its last read a read ahead asks for the line's memory.
static const int kcReadAheadFetch = 32;

// Brings a read position that lies outside [0, length) back into the line, as
// a floored modulo of the length; a position that is not finite gives NaN,
// which the caller turns into silence. fmod is exact, so this never loses
// precision that the position still has.
static float WrapReadPosition(float fPosition, float fLength)
{
    if (fPosition < 0.0f && fPosition > -fLength)
        return fPosition + fLength;
    if (!std::isfinite(fPosition))
        return NAN;
    double dWrapped = std::fmod(static_cast<double>(fPosition), static_cast<double>(fLength));
    if (dWrapped < 0.0)
        dWrapped += fLength;
    const float fWrapped = static_cast<float>(dWrapped);
    return fWrapped < fLength ? fWrapped : 0.0f;
}

// A sample as the line stores it: finite samples bit for bit, anything else
// as 0, so that no feedback loop through a line can hold NaN or infinity.
static inline float Storable(float fSample)
{
    return std::fabs(fSample) <= FLT_MAX ? fSample : 0.0f;
}

// Storable over a block, four samples at a time on SSE lanes (a lane keeps
// its bits where its magnitude is at most FLT_MAX, which NaN never is).
static void StoreBlock(float* pDestination, const float* pSource, int cCount)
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
        pDestination[i] = Storable(pSource[i]);
}

// How far line sample k lies back from the newest written sample: 0 for the
// newest itself, up to the length less one.
static inline int Age(int iNewest, int k, int cLength)
{
    const int iAge = iNewest - k;
    return iAge < 0 ? iAge + cLength : iAge;
}

// A read at index i takes the samples i - 1 .. i + 2, modulo the length (the
// cubic read all four, the linear and truncating reads some of them). Those
// older than the cWritten newest samples hold nothing written since the line
// was last cleared: they are silence. When all four are, the read is silence
// and need not touch the line (so a line's memory is never read before it is
// written); false then. Otherwise those that are silence become it in memory,
// and the read may take them.
static bool MakeReadable(float* pSamples, int cLength, int iNewest, int cWritten, int i)
{
    int k = i - 1 < 0 ? i - 1 + cLength : i - 1;
    const int iOldestAge = Age(iNewest, k, cLength);
    // Usually all four are among the written samples.
    if (iOldestAge >= 3 && iOldestAge < cWritten)
        return true;
    int rgiStale[4];
    int cStale = 0;
    for (int m = 0; m < 4; ++m, k = k + 1 < cLength ? k + 1 : 0)
        if (Age(iNewest, k, cLength) >= cWritten)
            rgiStale[cStale++] = k;
    if (cStale == 4)
        return false;
    for (int m = 0; m < cStale; ++m)
        pSamples[rgiStale[m]] = 0.0f;
    return true;
}

// The same for a read inside the line that misses the samples its block
// writes, before the block writes any: the four samples from index i - 1 on
// lie in a row, aged iOldestAge down to iOldestAge - 3 behind the newest
// sample written before the block.
static inline bool MakeReadableInside(float* pSamples, int cWritten, int i, int iOldestAge)
{
    if (iOldestAge - 3 >= cWritten)
        return false;
    for (int m = 0; m < 4 && iOldestAge - m >= cWritten; ++m)
        pSamples[i - 1 + m] = 0.0f;
    return true;
}

// Samples of a line of fMaxTime ms at fRate, truncated; 0 when that is not a
// whole sample, and never more than the line may hold.
static int LengthFor(float fMaxTime, float fRate)
{
    const double dSamples = static_cast<double>(fMaxTime) * fRate / 1000.0;
    if (!(dSamples >= 1.0))
        return 0;
    if (dSamples >= CModule_Delay::kcMaxLength)
        return CModule_Delay::kcMaxLength;
    return static_cast<int>(dSamples);
}

CModule_Delay::CModule_Delay()
    : m_pInterpolator(nullptr),
      m_fWritePosition(0.0f),
      m_cWritten(0),
      m_iTouched(0),
      m_fTime(0.0f),
      m_fMaxTime(-1.0f),
      m_pBuffer(nullptr),
      m_fLength(0.0f),
      m_pPages(nullptr),
      m_cMapped(0),
      m_pIn0(nullptr),
      m_pIn1(nullptr),
      m_pOut(nullptr),
      m_fSamplesPerMs(0.0f),
      m_pCubic(nullptr),
      m_bReadAheadDue(false),
      m_iReadAheadBegin(0),
      m_iReadAheadEnd(0),
      m_iReadAheadWrite(0)
{
    m_cInputs = 2;
    m_cOutputs = 1;
    m_bWantsBlockStart = true;
    m_bWantsSampleRate = true;
}

CModule_Delay::~CModule_Delay()
{
    delete m_pInterpolator;
    TrackedFreePages(m_pPages, m_cMapped * static_cast<int>(sizeof(float)));
}

bool CModule_Delay::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_OutputPorts.BindOutput(0, &m_pOut);
    SetInterpolator(CreateInterpolator(kiCubicInterpolator));
    return m_pInterpolator != nullptr;
}

void CModule_Delay::SetInterpolator(CInterpolator* pInterpolator)
{
    delete m_pInterpolator;
    m_pInterpolator = pInterpolator;
    m_pCubic = dynamic_cast<CInterpolator_4SampleCubic*>(pInterpolator);
}

void CModule_Delay::Message(void* pData)
{
    if (pData == nullptr)
        return;
    int32_t prgiMessage[2];
    std::memcpy(prgiMessage, pData, sizeof prgiMessage);
    if (prgiMessage[0] != mk_maxTime)
        return;
    // The line follows at the next sample-rate change. The maximum comes while
    // the graph is built, before any rate: its memory is mapped then, and the
    // pages the first writes take are touched then, not by the first block.
    m_fMaxTime = static_cast<float>(prgiMessage[1]);
    if (m_pBuffer == nullptr && Map(LengthFor(m_fMaxTime, CAudioStream::kfHighestCommonRate)))
        TouchStart();
}

void CModule_Delay::SetSampleRate(float fRate)
{
    if (!(m_fMaxTime > 0.0f))
        return;
    const float fNewLength = static_cast<float>(LengthFor(m_fMaxTime, fRate));
    // A rate that keeps the length keeps the line and what it holds.
    if (std::fabs(m_fLength - fNewLength) > 1e-6f)
        Allocate(fRate);
}

bool CModule_Delay::Allocate(float fRate)
{
    m_pBuffer = nullptr;
    m_fLength = 0.0f;
    const int cLength = LengthFor(m_fMaxTime, fRate);
    // A new line holds nothing written, so it is silent, and no read takes
    // memory that the line has not written (m_cWritten): it may start on the
    // pages of the last one.
    if (cLength > 0 && Map(cLength))
    {
        m_pBuffer = m_pPages;
        m_fLength = static_cast<float>(cLength);
    }
    m_cWritten = 0;
    m_iTouched = std::min(m_iTouched, static_cast<int32_t>(m_fLength));
    m_fWritePosition = 0.0f;
    // The interpolator must never keep a freed line.
    m_pInterpolator->SetBuffer(static_cast<int>(m_fLength), m_pBuffer);
    return m_pBuffer != nullptr;
}

// Pages straight from the system, which it zeroes as they are first touched:
// mapping costs the same whatever the length. They are mapped for a line at
// CAudioStream::kfHighestCommonRate at least, so that a change to any usual
// rate keeps them.
bool CModule_Delay::Map(int cLength)
{
    if (cLength <= m_cMapped)
        return true;
    TrackedFreePages(m_pPages, m_cMapped * static_cast<int>(sizeof(float)));
    m_cMapped = 0;
    m_iTouched = 0;
    const int cMapped = std::max(cLength, LengthFor(m_fMaxTime, CAudioStream::kfHighestCommonRate));
    m_pPages = static_cast<float*>(
        TrackedAllocatePages(cMapped * static_cast<int>(sizeof(float)), "kab_module_delay", __LINE__));
    if (m_pPages != nullptr)
        m_cMapped = cMapped;
    return m_pPages != nullptr;
}

// The system makes the table that maps a 2 MB stretch of pages at the first
// touch inside it, on top of the page: one touch in each stretch is made here
// too, so that no first write or read of the line later makes a table inside
// an audio block.
void CModule_Delay::TouchStart()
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

void CModule_Delay::Clear()
{
    m_cWritten = 0;
}

void CModule_Delay::NoteWrites(int cCount)
{
    const int32_t cLength = static_cast<int32_t>(m_fLength);
    m_cWritten = cCount < cLength - m_cWritten ? m_cWritten + cCount : cLength;
    NoteTouched(cCount);
}

// Writes that ended before they started went round the line's end: then they
// have touched all of it.
void CModule_Delay::NoteTouched(int cCount)
{
    const int32_t iEnd = static_cast<int32_t>(m_fWritePosition);
    if (iEnd < cCount)
        m_iTouched = static_cast<int32_t>(m_fLength);
    else if (iEnd > m_iTouched)
        m_iTouched = std::min(static_cast<int32_t>(m_fLength), (iEnd + kcPageSamples - 1) / kcPageSamples * kcPageSamples);
}

// The page after those touched is touched here, before the writes come near
// it if the stream allows, else once they do (a sample there is not among the
// written ones, so it may take any value). A line's first page is needed
// later only: a line that runs touches it with its first writes anyway.
bool CModule_Delay::BlockStart()
{
    m_OutputPorts.SetDynamic(0);
    const int32_t cLength = static_cast<int32_t>(m_fLength);
    if (m_pBuffer == nullptr || m_iTouched >= cLength)
        return true;
    const bool bLater = m_iTouched == 0 || m_iTouched - static_cast<int32_t>(m_fWritePosition) >= kcTouchAhead;
    if (m_pStream->TakeFirstTouch(bLater))
    {
        m_pBuffer[m_iTouched] = 0.0f;
        m_iTouched = std::min(cLength, m_iTouched + kcPageSamples);
    }
    return true;
}

bool CModule_Delay::Prepare()
{
    m_pInterpolator->SetBuffer(static_cast<int>(m_fLength), m_pBuffer);
    m_fSamplesPerMs = m_pStream->GetSampleRate() / 1000.0f;
    m_OutputPorts.SetDynamic(0);
    m_bReadAheadDue = m_bZMode && TimeInputIsComplete();
    m_iReadAheadBegin = 0;
    m_iReadAheadEnd = 0;
    return true;
}

// The line's write position and its samples, held in locals while a block
// runs: stores into the line may not then alias the module's own floats, which
// would otherwise be read back from memory at every sample.
struct CModule_Delay::Line
{
    float* pSamples;
    float fLength;
    float fWritePosition;
    int32_t cLength;
    int32_t cWritten;

    // The input is written before the read, so a delay of 0 returns it
    // unchanged; every delay is taken modulo the line's length.
    template <class TInterpolator>
    float Step(TInterpolator& interpolator, float fInput, float fDelaySamples)
    {
        const int iWrite = static_cast<int>(fWritePosition);
        pSamples[iWrite] = Storable(fInput);
        if (cWritten < cLength)
            ++cWritten;
        float fRead = fWritePosition - fDelaySamples;
        if (!(fRead >= 0.0f && fRead < fLength))
            fRead = WrapReadPosition(fRead, fLength);
        float fOutput = 0.0f;
        if (!std::isnan(fRead)
            && (cWritten >= cLength || MakeReadable(pSamples, cLength, iWrite, cWritten, static_cast<int>(fRead))))
            fOutput = interpolator.ReadWrapped(fRead);
        fWritePosition += 1.0f;
        if (fWritePosition >= fLength)
            fWritePosition -= fLength;
        return fOutput;
    }
};

template <class TInterpolator>
void CModule_Delay::ProcessLine(TInterpolator& interpolator, int cCount)
{
    Line line = {m_pBuffer, m_fLength, m_fWritePosition, static_cast<int32_t>(m_fLength), m_cWritten};
    const float* pIn0 = m_pIn0;
    const float* pIn1 = m_pIn1;
    float* pOut = m_pOut;
    const float fTime = m_fTime;
    const float fSamplesPerMs = m_fSamplesPerMs;
    if (m_InputPorts.IsStatic(1))
    {
        const float fDelay = (fTime + *pIn1) * fSamplesPerMs;
        for (int i = 0; i < cCount; ++i)
            pOut[i] = line.Step(interpolator, pIn0[i], fDelay);
    }
    else
    {
        for (int i = 0; i < cCount; ++i)
            pOut[i] = line.Step(interpolator, pIn0[i], (fTime + pIn1[i]) * fSamplesPerMs);
    }
    m_fWritePosition = line.fWritePosition;
    m_cWritten = line.cWritten;
    NoteTouched(cCount);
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
    // The samples written since the last clear, and how far back from the
    // newest of them a read's oldest sample lies: iAgeBase less its index.
    int cWritten;
    int iAgeBase;
};

// Reads lane by lane, where some lanes take samples that hold nothing written
// since the last clear: silence for a read that takes no written sample, the
// cubic read once its unwritten samples are zeroed for the others. Every read
// lies inside the line.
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

// Whether the eight reads all take written samples alone; when they do not,
// their outputs are written here: silence when no read takes a written sample.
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

// Eight samples at a time while at least eight remain: every lane computes
// its write position, delay and read position with the operations of the
// four-lane loop, and reads the same. The write positions are whole numbers,
// counted exactly as integers. The samples done, or -1 when a read fails.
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
        // Indices in a row take their samples without gathering them.
        const __m256i viRow = _mm256_add_epi32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(vi)), viLaneSteps);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(vi, viRow))) == 0xFF)
            _mm256_storeu_ps(span.pOut + k, cubic.ReadInsideInRow(vRead, vi));
        else
            _mm256_storeu_ps(span.pOut + k, cubic.ReadInside(vRead));
    }
    return k;
}
} // namespace

// Reading ahead: when no read of the next cCount samples touches a sample that
// those samples write, reading all of them before writing any gives what the
// interleaved write and read give. The reads go to the output cursor, which
// does not move; false, with the output left unfinished, when some read
// touches the block's writes or does not lie inside the line (those take the
// per-sample path), or when the line is not read by the cubic interpolator.
// Several samples at a time: every lane computes its write position, delay and
// read position with the operations of the per-sample path, so the reads are
// the same to the bit.
bool CModule_Delay::ReadAhead(int cCount, bool bStaticTime)
{
    if (m_pCubic == nullptr || m_pBuffer == nullptr)
        return false;
    const CInterpolator_4SampleCubic& cubic = *m_pCubic;
    const float fLength = m_fLength;
    const int cLength = static_cast<int>(fLength);
    const int iFirstWrite = static_cast<int>(m_fWritePosition);
    const int iLastWrite = iFirstWrite + cCount - 1;
    const int iWrappedLast = iLastWrite - cLength;
    const float* pIn1 = m_pIn1;
    const float fTime = m_fTime;
    const float fSamplesPerMs = m_fSamplesPerMs;
    const float fStaticDelay = (fTime + *pIn1) * fSamplesPerMs;
    float fWritePosition = m_fWritePosition;
    float* pOut = m_pOut;
    const bool bAllWritten = m_cWritten >= cLength;
    // The newest written sample is the one before the first write.
    const int iAgeBase = iFirstWrite > 0 ? iFirstWrite : cLength;
    const ReadAheadSpan span = {&cubic,       m_pBuffer,   fLength, iFirstWrite, iLastWrite,  iWrappedLast,
                                pIn1,         fTime,       fSamplesPerMs, fStaticDelay, bStaticTime, pOut,
                                m_cWritten,   iAgeBase};
    int k = 0;

    if (SampleLoopsHaveAvx2())
    {
        k = ReadAheadEight(span, cCount);
        if (k < 0)
            return false;
        // Within a block shorter than the line the position wraps at most once.
        const int iWrite = iFirstWrite + k;
        fWritePosition = static_cast<float>(iWrite < cLength ? iWrite : iWrite - cLength);
    }

    const __m128 vLength = _mm_set1_ps(fLength);
    const __m128 vTime = _mm_set1_ps(fTime);
    const __m128 vSamplesPerMs = _mm_set1_ps(fSamplesPerMs);
    const __m128 vLaneSteps = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    const __m128i viLaneSteps = _mm_setr_epi32(0, 1, 2, 3);
    // i + 2 < iFirstWrite, i - 1 > iLastWrite and i - 1 > iWrappedLast.
    const __m128i viBeforeFirstWrite = _mm_set1_epi32(iFirstWrite - 2);
    const __m128i viAfterLastWrite = _mm_set1_epi32(iLastWrite + 1);
    const __m128i viAfterWrappedLast = _mm_set1_epi32(iWrappedLast + 1);
    for (; k + 4 <= cCount; k += 4)
    {
        __m128 vWrite = _mm_add_ps(_mm_set1_ps(fWritePosition), vLaneSteps);
        vWrite = _mm_sub_ps(vWrite, _mm_and_ps(_mm_cmpge_ps(vWrite, vLength), vLength));
        const __m128 vDelay = bStaticTime
                                  ? _mm_set1_ps(fStaticDelay)
                                  : _mm_mul_ps(_mm_add_ps(vTime, _mm_loadu_ps(pIn1 + k)), vSamplesPerMs);
        // A read position behind the line's start wraps once, as in the
        // per-sample path; one that is further off fails the test below.
        __m128 vRead = _mm_sub_ps(vWrite, vDelay);
        vRead = _mm_add_ps(vRead, _mm_and_ps(_mm_cmplt_ps(vRead, _mm_setzero_ps()), vLength));
        // Inside the line, and the four samples i - 1 .. i + 2 miss
        // [iFirstWrite, iLastWrite] and [0, iWrappedLast].
        const __m128i vi = _mm_cvttps_epi32(vRead);
        const __m128i viMissesWrites = _mm_or_si128(_mm_cmplt_epi32(vi, viBeforeFirstWrite),
                                                    _mm_cmpgt_epi32(vi, viAfterLastWrite));
        const __m128i viMissesWrapped = _mm_cmpgt_epi32(vi, viAfterWrappedLast);
        const __m128i viOk = _mm_and_si128(cubic.IsInside(vRead), _mm_and_si128(viMissesWrites, viMissesWrapped));
        if (_mm_movemask_ps(_mm_castsi128_ps(viOk)) != 0xF)
            return false;
        if (bAllWritten || !ReadFourBesideSilence(span, vRead, vi, pOut + k))
        {
            const __m128i viRow = _mm_add_epi32(_mm_shuffle_epi32(vi, 0), viLaneSteps);
            if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(vi, viRow))) == 0xF)
                _mm_storeu_ps(pOut + k, cubic.ReadInsideInRow(vRead, vi));
            else
                _mm_storeu_ps(pOut + k, cubic.ReadInside(vRead));
        }
        fWritePosition = _mm_cvtss_f32(_mm_shuffle_ps(vWrite, vWrite, _MM_SHUFFLE(3, 3, 3, 3))) + 1.0f;
        if (fWritePosition >= fLength)
            fWritePosition -= fLength;
    }
    for (; k < cCount; ++k)
    {
        const float fDelay = bStaticTime ? fStaticDelay : (fTime + pIn1[k]) * fSamplesPerMs;
        float fRead = fWritePosition - fDelay;
        if (fRead < 0.0f)
            fRead += fLength;
        if (!cubic.IsInside(fRead))
            return false;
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
    PrefetchNextBlock(cCount, bStaticTime ? fStaticDelay : (fTime + pIn1[cCount - 1]) * fSamplesPerMs);
    return true;
}

// The line's samples were last touched a delay ago, or a lap ago where the
// block writes, and have long left the caches: the next block's reads and
// writes are fetched now, taking the delay of this block's last sample, so
// that they arrive while other modules run. A hint only: nothing read
// depends on it.
void CModule_Delay::PrefetchNextBlock(int cCount, float fDelaySamples) const
{
    const int cLength = static_cast<int>(m_fLength);
    int iWrite = static_cast<int>(m_fWritePosition) + cCount;
    if (iWrite >= cLength)
        iWrite -= cLength;
    float fRead = static_cast<float>(iWrite) - fDelaySamples;
    if (fRead < 0.0f)
        fRead += m_fLength;
    if (!(fRead >= 1.0f && fRead < m_fLength))
        return;
    const int iReadFirst = static_cast<int>(fRead) - 1;
    const int iReadEnd = std::min(cLength, iReadFirst + cCount + 4);
    for (int i = iReadFirst; i < iReadEnd; i += kcPrefetchSamples)
        _mm_prefetch(reinterpret_cast<const char*>(m_pBuffer + i), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(m_pBuffer + iReadEnd - 1), _MM_HINT_T0);
    const int iWriteEnd = std::min(cLength, iWrite + cCount);
    for (int i = iWrite; i < iWriteEnd; i += kcPrefetchSamples)
        _mm_prefetch(reinterpret_cast<const char*>(m_pBuffer + i), _MM_HINT_T0);
}

// The block's inputs into the line after reading ahead, in at most two pieces
// around the line's end; the block is shorter than the line.
void CModule_Delay::WriteBlock(int cCount)
{
    const int cLength = static_cast<int>(m_fLength);
    const int iFirst = static_cast<int>(m_fWritePosition);
    const int cToEnd = cLength - iFirst;
    if (cCount < cToEnd)
    {
        StoreBlock(m_pBuffer + iFirst, m_pIn0, cCount);
        m_fWritePosition = static_cast<float>(iFirst + cCount);
    }
    else
    {
        StoreBlock(m_pBuffer + iFirst, m_pIn0, cToEnd);
        StoreBlock(m_pBuffer, m_pIn0 + cToEnd, cCount - cToEnd);
        m_fWritePosition = static_cast<float>(cCount - cToEnd);
    }
    NoteWrites(cCount);
}

void CModule_Delay::Process(int cCount)
{
    // Without a line there is nowhere to write: silence.
    if (m_pBuffer == nullptr)
    {
        for (int i = 0; i < cCount; ++i)
            *m_pOut++ = 0.0f;
        m_pIn0 += cCount;
        return;
    }
    const bool bStaticTime = m_InputPorts.IsStatic(1);
    if (ReadAhead(cCount, bStaticTime))
        WriteBlock(cCount);
    else if (m_pCubic != nullptr)
        ProcessLine(*m_pCubic, cCount);
    else
        ProcessLine(*m_pInterpolator, cCount);
    m_pIn0 += cCount;
    if (!bStaticTime)
        m_pIn1 += cCount;
    m_pOut += cCount;
}

// In a feedback run the whole sub-block is read ahead at its first sample when
// the time input already holds all of its samples, and every output is
// finished there; the samples that follow only write the input. Their line
// index comes from the output cursor, so no sample waits for the write
// position that the one before it stored. The input is taken before the read
// ahead fills the output buffer: a delay fed by itself reads there its last
// output of the sub-block before.
void CModule_Delay::Tick()
{
    float* pBlockStart = m_OutputPorts.GetBuffer(0);
    const float fInput = *m_pIn0;
    if (m_bReadAheadDue)
    {
        m_bReadAheadDue = false;
        if (m_pOut == pBlockStart)
            ReadRunAhead(m_pStream->GetBlockLength());
    }
    const int32_t iSample = static_cast<int32_t>(m_pOut - pBlockStart);
    if (iSample >= m_iReadAheadBegin && iSample < m_iReadAheadEnd)
    {
        const int32_t cLength = static_cast<int32_t>(m_fLength);
        int32_t iWrite = m_iReadAheadWrite + (iSample - m_iReadAheadBegin);
        if (iWrite >= cLength)
            iWrite -= cLength;
        m_pBuffer[iWrite] = Storable(fInput);
        m_fWritePosition = static_cast<float>(iWrite + 1 < cLength ? iWrite + 1 : 0);
        NoteWrites(1);
    }
    else if (m_pBuffer == nullptr)
    {
        *m_pOut = 0.0f;
    }
    else
    {
        Line line = {m_pBuffer, m_fLength, m_fWritePosition, static_cast<int32_t>(m_fLength), m_cWritten};
        const float fDelay = (m_fTime + *m_pIn1) * m_fSamplesPerMs;
        const float fOutput = m_pCubic != nullptr ? line.Step(*m_pCubic, fInput, fDelay)
                                                  : line.Step(*m_pInterpolator, fInput, fDelay);
        m_fWritePosition = line.fWritePosition;
        m_cWritten = line.cWritten;
        NoteTouched(1);
        *m_pOut = fOutput + kfDenormalGuard;
    }
    ++m_pOut;
    ++m_pIn0;
    ++m_pIn1;
}

bool CModule_Delay::ReadRunAhead(int cCount)
{
    if (!ReadAhead(cCount, false))
        return false;
    float* pOut = m_pOut;
    const float* pRead = m_pOut;
    WriteSamples(pOut, cCount, [=](int i) { return pRead[i] + kfDenormalGuard; });
    m_iReadAheadBegin = static_cast<int32_t>(m_pOut - m_OutputPorts.GetBuffer(0));
    m_iReadAheadEnd = m_iReadAheadBegin + cCount;
    m_iReadAheadWrite = static_cast<int32_t>(m_fWritePosition);
    return true;
}

bool CModule_Delay::TicksByBlock() const
{
    return true;
}

// Once read ahead, the ticks that remain only write their inputs into the line.
void CModule_Delay::TickBlock(int cCount)
{
    const int32_t iSample = static_cast<int32_t>(m_pOut - m_OutputPorts.GetBuffer(0));
    if (iSample < m_iReadAheadBegin || iSample + cCount > m_iReadAheadEnd)
    {
        CModule::TickBlock(cCount);
        return;
    }
    WriteBlock(cCount);
    m_pIn0 += cCount;
    m_pIn1 += cCount;
    m_pOut += cCount;
}

// The output depends on the time alone while no read of the coming samples
// touches what they write; the input only enters the line.
uint32_t CModule_Delay::WriteRunOutputsAhead(int cCount, uint32_t uCompleteInputs)
{
    const int32_t iSample = static_cast<int32_t>(m_pOut - m_OutputPorts.GetBuffer(0));
    if (iSample >= m_iReadAheadBegin && iSample + cCount <= m_iReadAheadEnd)
        return 1;
    if ((uCompleteInputs & 2) == 0)
        return 0;
    return ReadRunAhead(cCount) ? 1 : 0;
}

// Whether input 1 holds every sample of the sub-block before a feedback run
// starts: it is not read as feedback, and its source does not tick in a run of
// this chain.
bool CModule_Delay::TimeInputIsComplete() const
{
    const InputPort& port = m_InputPorts.GetPort(1);
    if (port.brRule == br_unconnected)
        return true;
    if (port.brRule == br_feedback || port.pSourceModule == nullptr)
        return false;
    return port.pSourceModule->GetChainId() != m_iChain || !port.pSourceModule->GetZMode();
}

bool CModule_Delay::HandleEvent(const CEvent& event)
{
    switch (event.etType)
    {
    case et_setValue:
        m_fTime = event.fValue;
        return true;
    case et_setInterpolator:
    {
        // A type that names no interpolator keeps the current one.
        CInterpolator* pInterpolator = CreateInterpolator(event.iValue);
        if (pInterpolator != nullptr)
        {
            SetInterpolator(pInterpolator);
            m_pInterpolator->SetBuffer(static_cast<int>(m_fLength), m_pBuffer);
        }
        return true;
    }
    case et_reset:
        Clear();
        m_fWritePosition = 0.0f;
        return true;
    default:
        return false;
    }
}

void CModule_Delay::ActivityChanged(int iReason)
{
    if (iReason == ar_marked || iReason == ar_chainEnabled)
        Clear();
}

CModule* CreateModule_Delay()
{
    return new (std::nothrow) CModule_Delay;
}
