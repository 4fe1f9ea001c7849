#include "Velto/dsp/CGrainTransposer.h"

#include "kab/flow/CAudioStream.h"
#include "kab/platform/TrackedMalloc.h"
#include "kab/module/SampleLoops.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <emmintrin.h>

namespace
{
// Two fades of 24 ms plus the 5 ms shortest hold.
const float kFadesAndShortestHold = 48.0f + 5.0f;
const float kShortestHold = 5.0f;

// Whether cCount floats from p and from q share memory.
bool Overlap(const float* p, const float* q, int cCount)
{
    const std::uintptr_t uP = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t uQ = reinterpret_cast<std::uintptr_t>(q);
    const std::uintptr_t cbCount = sizeof(float) * static_cast<std::uintptr_t>(cCount);
    return uP < uQ + cbCount && uQ < uP + cbCount;
}

constexpr bool IsFade(int iState)
{
    return iState == CGrainVoice::gs_fadeIn || iState == CGrainVoice::gs_fadeOut;
}
} // namespace

CGrainTransposer::CGrainTransposer(float fLengthFactor)
    : m_fBaseLength(60.0f * fLengthFactor),
      m_fSampleRate(44100.0f),
      m_fRatio(1.0f),
      m_nBufferLength(BufferLengthFor(44100.0f, 60.0f * fLengthFactor)),
      m_nCapacity(std::max(m_nBufferLength, BufferLengthFor(CAudioStream::kfHighestCommonRate, m_fBaseLength))),
      m_prgBuffer(MakeRecord(m_nCapacity)),
      m_pFade(CGrainVoice::FadeTable::ForRate(m_fSampleRate)),
      m_iWritePosition(0),
      m_bFresh(false),
      m_bUnwritten(true),
      m_fCompensation(m_fBaseLength),
      m_pLog(&CRatioLog::Instance())
{
    RestartVoices();
}

CGrainTransposer::~CGrainTransposer() = default;

void CGrainTransposer::RecordPages::operator()(float* prgPages) const
{
    TrackedFreePages(prgPages, cbSize);
}

CGrainTransposer::Record CGrainTransposer::MakeRecord(int nCapacity)
{
    const int cbSize = nCapacity * static_cast<int>(sizeof(float));
    float* prgPages = static_cast<float*>(TrackedAllocateResidentPages(cbSize, "velto_grain_record", __LINE__));
    if (prgPages == nullptr)
        throw std::bad_alloc();
    return Record(prgPages, RecordPages{cbSize});
}

int CGrainTransposer::BufferLengthFor(float fSampleRate, float fBaseLength)
{
    // Twice the base length in samples; at least two samples, so that the
    // read heads always have a neighbour to interpolate with.
    const int nLength = static_cast<int>(fSampleRate * fBaseLength / 500.0f);
    return nLength < 2 ? 2 : nLength;
}

void CGrainTransposer::Process(const float* prgIn, float* prgOut, int cCount)
{
    RunBlock(prgIn, nullptr, prgOut, cCount);
}

// The ratios of a chunk are set first, as SetRatio would one by one; the
// voices need a sample's ratio only where a grain starts. A compensation
// array that shares memory with the input or the output gets its values
// after the chunk's outputs, as the sample-by-sample order leaves them.
void CGrainTransposer::Process(const float* prgIn, const float* prgRatio, float* prgOut, float* prgCompensation,
                               int cCount)
{
    const bool bShared = Overlap(prgCompensation, prgIn, cCount) || Overlap(prgCompensation, prgOut, cCount);
    float rgRatio[1 + kcRatioChunk];
    float rgCompensation[kcRatioChunk];
    for (int iChunk = 0; iChunk < cCount; iChunk += kcRatioChunk)
    {
        const int cChunk = std::min(kcRatioChunk, cCount - iChunk);
        float* const prgChunkCompensation = bShared ? rgCompensation : prgCompensation + iChunk;
        FollowRatios(prgRatio + iChunk, rgRatio, prgChunkCompensation, cChunk);
        RunBlock(prgIn + iChunk, rgRatio + 1, prgOut + iChunk, cChunk);
        if (bShared)
            std::copy(rgCompensation, rgCompensation + cChunk, prgCompensation + iChunk);
    }
}

