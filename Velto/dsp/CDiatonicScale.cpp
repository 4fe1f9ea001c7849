/*
 * Builds a twelve-entry table that maps each pitch class to a semitone offset, note name and
 * frequency ratio for the chosen key, scale and diatonic interval. Each setter stores its value
 * and recomputes. Key and scale changes first rebuild the eight pitch classes of the scale and
 * then call Rebuild, while an interval change needs only Rebuild. Rebuild fills the seven scale
 * notes first, then gives every other pitch class an offset taken from a neighbour.
 */
#include "Velto/dsp/CDiatonicScale.h"

namespace
{
const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const char* const kNoName = "N/A";

struct ScaleRow
{
    const char* szName;
    int rgSteps[7];
};

const ScaleRow kScales[CDiatonicScale::kScaleCount] = {
    {"Major", {2, 2, 1, 2, 2, 2, 1}},      {"Dorian", {2, 1, 2, 2, 2, 1, 2}},
    {"Phrygian", {1, 2, 2, 2, 1, 2, 2}},   {"Lydian", {2, 2, 2, 1, 2, 2, 1}},
    {"Mixolydian", {2, 2, 1, 2, 2, 1, 2}}, {"Aeolian", {2, 1, 2, 2, 1, 2, 2}},
    {"Locrian", {1, 2, 2, 1, 2, 2, 2}},    {"Harmonic Minor", {2, 1, 2, 2, 1, 3, 1}},
};

const float kSemitoneRatios[13] = {1.0f,       1.0594631f, 1.1224620f, 1.1892071f, 1.2599211f,
                                   1.3348398f, 1.4142135f, 1.4983071f, 1.5874010f, 1.6817929f,
                                   1.7817974f, 1.8877486f, 2.0f};

// Keeps the result in 0 .. nModulus - 1 for negative n too, since % truncates toward zero:
// Wrap(-1, 12) is 11.
int Wrap(int n, int nModulus)
{
    const int r = n % nModulus;
    return r < 0 ? r + nModulus : r;
}
} // namespace

CDiatonicScale::CDiatonicScale() : m_iKey(0), m_iScale(0), m_bDown(false), m_cSteps(0)
{
    ComputePitchClasses();
    Rebuild();
}

void CDiatonicScale::SetKey(int iKey)
{
    m_iKey = Wrap(iKey, 12);
    ComputePitchClasses();
    Rebuild();
}

void CDiatonicScale::SetScale(int iScale)
{
    if (iScale < 0 || iScale >= kScaleCount)
        return;
    m_iScale = iScale;
    ComputePitchClasses();
    Rebuild();
}

void CDiatonicScale::SetInterval(int cSteps, bool bDown)
{
    if (cSteps < 0 || cSteps > 7)
        return;
    m_cSteps = cSteps;
    m_bDown = bDown;
    Rebuild();
}

const CDiatonicScale::Entry& CDiatonicScale::GetEntry(int iPitchClass) const
{
    return m_rgEntries[Wrap(iPitchClass, 12)];
}

const char* CDiatonicScale::GetScaleName(int iScale)
{
    if (iScale < 0 || iScale >= kScaleCount)
        return nullptr;
    return kScales[iScale].szName;
}

float CDiatonicScale::RatioOfOffset(int nOffset)
{
    return nOffset < 0 ? 1.0f / kSemitoneRatios[-nOffset] : kSemitoneRatios[nOffset];
}

// The steps of each row sum to 12, so the eighth entry repeats the key's pitch class.
void CDiatonicScale::ComputePitchClasses()
{
    int a = m_iKey;
    for (int i = 0; i < 8; ++i)
    {
        m_rgPitchClasses[i] = a;
        if (i <= 6)
            a = (a + kScales[m_iScale].rgSteps[i]) % 12;
    }
}

void CDiatonicScale::Rebuild()
{
    for (Entry& entry : m_rgEntries)
        entry = {kNoName, kUnfilled, 0.0f};

    // Notes of the scale move by the interval within the scale.
    bool rgUsed[25] = {}; // offsets -12..12 of the in-scale entries
    for (int j = 0; j < 7; ++j)
    {
        const int iFrom = m_rgPitchClasses[j];
        // In C major two steps up, degree 0 (C) targets degree 2 (E), offset 4; two steps down it
        // targets degree 5 (A), whose wrapped offset 9 less 12 gives -3.
        const int iTargetDegree = Wrap(m_bDown ? j - m_cSteps : j + m_cSteps, 7);
        const int iTo = m_rgPitchClasses[iTargetDegree];
        int nOffset = Wrap(iTo - iFrom, 12);
        if (m_bDown && m_cSteps != 0)
            nOffset -= 12;
        // Seven steps reach the same degree, whose wrapped offset is 0, so the octave is set to
        // plus or minus 12 here.
        if (m_cSteps == 7)
            nOffset = m_bDown ? -12 : 12;
        m_rgEntries[iFrom] = {kNoteNames[iTo], nOffset, RatioOfOffset(nOffset)};
        rgUsed[nOffset + 12] = true;
    }

    // A note outside the scale goes where its lower or its upper neighbour
    // goes (the nearest entry already filled, in either pass); a candidate
    // offset that the scale notes use is preferred, else the one in the
    // interval's direction.
    const auto isFilled = [this](int p) { return m_rgEntries[Wrap(p, 12)].nOffset != kUnfilled; };
    for (int p = 0; p < 12; ++p)
    {
        if (isFilled(p))
            continue;
        int nBelow = 1;
        // These searches end because the seven scale notes are filled before this pass.
        while (!isFilled(p - nBelow))
            ++nBelow;
        int nAbove = 1;
        while (!isFilled(p + nAbove))
            ++nAbove;
        // Each candidate sends p to the note its neighbour reaches. In C major two steps up, C#
        // gets 4 - 1 = 3 from C and 3 + 1 = 4 from D; E already uses offset 3, so C# moves to E.
        const int nLow = m_rgEntries[Wrap(p - nBelow, 12)].nOffset - nBelow;
        const int nHigh = m_rgEntries[Wrap(p + nAbove, 12)].nOffset + nAbove;
        const auto isUsed = [&rgUsed](int n) { return n >= -12 && n <= 12 && rgUsed[n + 12]; };
        int nOffset;
        if (isUsed(nLow))
            nOffset = nLow;
        else if (isUsed(nHigh))
            nOffset = nHigh;
        else
            nOffset = m_bDown ? nHigh : nLow;
        m_rgEntries[p] = {kNoteNames[Wrap(p + nOffset, 12)], nOffset, RatioOfOffset(nOffset)};
    }
}
