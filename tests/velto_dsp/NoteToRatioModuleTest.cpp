#include "VeltoRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const int kRatioKey = 10066;
const int kNoteKey = 2;

// A constant note (et_setValue to key 2) → note-to-ratio → probe 0.
struct NoteRig : VeltoRig
{
    explicit NoteRig(float fNote) : VeltoRig(1, 44100.0f)
    {
        pRatio = Add<CModule_NoteToRatio>(vm_noteToRatio, ct_pre, kRatioKey);
        Add<CTestConstant>(tm_constant, ct_pre, kNoteKey);
        Stream().Connect(ct_pre, kNoteKey, 0, ct_pre, kRatioKey, 0);
        Watch(0, kRatioKey);
        SetNote(fNote);
        Stream().Start();
    }
    void SetNote(float fNote, int iDelta = 0) { Post({MakeEvent(iDelta, ct_pre, kNoteKey, et_setValue, fNote)}); }
    void Send(int iType, int iValue, float fValue = 0.0f)
    {
        Post({MakeEvent(0, ct_pre, kRatioKey, iType, fValue, iValue)});
    }
    void Idle(int n) { Play(n, [](int) { return 0.0f; }); }
    float Last() const { return Heard(0).back(); }

    CModule_NoteToRatio* pRatio = nullptr;
};

float Semitones(int n)
{
    return static_cast<float>(std::pow(2.0, n / 12.0));
}
} // namespace

TEST(NoteToRatioModule, StartsAtUnityAndGlidesToTheNotesRatio)
{
    NoteRig rig(61.0f); // C#: unison in C major takes it down to C
    ASSERT_NE(rig.pRatio, nullptr);
    rig.Idle(1);
    EXPECT_EQ(rig.Last(), 1.0f);
    EXPECT_FLOAT_EQ(rig.pRatio->GetGlide().GetTarget(), 1.0f / 1.0594631f);

    // Rate 0.05 at 44.1 kHz: a step of 0.056 from rest takes about 315 samples.
    rig.Idle(2000);
    const std::vector<float>& heard = rig.Heard(0);
    int iArrived = -1;
    for (size_t i = 1; i < heard.size(); ++i)
    {
        ASSERT_LE(heard[i], heard[i - 1]) << i; // falls without overshoot
        if (iArrived < 0 && heard[i] == 1.0f / 1.0594631f)
            iArrived = static_cast<int>(i);
    }
    EXPECT_NEAR(iArrived, 315, 10);
    EXPECT_NEAR(rig.Last(), 0.943874f, 1e-6f);
}

TEST(NoteToRatioModule, NotesRoundToTheNearestPitchClass)
{
    const struct
    {
        float fNote, fRatio;
    } cases[] = {{60.5f, 1.0f / 1.0594631f}, {60.49f, 1.0f}, {62.0f, 1.0f}, {70.0f, 1.0f / 1.0594631f}};
    for (const auto& c : cases)
    {
        NoteRig rig(c.fNote);
        rig.Idle(1);
        EXPECT_FLOAT_EQ(rig.pRatio->GetGlide().GetTarget(), c.fRatio) << c.fNote;
    }
}

TEST(NoteToRatioModule, NoteIsLookedAtOnlyEvery257thSample)
{
    NoteRig rig(60.0f);
    rig.SetNote(64.0f, 1); // E, from the second sample on
    rig.Send(ve_setInterval, 9); // "+Third": C → E (+4), E → G (+3)
    rig.Idle(1);
    EXPECT_FLOAT_EQ(rig.pRatio->GetGlide().GetTarget(), Semitones(4));
    rig.Idle(256);
    EXPECT_FLOAT_EQ(rig.pRatio->GetGlide().GetTarget(), Semitones(4)); // still C's
    rig.Idle(1);
    EXPECT_FLOAT_EQ(rig.pRatio->GetGlide().GetTarget(), Semitones(3)); // the 258th sample reads E
}