// SetRatio leaves the last clamped ratio and, as CompensationsAhead has
// followed it, the last compensation.
void CGrainTransposer::ProcessAhead(const float* prgIn, const float* prgRatio, float* prgOut,
                                    const float* prgCompensation, int cCount)
{
    float rgRatio[kcRatioChunk];
    for (int iChunk = 0; iChunk < cCount; iChunk += kcRatioChunk)
    {
        const int cChunk = std::min(kcRatioChunk, cCount - iChunk);
        ClampRatios(prgRatio + iChunk, rgRatio, cChunk);
        RunBlock(prgIn + iChunk, rgRatio, prgOut + iChunk, cChunk);
        m_fRatio = rgRatio[cChunk - 1];
        m_fCompensation = prgCompensation[iChunk + cChunk - 1];
    }
}

void CGrainTransposer::FollowRatios(const float* prgRatio, float* prgClamped, float* prgCompensation, int cCount)
{
    prgClamped[0] = m_fRatio;
    ClampRatios(prgRatio, prgClamped + 1, cCount);
    m_fCompensation = FollowClamped(prgClamped, m_fCompensation, prgCompensation, cCount);
    if (cCount > 0)
        m_fRatio = prgClamped[cCount];
}

void CGrainTransposer::CompensationsAhead(const float* prgRatio, float* prgOut, int cCount) const
{
    float rgClamped[1 + kcRatioChunk];
    rgClamped[0] = m_fRatio;
    float fCompensation = m_fCompensation;
    for (int iChunk = 0; iChunk < cCount; iChunk += kcRatioChunk)
    {
        const int cChunk = std::min(kcRatioChunk, cCount - iChunk);
        ClampRatios(prgRatio + iChunk, rgClamped + 1, cChunk);
        fCompensation = FollowClamped(rgClamped, fCompensation, prgOut + iChunk, cChunk);
        rgClamped[0] = rgClamped[cChunk];
    }
}

void CGrainTransposer::ClampRatios(const float* prgRatio, float* prgClamped, int cCount)
{
    WriteSamples(prgClamped, cCount, [=](int i) { return ClampRatio(prgRatio[i]); });
}

