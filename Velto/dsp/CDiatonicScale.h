#pragma once

// A key, a scale and a diatonic interval as a map from each pitch class to the
// semitone offset (and its ratio) that moves a note of that class to the
// interval's note in the scale; notes outside the scale follow a neighbour.
class CDiatonicScale
{
public:
    // Offset of an entry that no rule has filled.
    static const int kUnfilled = 48879;
    static const int kScaleCount = 8;

    struct Entry
    {
        const char* szName;
        int nOffset;
        float fRatio;
    };

    // Key C, "Major", unison.
    CDiatonicScale();

    // Key 0..11 (0 = C); other values are taken modulo 12.
    void SetKey(int iKey);
    // Row 0..7 of the scale table; any other row is ignored.
    void SetScale(int iScale);
    // cSteps 0..7 scale steps (7 = octave), downward when bDown.
    void SetInterval(int cSteps, bool bDown);

    const Entry& GetEntry(int iPitchClass) const;

    int GetKey() const { return m_iKey; }
    int GetScale() const { return m_iScale; }
    bool IsDown() const { return m_bDown; }
    int GetSteps() const { return m_cSteps; }
    int GetPitchClass(int iDegree) const { return m_rgPitchClasses[iDegree]; }

    static const char* GetScaleName(int iScale);
    // 2^(offset/12) for offsets -12..12.
    static float RatioOfOffset(int nOffset);

private:
    void ComputePitchClasses();
    void Rebuild();

    int m_iKey;
    int m_iScale;
    bool m_bDown;
    int m_cSteps;
    int m_rgPitchClasses[8];
    Entry m_rgEntries[12];
};
