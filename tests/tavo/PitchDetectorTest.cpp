#include "tavo/pitch/CPitchDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
const double kTwoPi = 6.283185307179586;

std::vector<float> Sine(double fHz, double fRate, int n, float fAmplitude = 0.5f)
{
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = fAmplitude * static_cast<float>(std::sin(kTwoPi * fHz * i / fRate));
    return v;
}

// A tone with a few harmonics and some noise, like a voice or an instrument.
std::vector<float> Tone(double fHz, double fRate, int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
    {
        const double t = kTwoPi * fHz * i / fRate;
        v[i] = static_cast<float>(0.4 * std::sin(t) + 0.2 * std::sin(2 * t + 0.3) + 0.1 * std::sin(3 * t + 1.1)) +
               noise(random);
    }
    return v;
}

// Feeds the signal in hops of 256 and returns the frequency of the last
// analysis that gave one (0 when none did).
float Track(CPitchDetector& detector, const std::vector<float>& signal)
{
    float fLast = 0.0f;
    for (size_t i = 0; i + 256 <= signal.size(); i += 256)
    {
        const PitchEstimateList list = detector.Analyse(256, signal.data() + i);
        if (list.cEntries > 0)
            fLast = list.rgEntries[0].fHz;
    }
    return fLast;
}

float ToNote(float fHz)
{
    return 12.0f * static_cast<float>(std::log(static_cast<double>(fHz / 440.0f)) / 0.6931472f) + 69.0f;
}

// The estimator as plainly stated: one lag at a time, four partial sums.
float ReferenceEstimate(const float* x, int nWindow, float fRate)
{
    const int nHalf = nWindow / 2;
    float fBest = 1e8f, fPeriod = 1.0f, fRunning = 0.0f, d1 = 0, d2 = 0, u1 = 0, u2 = 0;
    for (int lag = 1; lag < nHalf; ++lag)
    {
        float p[4] = {0, 0, 0, 0};
        for (int j = 0; j < nHalf; ++j)
        {
            const float diff = x[j] - x[j + lag];
            p[j % 4] += diff * diff;
        }
        const float d = ((p[0] + p[1]) + p[2]) + p[3];
        fRunning += d;
        const float u = d / ((1.0f / lag) * fRunning);
        if (lag > 2 && u1 <= u2 && u1 <= u)
        {
            const float m = (u1 == u2 && u1 == u)
                                ? u1
                                : (6 * u1 - u2 + 3 * u - 4 * (u1 - u) * (u1 - u) / (u2 + u - 2 * u1)) / 8;
            if (fBest > m)
            {
                const float off = (d1 == d2 && d1 == d) ? 0.0f : (d2 - d) / (2 * (d2 + d - 2 * d1));
                fPeriod = (lag - 1) + off;
                if (m < 0.125f)
                    return fRate / fPeriod;
                fBest = m;
            }
        }
        d2 = d1;
        d1 = d;
        u2 = u1;
        u1 = u;
    }
    return (fPeriod > 1.0f && fBest < 0.4f) ? fRate / fPeriod : 0.0f;
}
} // namespace

TEST(PitchDetector, SinesTrackAtTheirFrequencyAndRate)
{
    struct Case
    {
        double fHz;
        float fRate;
    };
    for (const Case c : {Case{110, 44100}, Case{220, 44100}, Case{440, 44100}, Case{880, 44100},
                         Case{1500, 44100}, Case{440, 48000}, Case{440, 96000}})
    {
        CPitchDetector detector(44100.0f, 1024, 1024, 14);
        detector.SetSampleRate(c.fRate);
        const float fHz = Track(detector, Sine(c.fHz, c.fRate, 4096));
        EXPECT_NEAR(fHz, c.fHz, c.fHz * 0.002) << c.fHz << " Hz at " << c.fRate;
    }
}