// In three passes over groups of four samples. The first tests each sample
// for a change as SetRatio does (on SSE lanes, the same test), lines up the
// ratios of every group with a change and writes the compensation carried
// in, which holds up to the first change (and so for the whole chunk while a
// ratio rests); the second computes the lined-up ratios' compensations all
// together, on as many lanes as the processor has; the third carries the
// compensation along from the first change, taking on each lane the
// candidate of the last changed lane up to it (from a table of the sixteen
// patterns, so that changes that come and go cost no mispredicted branches).
float CGrainTransposer::FollowClamped(const float* prgClamped, float fCompensation, float* prgCompensation,
                                      int cCount) const
{
    struct LaneSources
    {
        // For each pattern of changed lanes, the lane whose candidate each
        // lane takes, or 4 for the compensation carried into the group.
        unsigned char rg[16][4];
    };
    static constexpr LaneSources kSources = [] {
        LaneSources sources{};
        for (int iChanged = 0; iChanged < 16; ++iChanged)
            for (int j = 0; j < 4; ++j)
            {
                int iSource = 4;
                for (int k = 0; k <= j; ++k)
                    if (iChanged & (1 << k))
                        iSource = k;
                sources.rg[iChanged][j] = static_cast<unsigned char>(iSource);
            }
        return sources;
    }();

    const __m128 vMagnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 vStep = _mm_set1_ps(1e-6f);
    const int cGroups = (cCount + 3) / 4;
    unsigned char rgChanged[kcRatioChunk / 4];
    float rgPending[kcRatioChunk];
    float rgCandidate[kcRatioChunk];
    const __m128 vCarried = _mm_set1_ps(fCompensation);
    int cPending = 0;
    int iFirstChanged = cGroups;
    const int cWhole = cCount / 4;
    for (int iGroup = 0; iGroup < cWhole; ++iGroup)
    {
        const int i = 4 * iGroup;
        const __m128 vNext = _mm_loadu_ps(prgClamped + 1 + i);
        const __m128 vDifference = _mm_sub_ps(vNext, _mm_loadu_ps(prgClamped + i));
        const int iChanged = _mm_movemask_ps(_mm_cmpgt_ps(_mm_and_ps(vDifference, vMagnitude), vStep));
        _mm_storeu_ps(rgPending + cPending, vNext);
        _mm_storeu_ps(prgCompensation + i, vCarried);
        rgChanged[iGroup] = static_cast<unsigned char>(iChanged);
        iFirstChanged = cPending == 0 && iChanged != 0 ? iGroup : iFirstChanged;
        cPending += iChanged != 0 ? 4 : 0;
    }
    if (cWhole < cGroups)
    {
        // The last one to three samples, their group filled up with ratio 1.
        const int i = 4 * cWhole;
        int iChanged = 0;
        for (int j = 0; j < 4; ++j)
        {
            const bool bInside = j < cCount - i;
            if (bInside && std::fabs(prgClamped[1 + i + j] - prgClamped[i + j]) > 1e-6f)
                iChanged |= 1 << j;
            rgPending[cPending + j] = bInside ? prgClamped[1 + i + j] : 1.0f;
            if (bInside)
                prgCompensation[i + j] = fCompensation;
        }
        rgChanged[cWhole] = static_cast<unsigned char>(iChanged);
        iFirstChanged = cPending == 0 && iChanged != 0 ? cWhole : iFirstChanged;
        cPending += iChanged != 0 ? 4 : 0;
    }
    if (cPending == 0)
        return fCompensation;

    m_pLog->BaseLessLogs(rgPending, m_fBaseLength, kCompensationPerLogRatio, rgCandidate, cPending);
    const float* pCandidate = rgCandidate;
    for (int iGroup = iFirstChanged; iGroup < cGroups; ++iGroup)
    {
        const int i = 4 * iGroup;
        const int cLanes = std::min(4, cCount - i);
        const int iChanged = rgChanged[iGroup];
        if (iChanged == 0)
        {
            if (cLanes == 4)
                _mm_storeu_ps(prgCompensation + i, _mm_set1_ps(fCompensation));
            else
                std::fill(prgCompensation + i, prgCompensation + i + cLanes, fCompensation);
            continue;
        }
        if (iChanged == 15 && cLanes == 4)
        {
            // Every lane changed, as under a ratio that moves every sample:
            // each takes its own candidate.
            _mm_storeu_ps(prgCompensation + i, _mm_loadu_ps(pCandidate));
            fCompensation = pCandidate[3];
            pCandidate += 4;
            continue;
        }
        float rgPick[5];
        _mm_storeu_ps(rgPick, _mm_loadu_ps(pCandidate));
        rgPick[4] = fCompensation;
        pCandidate += 4;
        const unsigned char* const prgSource = kSources.rg[iChanged];
        for (int j = 0; j < cLanes; ++j)
            prgCompensation[i + j] = rgPick[prgSource[j]];
        fCompensation = rgPick[prgSource[cLanes - 1]];
    }
    return fCompensation;
}

void CGrainTransposer::RunBlock(const float* prgIn, const float* prgRatio, float* prgOut, int cCount)
{
    int i = 0;
    while (i < cCount)
    {
        int cDone = 1;
        if (m_VoiceA.CanRunStretch() && m_VoiceB.CanRunStretch())
        {
            const int iStateA = m_VoiceA.GetState();
            const int iStateB = m_VoiceB.GetState();
            const int cTabledA = IsFade(iStateA) ? m_VoiceA.TabledFadeSteps() : INT_MAX;
            const int cTabledB = IsFade(iStateB) ? m_VoiceB.TabledFadeSteps() : INT_MAX;
            const int cTabled = std::min(cTabledA, cTabledB);
            const bool bTabled = cTabled > 0;
            int cStretch = std::min(cCount - i, m_nBufferLength - m_iWritePosition);
            if (bTabled)
                cStretch = std::min(cStretch, cTabled);
            if (m_bFresh)
                ClearAhead(cStretch);
            cDone = (this->*RunnerFor(iStateA, iStateB, bTabled))(prgIn + i, prgOut + i, cStretch);
            m_iWritePosition += cDone - 1;
        }
        else
        {
            if (m_bFresh)
                ClearAhead(1);
            m_prgBuffer[m_iWritePosition] = prgIn[i];
            const float a = m_VoiceA.Next();
            const float b = m_VoiceB.Next();
            prgOut[i] = a + b;
        }
        if (prgRatio != nullptr)
            m_fRatio = prgRatio[i + cDone - 1];
        EndSample();
        i += cDone;
    }
}