TEST(NoteToRatioModule, KeyScaleAndIntervalRetargetAtOnce)
{
    NoteRig rig(62.0f); // D
    rig.Idle(300);
    const struct
    {
        int iType, iValue;
        float fTarget;
    } steps[] = {
        {ve_setInterval, 9, Semitones(3)},           // "+Third" in C major: D → F
        {ve_setKey, 2, Semitones(4)},                // D major: D → F#
        {ve_setScale, 5, Semitones(3)},              // D minor: D → F
        {ve_setInterval, 0, 1.0f / 2.0f},            // "-Octave"
        {ve_setInterval, 7, 1.0f},                   // "Unison"
        {ve_setInterval, 14, 2.0f},                  // "+Octave"
        {ve_setInterval, 15, 2.0f},                  // out of range: unchanged
        {ve_setInterval, 5, 1.0f / Semitones(4)},    // "-Third" in D minor: D → B flat
        {ve_setInterval, 6, 1.0f / Semitones(2)},    // "-Second": D → C
    };
    for (const auto& s : steps)
    {
        rig.Send(s.iType, s.iValue);
        rig.Idle(1); // within the countdown: only the refresh can move the target
        EXPECT_FLOAT_EQ(rig.pRatio->GetGlide().GetTarget(), s.fTarget) << s.iType << " " << s.iValue;
    }
}

TEST(NoteToRatioModule, TrackingSetsGlideRateAndClearsHistory)
{
    NoteRig rig(60.0f);
    rig.Idle(10);
    rig.Send(ve_setTracking, 7, 0.01f);
    rig.Idle(1);
    EXPECT_EQ(rig.pRatio->GetGlide().GetRate(), 0.01f);
    EXPECT_EQ(rig.pRatio->GetHistory().GetSize(), 7);
    EXPECT_EQ(rig.pRatio->GetHistory().GetCount(), 0);

    // Rate 0.01: the octave step from 1 to 2 takes about sqrt(2 / 2.27e-7) samples.
    rig.Send(ve_setInterval, 14);
    rig.Idle(3000);
    const std::vector<float>& heard = rig.Heard(0);
    int iArrived = -1;
    for (size_t i = 11; i < heard.size() && iArrived < 0; ++i)
        if (heard[i] == 2.0f)
            iArrived = static_cast<int>(i) - 11;
    EXPECT_NEAR(iArrived, 2968, 20);
    EXPECT_FALSE(rig.pRatio->HandleEvent(MakeEvent(0, ct_pre, kRatioKey, et_setValue)));
}

// Between looks a glide that has arrived holds its value, and the module
// fills such stretches at once. The looks keep their times however the engine
// cuts the samples into blocks: the note changes on sample 1000, a held ratio
// stays exact until the look on sample 1028 (4 * 257) and moves on the sample
// after it (a glide from rest takes its first step at zero speed).
TEST(NoteToRatioModule, HeldRatioKeepsTheLookTimesInEveryBlockSize)
{
    const int cSamples = 3000;
    std::vector<float> vFirst;
    for (int cBlock : {1, 7, 256, 300})
    {
        NoteRig rig(60.0f);
        // The note comes from the host input here.
        rig.Stream().Connect(ct_pre, kInletKey, 0, ct_pre, kRatioKey, 0);
        rig.Send(ve_setTracking, 3, 0.5f); // fast enough to arrive between looks
        rig.Send(ve_setInterval, 9);       // "+Third": C → E (+4), E → G (+3)
        rig.Play(cSamples, [](int i) { return i < 1000 ? 60.0f : 64.0f; }, cBlock);
        const std::vector<float>& heard = rig.Heard(0);
        ASSERT_EQ(heard.size(), static_cast<size_t>(cSamples));
        for (int i = 700; i <= 1028; ++i)
            ASSERT_EQ(heard[i], Semitones(4)) << "sample " << i << " in blocks of " << cBlock;
        EXPECT_LT(heard[1029], heard[1028]) << "blocks of " << cBlock;
        EXPECT_FLOAT_EQ(heard.back(), Semitones(3)) << "blocks of " << cBlock;
        if (vFirst.empty())
            vFirst = heard;
        else
            for (int i = 0; i < cSamples; ++i)
                ASSERT_EQ(heard[i], vFirst[i]) << "sample " << i << " in blocks of " << cBlock;
    }
}
