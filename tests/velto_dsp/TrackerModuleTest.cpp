/*
 * Feeds a sine, silence or noise from the host input into a pitch-guess module and records its
 * note output on probe 0. TrackerRig builds that graph in its constructor: it adds the module,
 * connects the inlet to it and watches it, and only then starts the stream. The tests check four
 * things: the note moves only where a 256-sample hop completes, silence, gated input or periodless
 * noise leave the last note standing, and reset and tracking events restart the hop count and
 * empty the history.
 */
#include "VeltoRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const int kGuessKey = 10065;

// Returns sample i of a tone at fHz, using 2π as the constant; for example, at 440 Hz and i = 25
// the phase is about 1.567 rad, so the sample is close to 0.5.
float Sine(double fHz, int i, double fRate = 44100.0, float fAmplitude = 0.5f)
{
    return fAmplitude * static_cast<float>(std::sin(6.283185307179586 * fHz * i / fRate));
}

// Host input → pitch tracker → probe 0.
struct TrackerRig : VeltoRig
{
    explicit TrackerRig(float fRate = 44100.0f) : VeltoRig(1, fRate)
    {
        pGuess = Add<CModule_PitchGuess>(vm_pitchGuess, ct_pre, kGuessKey);
        // Connects the inlet's output 0 to the tracker's input 0.
        Stream().Connect(ct_pre, kInletKey, 0, ct_pre, kGuessKey, 0);
        Watch(0, kGuessKey);
        Stream().Start();
    }
    CModule_PitchGuess* pGuess = nullptr;
};
} // namespace

TEST(PitchGuessModule, A440TracksAsNote69FromTheSampleThatCompletesAHop)
{
    for (float fRate : {44100.0f, 48000.0f})
    {
        TrackerRig rig(fRate);
        ASSERT_NE(rig.pGuess, nullptr);
        // The 300-sample host blocks do not divide the 256-sample hop, so hop ends fall inside
        // blocks.
        rig.Play(4096, [&](int i) { return Sine(440.0, i, fRate); }, 300);
        const std::vector<float>& notes = rig.Heard(0);
        ASSERT_EQ(notes.size(), 4096u);
        // The note changes only on the last sample of a hop.
        for (size_t i = 1; i < notes.size(); ++i)
        {
            if (notes[i] != notes[i - 1])
            {
                // The first hop ends on sample 255, the 256th sample, and the next on 511.
                EXPECT_EQ(i % 256, 255u) << i;
            }
        }
        // The output stays 0 until the first hop completes.
        EXPECT_EQ(notes[0], 0.0f);
        EXPECT_NEAR(notes.back(), 69.0f, 0.02f) << fRate;
    }
}

TEST(PitchGuessModule, SilenceAndGatedInputKeepTheNote)
{
    TrackerRig rig;
    rig.Play(2048, [](int) { return 0.0f; });
    for (float f : rig.Heard(0))
        ASSERT_EQ(f, 0.0f);

    rig.Play(4096, [](int i) { return Sine(220.0, i); });
    const float fNote = rig.Heard(0).back();
    // 220 Hz is an octave below 440 Hz, so the note is 12 below 69.
    EXPECT_NEAR(fNote, 57.0f, 0.02f);
    // A 1 kHz tone within ±0.01 (its peaks exactly at the gate) is ignored.
    rig.Play(4096, [](int i) { return i % 4 == 0 ? 0.01f : (i % 4 == 2 ? -0.01f : 0.0f); });
    rig.Play(4096, [](int) { return 0.0f; });
    // Ten further hops of silence still leave the 220 Hz note.
    EXPECT_EQ(rig.Heard(0).back(), fNote);
}

TEST(PitchGuessModule, NoPeriodKeepsTheNote)
{
    TrackerRig rig;
    rig.Play(4096, [](int i) { return Sine(440.0, i); });
    unsigned seed = 12345;
    const auto noise = [&seed](int) {
        // A linear congruential step; bits 8 to 23 of the state are mapped onto [-0.5, 0.5).
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f - 0.5f;
    };
    // Once the window holds only noise, no analysis finds a period.
    rig.Play(1024, noise);
    const float fNote = rig.Heard(0).back();
    rig.Play(4096, noise);
    // Checking starts after the first noise block, whose hops may still see part of the tone.
    for (size_t i = 4096 + 1024; i < rig.Heard(0).size(); ++i)
        ASSERT_EQ(rig.Heard(0)[i], fNote) << i;
}

TEST(PitchGuessModule, ResetRestartsTheHopAndTrackingResetsTheHistory)
{
    TrackerRig rig;
    // 4196 samples make 16 full hops of 256 with 100 samples left over.
    rig.Play(4096 + 100, [](int i) { return Sine(440.0, i); });
    EXPECT_EQ(rig.pGuess->GetCollected(), 100);
    const float fNote = rig.Heard(0).back();

    // Both events are posted at delta 0; tracking value 19 sets the history's size.
    rig.Post({MakeEvent(0, ct_pre, kGuessKey, et_reset), MakeEvent(0, ct_pre, kGuessKey, ve_setTracking, 0.0f, 19)});
    rig.Play(10, [](int) { return 0.0f; });
    // The count restarts from zero, so 10 silent samples give 10 collected.
    EXPECT_EQ(rig.pGuess->GetCollected(), 10);
    EXPECT_EQ(rig.Heard(0).back(), fNote);
    EXPECT_EQ(rig.pGuess->GetDetector().GetHistory().GetSize(), 19);
    EXPECT_EQ(rig.pGuess->GetDetector().GetHistory().GetCount(), 0);
    EXPECT_EQ(rig.pGuess->GetDetector().GetHistory().GetEntry(0), 0.0f);
    // The window stayed: one more hop of the tone is enough for a note.
    rig.Play(256, [](int i) { return Sine(440.0, i + 4096); });
    EXPECT_NEAR(rig.Heard(0).back(), 69.0f, 0.05f);
    // The module refuses a setValue event.
    EXPECT_FALSE(rig.pGuess->HandleEvent(MakeEvent(0, ct_pre, kGuessKey, et_setValue)));
}