template <int iStateA, int iStateB, bool bTabled>
int CGrainTransposer::RunStretch(const float* prgIn, float* prgOut, int cCount)
{
    // Local copies, which the compiler keeps in registers: stores into the
    // record and the outputs could otherwise change any float member.
    CGrainVoice voiceA = m_VoiceA, voiceB = m_VoiceB;
    float* const prgRecord = m_prgBuffer.get() + m_iWritePosition;
    const float* const prgEnvelope = m_pFade->vEnvelope.data();
    bool bStop = false;
    int i = 0;
    do
    {
        prgRecord[i] = prgIn[i];
        const float a = voiceA.template NextIn<iStateA, bTabled>(prgEnvelope, bStop);
        const float b = voiceB.template NextIn<iStateB, bTabled>(prgEnvelope, bStop);
        prgOut[i] = a + b;
    } while (++i < cCount && !bStop);
    m_VoiceA = voiceA;
    m_VoiceB = voiceB;
    return i;
}

int CGrainTransposer::RunCrossfade(const float* prgIn, float* prgOut, int cCount)
{
    return CGrainVoice::RunCrossfade(m_VoiceA, m_VoiceB, prgIn, m_prgBuffer.get() + m_iWritePosition, prgOut, cCount);
}

CGrainTransposer::StretchRunner CGrainTransposer::RunnerFor(int iStateA, int iStateB, bool bTabled)
{
    static constexpr StretchRunner krgRunners[2][4][4] = {
        {{&CGrainTransposer::RunStretch<0, 0, false>, &CGrainTransposer::RunStretch<0, 1, false>,
          &CGrainTransposer::RunStretch<0, 2, false>, &CGrainTransposer::RunStretch<0, 3, false>},
         {&CGrainTransposer::RunStretch<1, 0, false>, &CGrainTransposer::RunStretch<1, 1, false>,
          &CGrainTransposer::RunStretch<1, 2, false>, &CGrainTransposer::RunStretch<1, 3, false>},
         {&CGrainTransposer::RunStretch<2, 0, false>, &CGrainTransposer::RunStretch<2, 1, false>,
          &CGrainTransposer::RunStretch<2, 2, false>, &CGrainTransposer::RunStretch<2, 3, false>},
         {&CGrainTransposer::RunStretch<3, 0, false>, &CGrainTransposer::RunStretch<3, 1, false>,
          &CGrainTransposer::RunStretch<3, 2, false>, &CGrainTransposer::RunStretch<3, 3, false>}},
        {{&CGrainTransposer::RunStretch<0, 0, false>, &CGrainTransposer::RunStretch<0, 1, true>,
          &CGrainTransposer::RunStretch<0, 2, false>, &CGrainTransposer::RunStretch<0, 3, true>},
         {&CGrainTransposer::RunStretch<1, 0, true>, &CGrainTransposer::RunStretch<1, 1, true>,
          &CGrainTransposer::RunStretch<1, 2, true>, &CGrainTransposer::RunCrossfade},
         {&CGrainTransposer::RunStretch<2, 0, false>, &CGrainTransposer::RunStretch<2, 1, true>,
          &CGrainTransposer::RunStretch<2, 2, false>, &CGrainTransposer::RunStretch<2, 3, true>},
         {&CGrainTransposer::RunStretch<3, 0, true>, &CGrainTransposer::RunCrossfade,
          &CGrainTransposer::RunStretch<3, 2, true>, &CGrainTransposer::RunStretch<3, 3, true>}}};
    return krgRunners[bTabled ? 1 : 0][iStateA][iStateB];
}