TEST(PitchDetector, A440TracksAsNote69)
{
    CPitchDetector detector(44100.0f, 1024, 1024, 14);
    EXPECT_NEAR(ToNote(Track(detector, Sine(440, 44100, 4096))), 69.0f, 0.02f);
    CPitchDetector toneDetector(44100.0f, 1024, 1024, 14);
    EXPECT_NEAR(ToNote(Track(toneDetector, Tone(440, 44100, 4096, 1))), 69.0f, 0.05f);
}

TEST(PitchDetector, MatchesThePlainEstimatorExactly)
{
    // Window sizes whose half is not a multiple of the lag block or of four
    // exercise the remainder paths; tones end early at a clear minimum, noise
    // and buried tones run through every lag and the blocks passed over.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int nWindow : {1024, 1000, 1022, 64})
        for (unsigned seed = 1; seed <= 6; ++seed)
        {
            CPitchDetector detector(44100.0f, nWindow, nWindow, 14);
            std::vector<float> signal = Tone(130.0 * seed + 7.0, 44100, nWindow, seed);
            if (seed > 3)
                for (float& s : signal)
                    s = (seed == 6 ? 0.0f : 0.2f * s) + noise(random);
            detector.PushSamples(nWindow, signal.data());
            EXPECT_EQ(detector.EstimateFrequency(), ReferenceEstimate(signal.data(), nWindow, 44100.0f))
                << "window " << nWindow << " seed " << seed;
        }
}

// Windows that follow one another by a steady push start from sums kept from
// the window before; every estimate must still equal the plain one of the
// window as it stands, whatever came before: pushes of other sizes, hops the
// gate passed over, and windows that ended early at a clear minimum (so kept
// fewer lags) next to windows of noise that ran through every lag.
TEST(PitchDetector, SteadyPushesMatchThePlainEstimatorExactly)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    const std::vector<float> tone = Tone(196.0, 44100, 40000, 3);
    const std::vector<float> high = Tone(700.0, 44100, 40000, 4);
    std::vector<float> mixed(40000);
    for (size_t i = 0; i < mixed.size(); ++i)
    {
        // Tone, noise and a quiet stretch within the gate, in turn.
        switch ((i / 1536) % 4)
        {
        case 0: mixed[i] = tone[i]; break;
        case 1: mixed[i] = noise(random); break;
        case 2: mixed[i] = 0.005f * tone[i]; break;
        default: mixed[i] = high[i]; break;
        }
    }
    const struct
    {
        int nWindow;
        std::vector<int> vPushes; // repeated until the signal runs out
    } cases[] = {
        {1024, {256}},
        {1024, {256, 256, 256, 128, 256, 256, 300, 256, 256, 1024, 256, 256, 508, 508, 256}},
        {1000, {256, 256, 252, 252, 256}},
        {1022, {256}},
        {1025, {256}},
        {64, {16, 16, 20, 16}},
    };
    for (const auto& c : cases)
    {
        CPitchDetector detector(44100.0f, c.nWindow, c.nWindow, 14);
        size_t iPosition = 0;
        for (int iStep = 0;; ++iStep)
        {
            const int n = c.vPushes[iStep % c.vPushes.size()];
            if (iPosition + n > mixed.size())
                break;
            // Analyse gates quiet hops, which then move the window unanalysed.
            bool bQuiet = true;
            for (int i = 0; i < n; ++i)
                bQuiet = bQuiet && std::fabs(mixed[iPosition + i]) <= 0.01f;
            const PitchEstimateList list = detector.Analyse(n, mixed.data() + iPosition);
            iPosition += n;
            const float fPlain = bQuiet ? 0.0f : ReferenceEstimate(detector.GetWindow(), c.nWindow, 44100.0f);
            ASSERT_EQ(list.cEntries, fPlain > 0.0f ? 1 : 0) << "window " << c.nWindow << " at " << iPosition;
            if (list.cEntries == 1)
            {
                ASSERT_EQ(list.rgEntries[0].fHz, fPlain) << "window " << c.nWindow << " at " << iPosition;
            }
        }
    }
}

