#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

class CInterpolator_4SampleCubic;

// The circular line of an interpolated delay: its samples, its write position
// and the rule by which a cleared line reads as silence although its memory
// is not zeroed. It is written a sample or a block at a time, and read back
// through an interpolator that reads the same memory. A plain value: a block
// runs on a local copy, whose floats no store into the line may alias.
class CDelayLine
{
public:
    // Where the reads of a block take their delays: (fTime + the time input)
    // ms, fSamplesPerMs samples each; a static time input holds one value.
    struct Times
    {
        const float* pTime;
        float fTime;
        float fSamplesPerMs;
        bool bStatic;
    };

    // A line of cLength samples at pSamples (none when null), holding nothing
    // written: silent, whatever its memory holds, and written from its start.
    void Attach(float* pSamples, int cLength);
    // Silences the line at a cost that does not grow with its length: it
    // forgets what it holds.
    void Clear() { m_cWritten = 0; }
    void Rewind() { m_fWritePosition = 0.0f; }

    float* GetSamples() const { return m_pSamples; }
    int GetLength() const { return m_cLength; }
    // The index the next write takes.
    int GetWriteIndex() const { return static_cast<int>(m_fWritePosition); }

    // One sample: the input is written before the read, so a delay of 0
    // returns it unchanged; every delay is taken modulo the line's length,
    // and one that is not finite reads silence.
    template <class TInterpolator>
    float Step(TInterpolator& interpolator, float fInput, float fDelaySamples);
    // The block's inputs at the write position, which moves past them; the
    // block is shorter than the line.
    void WriteBlock(const float* pInput, int cCount);
    // One input at index iWrite, where the write position then moves on from.
    void WriteAt(int iWrite, float fInput);

    // Reading ahead: when no read of the next cCount samples touches a sample
    // that those samples write, reading all of them before writing any gives
    // what Step gives one sample at a time. The reads go to pOut; false, with
    // pOut left unfinished, when some read touches the block's writes or does
    // not lie inside the line (those take Step). The line does not move. On
    // the widest lanes the processor has; every width gives the same bits.
    bool ReadAhead(const CInterpolator_4SampleCubic& cubic, const Times& times, float* pOut, int cCount);
    // The plain form, one sample after another: the reference of the others.
    bool ReadAheadOneLane(const CInterpolator_4SampleCubic& cubic, const Times& times, float* pOut, int cCount);
    // Four samples at a time on SSE, the rest one by one.
    bool ReadAheadFourLanes(const CInterpolator_4SampleCubic& cubic, const Times& times, float* pOut, int cCount);
    // Eight at a time on AVX2, then four, then one; only where the processor
    // has AVX2 (HasEightLanes).
    bool ReadAheadEightLanes(const CInterpolator_4SampleCubic& cubic, const Times& times, float* pOut, int cCount);
    static bool HasEightLanes();

    // A sample as the line stores it: finite samples bit for bit, anything
    // else as 0, so that no feedback loop through a line can hold NaN or
    // infinity.
    static float Storable(float fSample) { return std::fabs(fSample) <= FLT_MAX ? fSample : 0.0f; }

private:
    bool ReadAheadOn(int cLanes, const CInterpolator_4SampleCubic& cubic, const Times& times, float* pOut,
                     int cCount);
    // Counts cCount samples just written, up to the line's length.
    void NoteWrites(int cCount) { m_cWritten = cCount < m_cLength - m_cWritten ? m_cWritten + cCount : m_cLength; }
    // How far line sample k lies back from the newest written sample iNewest:
    // 0 for the newest itself, up to the length less one.
    static int Age(int iNewest, int k, int cLength)
    {
        const int iAge = iNewest - k;
        return iAge < 0 ? iAge + cLength : iAge;
    }
    // Whether a read at index i, which takes the samples i - 1 .. i + 2 modulo
    // the length, takes any written sample, iNewest being the newest written
    // one; those of the four that are silence become it in memory first.
    static bool MakeReadable(float* pSamples, int cLength, int iNewest, int cWritten, int i);
    // Brings a read position outside [0, length) back into the line, as a
    // floored modulo of the length; NaN for a position that is not finite.
    static float WrapReadPosition(float fPosition, float fLength);
    // Asks for the line's memory that the next block of cCount samples reads,
    // at this delay, and writes.
    void PrefetchNextBlock(int cCount, float fDelaySamples) const;

    float* m_pSamples = nullptr;
    // The length as a float holding an integer, as the positions are, and as
    // an integer.
    float m_fLength = 0.0f;
    float m_fWritePosition = 0.0f;
    int32_t m_cLength = 0;
    // The clear rule: the samples written since the line was attached or last
    // cleared, at most its length. The line holds the m_cWritten samples
    // before the write position, and every other sample is silence, whatever
    // its memory holds. A read of silence alone does not touch the line; a
    // read that takes such a sample beside written ones zeroes it in place
    // first (MakeReadable).
    int32_t m_cWritten = 0;
};

template <class TInterpolator>
float CDelayLine::Step(TInterpolator& interpolator, float fInput, float fDelaySamples)
{
    const int iWrite = static_cast<int>(m_fWritePosition);
    m_pSamples[iWrite] = Storable(fInput);
    NoteWrites(1);
    float fRead = m_fWritePosition - fDelaySamples;
    if (!(fRead >= 0.0f && fRead < m_fLength))
        fRead = WrapReadPosition(fRead, m_fLength);
    float fOutput = 0.0f;
    if (!std::isnan(fRead) &&
        (m_cWritten >= m_cLength ||
         MakeReadable(m_pSamples, m_cLength, iWrite, m_cWritten, static_cast<int>(fRead))))
        fOutput = interpolator.ReadWrapped(fRead);
    m_fWritePosition += 1.0f;
    if (m_fWritePosition >= m_fLength)
        m_fWritePosition -= m_fLength;
    return fOutput;
}

// Usually all four samples are among the written ones; otherwise those that
// are older than the m_cWritten newest become silence in memory, and a read
// that takes silence alone is silence without touching the line (so a line's
// memory is never read before it is written).
inline bool CDelayLine::MakeReadable(float* pSamples, int cLength, int iNewest, int cWritten, int i)
{
    int k = i - 1 < 0 ? i - 1 + cLength : i - 1;
    const int iOldestAge = Age(iNewest, k, cLength);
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

// fmod is exact, so this never loses precision that the position still has.
inline float CDelayLine::WrapReadPosition(float fPosition, float fLength)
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
