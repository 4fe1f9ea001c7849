/*
 * Checks three pieces of the pitch code in isolation: the diatonic scale's per-pitch-class table
 * of target note, semitone offset and ratio, the circular table's nearest-entry lookup with
 * wrap-around, and the glide value's accelerated approach to a target. Each test builds its own
 * object and drives it only through setters and reads.
 */
#include "Velto/dsp/CCircularTable.h"
#include "Velto/dsp/CDiatonicScale.h"
#include "Velto/dsp/CGlideValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
// One pitch class's expected result: the name of the note it moves to and the move in semitones.
struct Expected
{
    const char* szName;
    int nOffset;
};

// Checks all twelve entries; the ratio must equal 2^(offset/12), so an offset of 4 gives about
// 1.26 and -12 gives 0.5.
void ExpectEntries(const CDiatonicScale& scale, const Expected (&expected)[12], const char* szWhat)
{
    for (int p = 0; p < 12; ++p)
    {
        const CDiatonicScale::Entry& entry = scale.GetEntry(p);
        EXPECT_STREQ(entry.szName, expected[p].szName) << szWhat << " pitch class " << p;
        EXPECT_EQ(entry.nOffset, expected[p].nOffset) << szWhat << " pitch class " << p;
        EXPECT_FLOAT_EQ(entry.fRatio, static_cast<float>(std::pow(2.0, expected[p].nOffset / 12.0)))
            << szWhat << " pitch class " << p;
    }
}
} // namespace

// A fresh scale gives these C major tables; SetInterval counts scale steps, so 2 is a third and 7
// an octave. A pitch class outside the scale moves with the one below it, e.g. C# at unison reads
// "C", -1.
TEST(DiatonicScale, WorkedExamplesInCMajor)
{
    CDiatonicScale scale;
    const Expected unison[12] = {{"C", 0},  {"C", -1}, {"D", 0}, {"D", -1}, {"E", 0},  {"F", 0},
                                 {"F", -1}, {"G", 0},  {"G", -1}, {"A", 0}, {"A", -1}, {"B", 0}};
    ExpectEntries(scale, unison, "unison");

    scale.SetInterval(2, false);
    const Expected thirdUp[12] = {{"E", 4},  {"E", 3}, {"F", 3}, {"G", 4}, {"G", 3}, {"A", 4},
                                  {"A", 3},  {"B", 4}, {"B", 3}, {"C", 3}, {"D", 4}, {"D", 3}};
    ExpectEntries(scale, thirdUp, "+Third");

    scale.SetInterval(2, true);
    const Expected thirdDown[12] = {{"A", -3}, {"A", -4}, {"B", -3}, {"B", -4}, {"C", -4}, {"D", -3},
                                    {"D", -4}, {"E", -3}, {"E", -4}, {"F", -4}, {"G", -3}, {"G", -4}};
    ExpectEntries(scale, thirdDown, "-Third");

    // An octave down moves scale notes by exactly -12, while out-of-scale classes reach the next
    // scale note up, so C# becomes D at -11.
    scale.SetInterval(7, true);
    const Expected octaveDown[12] = {{"C", -12}, {"D", -11}, {"D", -12}, {"E", -11}, {"E", -12}, {"F", -12},
                                     {"G", -11}, {"G", -12}, {"A", -11}, {"A", -12}, {"B", -11}, {"B", -12}};
    ExpectEntries(scale, octaveDown, "-Octave");
}

// Every key, scale and interval fills all twelve entries with an offset within
// an octave whose name is the note it reaches, and scale notes land in the scale.
TEST(DiatonicScale, EveryCombinationStaysWithinAnOctave)
{
    const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    CDiatonicScale scale;
    for (int key = 0; key < 12; ++key)
        for (int row = 0; row < CDiatonicScale::kScaleCount; ++row)
            for (int steps = 0; steps <= 7; ++steps)
                for (bool down : {false, true})
                {
                    scale.SetKey(key);
                    scale.SetScale(row);
                    scale.SetInterval(steps, down);
                    bool inScale[12] = {};
                    for (int j = 0; j < 7; ++j)
                        inScale[scale.GetPitchClass(j)] = true;
                    // Degree 7 wraps around to the tonic, so it must equal the key.
                    EXPECT_EQ(scale.GetPitchClass(7), key);
                    for (int p = 0; p < 12; ++p)
                    {
                        const CDiatonicScale::Entry& e = scale.GetEntry(p);
                        ASSERT_GE(e.nOffset, -12);
                        ASSERT_LE(e.nOffset, 12);
                        // The double modulo keeps negative offsets in 0..11: p 0 with offset -3
                        // gives -3 % 12 = -3, then +12 = 9, which is A.
                        const int target = ((p + e.nOffset) % 12 + 12) % 12;
                        EXPECT_STREQ(e.szName, names[target]);
                        if (inScale[p])
                        {
                            EXPECT_TRUE(inScale[target]) << key << " " << row << " " << steps << " " << p;
                        }
                    }
                }
}