// The write position advances with every sample written and wraps only after
// a whole record, so a record still unwritten has its position at 0.
void CGrainTransposer::Reset()
{
    m_bUnwritten = m_bUnwritten && m_iWritePosition == 0;
    m_iWritePosition = 0;
    m_bFresh = !m_bUnwritten;
    RestartVoices();
}

// A voice reads the sample under its head and the next, and moves on by its
// rate (0.5 to 2, fixed for its grain) a sample; a stretch ends where a head
// comes near the record's end or a voice changes state (a new grain starts
// after it), and the sample that wraps reads the record's first sample, which
// is written before any read. So cCount samples read no further than their
// count times the rate past the head, and three more samples allow for the
// positions' rounding: zeroing no further spares the change's block the
// cold lines a grain reads only later. A sample is written before the reads
// of its step, so a sample of the stretch zeroed here and written later
// reads as written.
void CGrainTransposer::ClearAhead(int cCount)
{
    for (const CGrainVoice* pVoice : {&m_VoiceA, &m_VoiceB})
    {
        if (pVoice->GetState() == CGrainVoice::gs_idle)
            continue;
        const int iHead = static_cast<int>(pVoice->GetReadPosition());
        const int iFrom = std::max(iHead, m_iWritePosition);
        // The product rounded up, as the truncation plus one.
        const long long cReach = static_cast<long long>(pVoice->GetRate() * static_cast<float>(cCount)) + 1;
        const int iTo = static_cast<int>(std::min<long long>(m_nBufferLength, iHead + cReach + 3));
        if (iFrom < iTo)
            std::memset(m_prgBuffer.get() + iFrom, 0, sizeof(float) * static_cast<size_t>(iTo - iFrom));
    }
}

void CGrainTransposer::SetSampleRate(float fSampleRate)
{
    if (!(fSampleRate > 0.0f && fSampleRate <= CAudioStream::kSampleRates.fHighest))
        return;
    const int nLength = BufferLengthFor(fSampleRate, m_fBaseLength);
    // A fresh record is silent whatever its memory holds (m_bFresh), so a
    // record long enough serves on.
    Record prgBuffer = nLength > m_nCapacity ? MakeRecord(nLength) : Record(nullptr, RecordPages{});
    std::shared_ptr<const CGrainVoice::FadeTable> pFade = CGrainVoice::FadeTable::ForRate(fSampleRate);
    // The old record and table live to the end, past the voices' restart.
    if (prgBuffer != nullptr)
    {
        m_prgBuffer.swap(prgBuffer);
        m_nCapacity = nLength;
        m_iWritePosition = 0;
        m_bUnwritten = true;
    }
    m_pFade.swap(pFade);
    m_nBufferLength = nLength;
    m_fSampleRate = fSampleRate;
    Reset();
}

void CGrainTransposer::RestartVoices()
{
    m_VoiceA.Restart(m_prgBuffer.get(), m_nBufferLength, m_fSampleRate, m_pFade.get());
    m_VoiceB.Restart(m_prgBuffer.get(), m_nBufferLength, m_fSampleRate, m_pFade.get());
    StartVoiceA();
}

// Voice A's grains have random hold times, voice B's random start offsets;
// both keep the read head inside the record for ratios 0.5 .. 2. A base
// length that leaves less than a millisecond for the random part (length
// factors below about 0.92) holds for the shortest time, still drawing.
void CGrainTransposer::StartVoiceA()
{
    const int nHoldRange = std::max(1, static_cast<int>((m_fBaseLength - kFadesAndShortestHold) / m_fRatio));
    const float fHold = static_cast<float>(std::rand() % nHoldRange) + kShortestHold;
    m_VoiceA.Start(m_fRatio, m_iWritePosition, fHold);
}

void CGrainTransposer::StartVoiceB()
{
    const float fHold = (m_fBaseLength - kFadesAndShortestHold) / m_fRatio + kShortestHold;
    m_VoiceB.Start(m_fRatio, m_iWritePosition - std::rand() % 100, fHold);
}