TEST(PitchDetector, QuietHopsAreGatedButStillEnterTheWindow)
{
    CPitchDetector detector(44100.0f, 1024, 1024, 14);
    const std::vector<float> tone = Sine(440, 44100, 1024);
    detector.PushSamples(1024, tone.data());

    std::vector<float> quiet(256, 0.005f);
    quiet[0] = 0.01f; // the gate's edges count as quiet
    quiet[1] = -0.01f;
    EXPECT_EQ(detector.Analyse(256, quiet.data()).cEntries, 0);
    EXPECT_EQ(detector.GetWindow()[1024 - 256], 0.01f);
    EXPECT_EQ(detector.GetWindow()[1023], 0.005f);
    EXPECT_EQ(detector.GetHistory().GetEntry(0), 0.0f); // no estimate reached the history

    // One sample beyond the gate makes the hop count.
    std::vector<float> loud = Sine(440, 44100, 256);
    for (float& s : loud)
        s *= 0.02f;
    loud[100] = 0.0101f;
    detector.PushSamples(1024, Sine(440, 44100, 1024).data());
    const PitchEstimateList list = detector.Analyse(256, loud.data());
    ASSERT_EQ(list.cEntries, 1);
    EXPECT_EQ(list.rgEntries[0].iOffset, 0);
}

TEST(PitchDetector, SilenceAndNoiseGiveNoEstimate)
{
    CPitchDetector detector(44100.0f, 1024, 1024, 14);
    EXPECT_EQ(Track(detector, std::vector<float>(4096, 0.0f)), 0.0f);

    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> white(4096);
    for (float& s : white)
        s = noise(random);
    EXPECT_EQ(Track(detector, white), 0.0f);
    // A constant offset above the gate has no period either.
    EXPECT_EQ(Track(detector, std::vector<float>(4096, 0.5f)), 0.0f);
}

TEST(PitchDetector, HistoryReturnsTheNewestEstimateAndResets)
{
    CPitchDetector detector(44100.0f, 1024, 1024, 14);
    EXPECT_EQ(detector.GetHistory().GetSize(), 14);
    EXPECT_EQ(detector.FilterEstimate(440.0f), 440.0f);
    EXPECT_EQ(detector.FilterEstimate(220.0f), 220.0f);
    EXPECT_EQ(detector.FilterEstimate(0.0f), 0.0f);
    EXPECT_EQ(detector.FilterEstimate(330.0f), 330.0f);
    EXPECT_EQ(detector.GetHistory().GetEntry(0), 330.0f);
    EXPECT_EQ(detector.GetHistory().GetCount(), 0);

    detector.Reset(19);
    EXPECT_EQ(detector.GetHistory().GetSize(), 19);
    EXPECT_EQ(detector.GetHistory().GetCount(), 0);
    for (int i = 0; i < CPitchDetector::kHistoryCapacity; ++i)
        ASSERT_EQ(detector.GetHistory().GetEntry(i), 0.0f);
    EXPECT_EQ(detector.FilterEstimate(261.6f), 261.6f);
}

TEST(PitchDetector, PushKeepsTheNewestWindowOldestFirst)
{
    CPitchDetector detector(44100.0f, 8, 8, 14);
    const float first[5] = {1, 2, 3, 4, 5};
    detector.PushSamples(5, first);
    const float second[4] = {6, 7, 8, 9};
    detector.PushSamples(4, second);
    const float expected[8] = {2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(detector.GetWindow()[i], expected[i]);

    // More samples than the window holds: only the newest remain.
    float many[11];
    for (int i = 0; i < 11; ++i)
        many[i] = 100.0f + i;
    detector.PushSamples(11, many);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(detector.GetWindow()[i], 103.0f + i);
}

TEST(PitchDetector, RejectsEmptyWindow)
{
    EXPECT_THROW(CPitchDetector(44100.0f, 0, 256, 14), std::invalid_argument);
}