TEST(DiatonicScale, KeysWrapAndUnknownScalesAreIgnored)
{
    CDiatonicScale scale;
    // Keys wrap modulo 12, and the second degree is read in the scale still set, here D's E.
    scale.SetKey(14); // D
    EXPECT_EQ(scale.GetKey(), 2);
    EXPECT_EQ(scale.GetPitchClass(1), 4);
    scale.SetKey(-1); // B
    EXPECT_EQ(scale.GetKey(), 11);
    scale.SetScale(7);
    EXPECT_STREQ(CDiatonicScale::GetScaleName(scale.GetScale()), "Harmonic Minor");
    // Indices 8 and -1 have no scale name, so both calls leave scale 7 in place.
    scale.SetScale(8);
    scale.SetScale(-1);
    EXPECT_EQ(scale.GetScale(), 7);
    EXPECT_EQ(CDiatonicScale::GetScaleName(8), nullptr);
}

TEST(CircularTable, ReadsTheNearestEntryWithWrap)
{
    CCircularTable table(12);
    for (int i = 0; i < 12; ++i)
        table.Set(i, static_cast<float>(i));
    // Index 12 is past the last entry and must not change what reads back.
    table.Set(12, 99.0f); // outside: ignored
    // Positions round to the nearest index, halves upward, then wrap by 12: 60.49 reads 0 and 60.5
    // reads 1, 71.6 rounds to 72 and reads 0, -1.0 reads 11, and 3e9 is a multiple of 12, so it
    // reads 0.
    const struct
    {
        float fPosition, fValue;
    } cases[] = {{60.0f, 0}, {60.49f, 0}, {60.5f, 1}, {61.2f, 1}, {71.6f, 0},
                 {5.5f, 6},  {-1.0f, 11}, {3e9f, 0},  {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const auto& c : cases)
        EXPECT_EQ(table.ReadNearest(c.fPosition), c.fValue) << c.fPosition;
    table.ReadNearest(64.2f);
    EXPECT_EQ(table.LastPosition(), 64.2f);
}

TEST(GlideValue, FirstTargetIsTakenAtOnceThenAccelerates)
{
    CGlideValue glide;
    glide.SetRate(0.01f);
    // Acceleration is the rate divided by the sample rate, which starts at 44100.
    EXPECT_FLOAT_EQ(glide.GetAcceleration(), 0.01f / 44100.0f);
    glide.SetTarget(1.0f);
    EXPECT_EQ(glide.Next(), 1.0f);

    // A step of 0.5 from rest takes about 2100 samples and ends exactly on target.
    glide.SetTarget(0.5f);
    int n = 0;
    while (glide.Next() != 0.5f && n < 10000)
        ++n;
    EXPECT_NEAR(n, 2100, 20);
    EXPECT_EQ(glide.GetVelocity(), 0.0f);
    EXPECT_EQ(glide.Next(), 0.5f);
}

TEST(GlideValue, ATargetBehindTheMotionSlowsThenTurns)
{
    CGlideValue glide;
    glide.SetRate(0.05f);
    glide.SetTarget(1.0f);
    glide.SetTarget(2.0f);
    float fValue = 0.0f;
    for (int i = 0; i < 500; ++i)
        fValue = glide.Next();
    ASSERT_GT(glide.GetVelocity(), 0.0f);

    glide.SetTarget(1.0f);
    float fPeak = fValue;
    int iTurn = -1;
    // Runs until the value is back at 1 or below, recording the first sample that fails to rise.
    for (int i = 0; i < 20000 && glide.GetValue() > 1.0f; ++i)
    {
        const float fNext = glide.Next();
        if (fNext > fPeak)
            fPeak = fNext;
        else if (iTurn < 0)
            iTurn = i;
    }
    EXPECT_GT(fPeak, fValue); // went on upward first
    EXPECT_GT(iTurn, 0);
    EXPECT_EQ(glide.GetValue(), 1.0f); // then came back and stopped on target
}

TEST(GlideValue, NotANumberTargetHoldsTheValue)
{
    CGlideValue glide;
    glide.SetRate(0.05f);
    glide.SetTarget(1.0f);
    // A target that is not a number leaves the value where it was, and a new sample rate rescales
    // the acceleration.
    glide.SetTarget(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(glide.Next(), 1.0f);
    glide.SetSampleRate(48000.0f);
    EXPECT_FLOAT_EQ(glide.GetAcceleration(), 0.05f / 48000.0f);
}
