#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <sys/resource.h>

#include "SignalSources.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_Delay.h"

static float Ramp(long n)
{
    return static_cast<float>(n + 1);
}

// A delay fed by a ramp, by block or inside a feedback loop; the maximum is
// sent first and the line made when the rate arrives, as the product does.
class DelayTest : public ::testing::TestWithParam<bool>
{
protected:
    CModule_Delay* Build(int iMaxMs, float fRate, bool bFeedback,
                         std::function<float(long)> fnInput = Ramp)
    {
        CModule_Delay* pDelay = m_Rig.Build<CModule_Delay>(mt_delay, bFeedback, fnInput);
        if (pDelay == nullptr)
            return nullptr;
        SetMaximum(iMaxMs);
        m_Rig.Stream().SetSampleRate(fRate);
        return pDelay;
    }
    void SetMaximum(int iMaxMs, int iKind = CModule_Delay::mk_maxTime)
    {
        int32_t prgiMessage[2] = {iKind, iMaxMs};
        m_Rig.Stream().SendMessage(ct_post, ModuleRig::kiModule, prgiMessage);
    }
    // What the delay writes for an input sample: the per-sample path adds
    // 1e-8 to every sample.
    static float Out(float fSample, bool bFeedback) { return bFeedback ? fSample + 1e-8f : fSample; }

    ModuleRig m_Rig{48000.0f};
};

TEST(DelayLine, LengthFollowsTheMaximumAndTheRate)
{
    struct Case
    {
        int iMaxMs;
        float fRate;
        int cExpected;
    };
    const Case prgCases[] = {
        {4100, 44100.0f, 180810},
        {4100, 48000.0f, 196800},
        {240, 44100.0f, 10584},
        // Less than one sample, no maximum, a negative one: no line.
        {1, 500.0f, 0},
        {0, 44100.0f, 0},
        {-20, 44100.0f, 0},
        // Far beyond what float positions hold exactly: the longest line.
        {INT32_MAX, 192000.0f, CModule_Delay::kcMaxLength},
    };
    for (const Case& c : prgCases)
    {
        // The stream starts at a rate of none of the cases, so that each case
        // is a rate change.
        ModuleRig rig(8000.0f);
        CModule_Delay* pDelay = rig.Build<CModule_Delay>(mt_delay, false, Ramp);
        ASSERT_NE(pDelay, nullptr);
        int32_t prgiMessage[2] = {CModule_Delay::mk_maxTime, c.iMaxMs};
        rig.Stream().SendMessage(ct_post, ModuleRig::kiModule, prgiMessage);
        EXPECT_EQ(pDelay->GetLength(), 0) << "the message alone makes no line";
        rig.Stream().SetSampleRate(c.fRate);
        EXPECT_EQ(pDelay->GetLength(), c.cExpected) << c.iMaxMs << " ms at " << c.fRate;
    }
}

TEST_F(DelayTest, SameLengthKeepsTheLineAnotherLengthStartsSilent)
{
    CModule_Delay* pDelay = Build(100, 1000.0f, false);
    ASSERT_NE(pDelay, nullptr);
    m_Rig.Send(et_setValue, 50.0f);
    m_Rig.Run(100);
    // A rate giving the same length keeps the line and its content.
    pDelay->SetSampleRate(1000.0f);
    EXPECT_EQ(m_Rig.Run(1)[0], 51.0f);
    // Another message of another kind changes nothing; a new maximum waits for
    // the next rate change.
    SetMaximum(300, 1);
    SetMaximum(200);
    EXPECT_EQ(pDelay->GetLength(), 100);
    // Each new line is silent for the 50 ms delay, then gives the ramp from
    // where the input has come to: at 2000 Hz, and at a rate beyond the one
    // the memory was mapped for, which maps more.
    struct NewLine
    {
        float fRate;
        int cLength;
        int cDelay;
        long iRampAfter;
    };
    for (const NewLine& line : {NewLine{2000.0f, 400, 100, 101}, NewLine{400000.0f, 80000, 20000, 202}})
    {
        m_Rig.Stream().SetSampleRate(line.fRate);
        ASSERT_EQ(pDelay->GetLength(), line.cLength) << line.fRate;
        const std::vector<float>& vOut = m_Rig.Run(line.cDelay + 1);
        for (int i = 0; i < line.cDelay; ++i)
            ASSERT_EQ(vOut[i], 0.0f) << line.fRate << " Hz, sample " << i;
        EXPECT_EQ(vOut[line.cDelay], Ramp(line.iRampAfter)) << line.fRate;
    }
}

static long ThreadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The memory of a line is mapped, and the pages its first writes take are
// touched, when its maximum arrives as the graph is built: the first block
// after the rate, and the first after a change to another common rate, take
// no page from the system (on some machines each costs tens of microseconds).
TEST(DelayLine, FirstBlockAfterARateTakesNoNewPage)
{
    // The first round warms the heap and the code; the second counts.
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        ModuleRig rig(8000.0f);
        CModule_Delay* pDelay = rig.Build<CModule_Delay>(mt_delay, false, Ramp);
        ASSERT_NE(pDelay, nullptr);
        int32_t prgiMessage[2] = {CModule_Delay::mk_maxTime, 4100};
        rig.Stream().SendMessage(ct_post, ModuleRig::kiModule, prgiMessage);
        // Longer than the block: the block's reads take only silence.
        rig.Send(et_setValue, 10.0f);
        // Only the engine's pages count: the host's buffers are there before
        // its first block, not made by it on a page that an allocator may
        // never have handed out before (AddressSanitizer's quarantine never
        // hands back the last round's).
        rig.Rig().SizeBuffers(256);
        for (float fRate : {48000.0f, 96000.0f, 32000.0f})
        {
            rig.Stream().SetSampleRate(fRate);
            const long cBefore = ThreadPageFaults();
            const std::vector<float>& vOut = rig.Run(256);
            const long cFaults = ThreadPageFaults() - cBefore;
            ASSERT_EQ(*std::max_element(vOut.begin(), vOut.end()), 0.0f) << fRate;
            if (iRound == 1)
            {
                EXPECT_EQ(cFaults, 0) << fRate;
            }
            // Further blocks write the line through to its end.
            rig.Run(static_cast<int>(fRate) * 4100 / 1000 + 256);
        }
    }
}

TEST_P(DelayTest, WithoutALineOutputsSilenceAndWritesNothing)
{
    const bool bFeedback = GetParam();
    CModule_Delay* pDelay = m_Rig.Build<CModule_Delay>(mt_delay, bFeedback, Ramp);
    ASSERT_NE(pDelay, nullptr);
    m_Rig.Send(et_setValue, 1.0f);
    for (float fOut : m_Rig.Run(300))
        ASSERT_EQ(fOut, 0.0f);
    // A maximum with no rate change still leaves no line.
    SetMaximum(10);
    for (float fOut : m_Rig.Run(300))
        ASSERT_EQ(fOut, 0.0f);
    m_Rig.Stream().SetSampleRate(1000.0f);
    ASSERT_EQ(pDelay->GetLength(), 10);
    const std::vector<float>& vOut = m_Rig.Run(2);
    EXPECT_EQ(vOut[0], Out(0.0f, bFeedback));
    EXPECT_EQ(vOut[1], Out(Ramp(600), bFeedback));
}

// The output is the input d samples earlier, exactly (cubic reads at whole
// positions), with the time from the module, from input 1, or both.
TEST_P(DelayTest, DelaysByTheTimeOfTheModulePlusInput1)
{
    const bool bFeedback = GetParam();
    struct Case
    {
        float fTime;
        float fInput1;
        SignalFlag flag;
        int cDelay;
    };
    const Case prgCases[] = {
        {0.0f, 0.0f, sf_static, 0},
        {10.0f, 0.0f, sf_static, 441},
        {4.0f, 6.0f, sf_static, 441},
        {4.0f, 6.0f, sf_dynamic, 441},
        {5.0f, 5.0f, sf_unflagged, 441},
    };
    for (const Case& c : prgCases)
    {
        ModuleRig rig(48000.0f);
        CModule_Delay* pDelay = rig.Build<CModule_Delay>(mt_delay, bFeedback, Ramp);
        ASSERT_NE(pDelay, nullptr);
        ASSERT_NE(rig.Feed(1, [c](long) { return c.fInput1; }, c.flag), nullptr);
        int32_t prgiMessage[2] = {CModule_Delay::mk_maxTime, 100};
        rig.Stream().SendMessage(ct_post, ModuleRig::kiModule, prgiMessage);
        rig.Stream().SetSampleRate(44100.0f);
        rig.Send(et_setValue, c.fTime);
        const std::vector<float> vOut = rig.RunBlocks(3, 400);
        for (int n = 0; n < 1200; ++n)
        {
            const float fExpected = n >= c.cDelay ? Ramp(n - c.cDelay) : 0.0f;
            ASSERT_EQ(vOut[n], Out(fExpected, bFeedback)) << "time " << c.fTime << " sample " << n;
        }
    }
}

// A sample that is not finite enters the line as 0, so no feedback loop can
// hold it; finite samples (large, subnormal) read back as before. Both the
// block and the per-sample writes, with reads far behind the writes and with
// none.
TEST_P(DelayTest, NonFiniteSamplesEnterTheLineAsZero)
{
    const bool bFeedback = GetParam();
    const float fInf = std::numeric_limits<float>::infinity();
    const float rgfPattern[] = {std::numeric_limits<float>::quiet_NaN(), fInf, -fInf, -0.0f, 1e30f, -1e30f,
                                std::numeric_limits<float>::denorm_min(), 0.0f};
    const auto fnInput = [&rgfPattern](long n) { return n % 9 == 8 ? Ramp(n) : rgfPattern[n % 9]; };
    for (int cDelay : {441, 0})
    {
        // The line is made when the rate changes.
        ModuleRig rig(48000.0f);
        ASSERT_NE(rig.Build<CModule_Delay>(mt_delay, bFeedback, fnInput), nullptr);
        int32_t prgiMessage[2] = {CModule_Delay::mk_maxTime, 100};
        rig.Stream().SendMessage(ct_post, ModuleRig::kiModule, prgiMessage);
        rig.Stream().SetSampleRate(44100.0f);
        rig.Send(et_setValue, cDelay == 0 ? 0.0f : 10.0f);
        const std::vector<float> vOut = rig.RunBlocks(3, 400);
        for (int n = cDelay; n < 1200; ++n)
        {
            const float fIn = fnInput(n - cDelay);
            const float fStored = std::isfinite(fIn) ? fIn : 0.0f;
            ASSERT_EQ(vOut[n], Out(fStored, bFeedback)) << "delay " << cDelay << " sample " << n;
        }
    }
}

TEST_P(DelayTest, DelayTimeChangesPerSampleFromInput1)
{
    const bool bFeedback = GetParam();
    ASSERT_NE(Build(100, 1000.0f, bFeedback), nullptr);
    // The time steps from 3 to 7 ms at sample 50.
    ASSERT_NE(m_Rig.Feed(1, [](long n) { return n < 50 ? 3.0f : 7.0f; }, sf_dynamic), nullptr);
    const std::vector<float>& vOut = m_Rig.Run(100);
    EXPECT_EQ(vOut[49], Out(Ramp(46), bFeedback));
    EXPECT_EQ(vOut[50], Out(Ramp(43), bFeedback));
}

// With a line of 1000 samples every delay is taken modulo 1000; a time that
// is not finite reads silence and never reaches an index.
TEST_P(DelayTest, DelayIsTakenModuloTheLineLength)
{
    const bool bFeedback = GetParam();
    const float fInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float fTime;
        int cDelay;
    };
    const Case prgCases[] = {
        {1005.0f, 5}, {3005.0f, 5}, {-5.0f, 995}, {-2995.0f, 5}, {1000.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), -1}, {fInf, -1}, {-fInf, -1},
    };
    for (const Case& c : prgCases)
    {
        ModuleRig rig(48000.0f);
        CModule_Delay* pDelay = rig.Build<CModule_Delay>(mt_delay, bFeedback, Ramp);
        ASSERT_NE(pDelay, nullptr);
        int32_t prgiMessage[2] = {CModule_Delay::mk_maxTime, 1000};
        rig.Stream().SendMessage(ct_post, ModuleRig::kiModule, prgiMessage);
        rig.Stream().SetSampleRate(1000.0f);
        ASSERT_EQ(pDelay->GetLength(), 1000);
        rig.Send(et_setValue, c.fTime);
        const std::vector<float> vOut = rig.RunBlocks(10, 250);
        for (int n = 1500; n < 2500; ++n)
        {
            const float fExpected = c.cDelay < 0 ? 0.0f : Ramp(n - c.cDelay);
            ASSERT_EQ(vOut[n], Out(fExpected, bFeedback))
                << "time " << c.fTime << " sample " << n;
        }
    }
}

TEST_P(DelayTest, HugeTimesStayInsideTheLine)
{
    const bool bFeedback = GetParam();
    ASSERT_NE(Build(1000, 1000.0f, bFeedback), nullptr);
    for (float fTime : {1e30f, -1e30f, 3.0e9f, -3.0e9f, 16777217.5f})
    {
        m_Rig.Send(et_setValue, fTime);
        for (float fOut : m_Rig.Run(300))
        {
            ASSERT_TRUE(std::isfinite(fOut)) << fTime;
            ASSERT_LE(fOut, Out(Ramp(300 * 5), bFeedback)) << fTime;
        }
    }
}

// A delay of 2.5 samples on a ramp: truncation reads 3 samples back, the
// linear and cubic reads give the midpoint. An unknown type keeps the current
// interpolator.
TEST_P(DelayTest, InterpolatorSwitchesAtTheNextSubBlock)
{
    const bool bFeedback = GetParam();
    ASSERT_NE(Build(100, 1000.0f, bFeedback), nullptr);
    m_Rig.Send(et_setValue, 2.5f);
    struct Case
    {
        int iType;
        float fBack;
    };
    const Case prgCases[] = {{2, 2.5f}, {0, 3.0f}, {7, 3.0f}, {1, 2.5f}, {-1, 2.5f}, {0, 3.0f}};
    m_Rig.Run(50);
    long n = 50;
    for (const Case& c : prgCases)
    {
        if (c.iType != 2)
            m_Rig.Send(et_setInterpolator, 0.0f, c.iType);
        const std::vector<float>& vOut = m_Rig.Run(50);
        for (int i = 0; i < 50; ++i, ++n)
            ASSERT_EQ(vOut[i], Out(Ramp(n) - c.fBack, bFeedback)) << "type " << c.iType << " " << i;
    }
}

TEST_P(DelayTest, ResetSilencesUntilTheDelayHasPassedAgain)
{
    const bool bFeedback = GetParam();
    ASSERT_NE(Build(100, 1000.0f, bFeedback), nullptr);
    m_Rig.Send(et_setValue, 20.0f);
    m_Rig.Run(100);
    m_Rig.Send(et_reset, 0.0f, 0, 30);
    const std::vector<float>& vOut = m_Rig.Run(100);
    EXPECT_EQ(vOut[29], Out(Ramp(109), bFeedback));
    for (int i = 30; i < 50; ++i)
        ASSERT_EQ(vOut[i], Out(0.0f, bFeedback)) << i;
    EXPECT_EQ(vOut[50], Out(Ramp(130), bFeedback));
}

// The delay computed plainly, one sample at a time: write, read d samples
// back with the cubic on neighbours taken modulo the length, move on. Delays
// here stay within one length of the write position.
class ReferenceDelay
{
public:
    explicit ReferenceDelay(int cLength) : m_vLine(cLength, 0.0f) {}
    float Step(float fInput, float fDelay)
    {
        const int cLength = static_cast<int>(m_vLine.size());
        m_vLine[m_iWrite] = fInput;
        float fRead = static_cast<float>(m_iWrite) - fDelay;
        if (fRead < 0.0f)
            fRead += static_cast<float>(cLength);
        const long i = static_cast<long>(fRead);
        const float t = fRead - static_cast<float>(i);
        auto y = [&](long k) { return m_vLine[((k % cLength) + cLength) % cLength]; };
        const float a = y(i - 1), b = y(i), c = y(i + 1), d = y(i + 2);
        const float g = (c - a) * 0.5f;
        const float h = (b - c) * 1.5f + (d - a) * 0.5f;
        m_iWrite = (m_iWrite + 1) % cLength;
        return b + t * (g + (a - b + g - h + h * t) * t);
    }
    // Every sample to 0, and the write position to the start when asked.
    void Clear(bool bRewind)
    {
        std::fill(m_vLine.begin(), m_vLine.end(), 0.0f);
        if (bRewind)
            m_iWrite = 0;
    }

private:
    std::vector<float> m_vLine;
    int m_iWrite = 0;
};

static float Wobble(long n)
{
    return std::sin(0.3f * static_cast<float>(n)) + 0.25f * std::cos(1.7f * static_cast<float>(n));
}

// A delay time for every sample, and how the time input flags it.
struct DelayCase
{
    std::string sName;
    std::function<float(long)> fnDelay;
    SignalFlag flag;
};

// Host blocks of uneven lengths; on a line of 64 the first three end exactly
// at the line's end.
const int krgcUnevenBlocks[] = {20, 22, 22, 19, 23, 5, 21, 40, 17, 2, 31, 16};
const int kcUnevenBlocks = 12;

// A delay on a line of 64 samples fed the wobble, in cPasses host blocks of
// the uneven lengths, reset at the samples listed: every sample must equal
// the plain computation.
static void CompareWithReference(bool bFeedback, const DelayCase& c, int cPasses, const std::vector<long>& vResets)
{
    // The line is made when the rate changes, after the maximum.
    ModuleRig rig(48000.0f);
    ASSERT_NE(rig.Build<CModule_Delay>(mt_delay, bFeedback, Wobble), nullptr);
    ASSERT_NE(rig.Feed(1, c.fnDelay, c.flag), nullptr);
    int32_t prgiMessage[2] = {CModule_Delay::mk_maxTime, 64};
    rig.Stream().SendMessage(ct_post, ModuleRig::kiModule, prgiMessage);
    rig.Stream().SetSampleRate(1000.0f);
    ReferenceDelay reference(64);
    long n = 0;
    for (int iPass = 0; iPass < cPasses; ++iPass)
    {
        const int cBlock = krgcUnevenBlocks[iPass % kcUnevenBlocks];
        for (long iReset : vResets)
            if (iReset >= n && iReset < n + cBlock)
                rig.Send(et_reset, 0.0f, 0, static_cast<int>(iReset - n));
        for (float fOut : rig.Run(cBlock))
        {
            if (std::find(vResets.begin(), vResets.end(), n) != vResets.end())
                reference.Clear(true);
            const float fExpected = reference.Step(Wobble(n), c.fnDelay(n));
            ASSERT_EQ(fOut, bFeedback ? fExpected + 1e-8f : fExpected) << "delay " << c.sName << " sample " << n;
            ++n;
        }
    }
}

// Host blocks of uneven lengths on a line of 64: a block is read whole before
// it is written only while no read touches the block's own writes. Constant
// delays every quarter sample from below 0 to the line's length, and
// changing ones, cross that edge on every side (near 0 and the block length,
// near the line's length less the block, around the line's end); every sample
// must equal the plain computation, whichever way its block went.
TEST_P(DelayTest, BlocksReadAheadOnlyWhereTheirWritesAreNotRead)
{
    std::vector<DelayCase> vCases;
    for (int i = -8; i < 256; ++i)
    {
        const float fDelay = 0.25f * static_cast<float>(i);
        vCases.push_back({std::to_string(fDelay), [fDelay](long) { return fDelay; }, sf_static});
    }
    vCases.push_back({"sweep", [](long n) { return 1.0f + 0.37f * static_cast<float>(n % 170); }, sf_dynamic});
    vCases.push_back({"steps", [](long n) { return (n / 7) % 2 == 0 ? 30.25f : 2.5f; }, sf_dynamic});
    // Read ahead up to the line's end, then per sample.
    vCases.push_back({"end", [](long n) { return n < 64 ? 30.0f : 0.5f; }, sf_dynamic});
    const int cPasses = 36;
    // The last sample of every block reads the oldest samples of the line,
    // which its block may just have written.
    auto pvLast = std::make_shared<std::vector<bool>>();
    for (int iPass = 0; iPass < cPasses; ++iPass)
    {
        pvLast->resize(pvLast->size() + krgcUnevenBlocks[iPass % kcUnevenBlocks], false);
        pvLast->back() = true;
    }
    for (int i = 0; i < 12; ++i)
    {
        const float fSpike = 60.5f + 0.25f * static_cast<float>(i);
        vCases.push_back({"last " + std::to_string(fSpike),
                          [fSpike, pvLast](long n) { return (*pvLast)[n] ? fSpike : 30.0f; }, sf_dynamic});
    }
    for (const DelayCase& c : vCases)
        CompareWithReference(GetParam(), c, cPasses, {});
}

// A clear does not zero the line: it forgets what the line holds, and reads
// that come near a forgotten sample zero it first. Read for read that must
// give what a line zeroed at once gives: constant delays from below 0 to past
// the length and changing ones, with resets inside, at the edges of and next
// to each other in uneven blocks, some soon after another (reads far behind
// the writes take forgotten samples), some when the line has filled again.
TEST_P(DelayTest, ResetLineReadsAsALineZeroedAtOnce)
{
    std::vector<DelayCase> vCases;
    for (float fDelay : {0.0f, 0.5f, 1.25f, 2.75f, 3.0f, 17.5f, 40.0f, 61.75f, 63.0f, 63.5f, 64.0f, -2.5f})
        vCases.push_back({std::to_string(fDelay), [fDelay](long) { return fDelay; }, sf_static});
    vCases.push_back({"sweep", [](long n) { return 1.0f + 0.37f * static_cast<float>(n % 170); }, sf_dynamic});
    vCases.push_back({"steps", [](long n) { return (n / 7) % 2 == 0 ? 45.25f : 2.5f; }, sf_dynamic});
    for (const DelayCase& c : vCases)
        CompareWithReference(GetParam(), c, 48, {5, 6, 40, 41, 62, 100, 130, 131, 132, 164, 300, 330, 331, 333, 700, 705});
}

// A line of several pages of memory is touched a page at a time ahead of its
// writes, and then all through; touching never changes what the line holds,
// before or after a reset, for reads near and far behind the writes.
TEST_P(DelayTest, LongLineReadsAsALineZeroedAtOnce)
{
    const bool bFeedback = GetParam();
    for (float fDelay : {3.0f, 1500.25f, 4990.5f})
    {
        ModuleRig rig(48000.0f);
        ASSERT_NE(rig.Build<CModule_Delay>(mt_delay, bFeedback, Wobble), nullptr);
        ASSERT_NE(rig.Feed(1, [fDelay](long) { return fDelay; }, sf_static), nullptr);
        int32_t prgiMessage[2] = {CModule_Delay::mk_maxTime, 5000};
        rig.Stream().SendMessage(ct_post, ModuleRig::kiModule, prgiMessage);
        rig.Stream().SetSampleRate(1000.0f);
        ReferenceDelay reference(5000);
        long n = 0;
        for (int iPass = 0; iPass < 120; ++iPass)
        {
            const int cBlock = iPass % 2 == 0 ? 37 : 256;
            if (iPass == 40 || iPass == 90)
                rig.Send(et_reset, 0.0f, 0, 5);
            for (float fOut : rig.Run(cBlock))
            {
                if ((iPass == 40 || iPass == 90) && n == static_cast<long>(iPass / 2) * (37 + 256) + 5)
                    reference.Clear(true);
                const float fExpected = reference.Step(Wobble(n), fDelay);
                ASSERT_EQ(fOut, bFeedback ? fExpected + 1e-8f : fExpected) << "delay " << fDelay << " sample " << n;
                ++n;
            }
        }
    }
}

// In a feedback run the time input may come from a module that ticks in the
// same run; its samples are not there before the run, so the delay must not
// read ahead with them. Bound as feedback, it reads the time of the sample
// before.
TEST(DelayLine, TimeFromTheSameFeedbackRunIsReadSampleBySample)
{
    enum
    {
        kiSignal = 1,
        kiTime,
        kiTimeMix,
        kiDelay
    };
    for (bool bMixFirst : {true, false})
    {
        StreamRig rig(0, 1);
        CAudioStream& stream = rig.Stream();
        CTestSignal* pSignal = rig.Add<CTestSignal>(tm_signal, ct_post, kiSignal);
        CTestSignal* pTime = rig.Add<CTestSignal>(tm_signal, ct_post, kiTime);
        ASSERT_TRUE(pSignal && pTime);
        CTestLoopMix* pMix = nullptr;
        CModule_Delay* pDelay = nullptr;
        if (bMixFirst)
            pMix = rig.Add<CTestLoopMix>(tm_loopMix, ct_post, kiTimeMix);
        pDelay = rig.Add<CModule_Delay>(mt_delay, ct_post, kiDelay);
        if (!bMixFirst)
            pMix = rig.Add<CTestLoopMix>(tm_loopMix, ct_post, kiTimeMix);
        ASSERT_TRUE(pMix && pDelay);
        pSignal->m_fnSample = Wobble;
        auto fnTime = [](long n) { return 25.0f + 0.5f * static_cast<float>(n % 11); };
        pTime->m_fnSample = fnTime;
        // The mix passes the time on (gain 0) and puts itself and the delay on
        // one loop.
        ASSERT_TRUE(stream.Connect(ct_post, kiSignal, 0, ct_post, kiDelay, 0));
        ASSERT_TRUE(stream.Connect(ct_post, kiTime, 0, ct_post, kiTimeMix, 0));
        ASSERT_TRUE(stream.Connect(ct_post, kiDelay, 0, ct_post, kiTimeMix, 1));
        ASSERT_TRUE(stream.Connect(ct_post, kiTimeMix, 0, ct_post, kiDelay, 1));
        rig.MapOutput(0, kiDelay);
        int32_t prgiMessage[2] = {CModule_Delay::mk_maxTime, 64};
        stream.SendMessage(ct_post, kiDelay, prgiMessage);
        stream.SetSampleRate(1000.0f);
        stream.Start();
        std::vector<float> vOut;
        // Blocks shorter than the delay, which could be read ahead if the time
        // were there.
        for (int iPass = 0; iPass < 40; ++iPass)
        {
            rig.Run(16);
            vOut.insert(vOut.end(), rig.Output(0).begin(), rig.Output(0).end());
        }
        ASSERT_TRUE(pDelay->GetZMode() && pMix->GetZMode());
        const bool bSameStep = pMix->GetOrder() < pDelay->GetOrder();
        ReferenceDelay reference(64);
        for (long n = 0; n < static_cast<long>(vOut.size()); ++n)
        {
            const float fTime = bSameStep ? fnTime(n) : (n == 0 ? 0.0f : fnTime(n - 1));
            ASSERT_EQ(vOut[n], reference.Step(Wobble(n), fTime) + 1e-8f)
                << (bSameStep ? "same step" : "step before") << " sample " << n;
        }
    }
}

// Re-enabling the chain clears the line but keeps the write position: after
// the chain comes back the delay is silent for its whole time.
// A signal and a delay (key 2) in a voice chain, the delay copied to host
// output 0 by the post chain; the line holds iMaxMs samples at 1000 Hz.
static bool BuildVoiceChainDelay(StreamRig& rig, std::function<float(long)> fnSignal, int iMaxMs)
{
    CAudioStream& stream = rig.Stream();
    if (!stream.SetDynamicChainCount(1))
        return false;
    CTestSignal* pSignal = rig.Add<CTestSignal>(tm_signal, ct_dynamic, 1);
    if (!pSignal || !rig.Add<CModule_Delay>(mt_delay, ct_dynamic, 2) || !rig.Add<CTestCopy>(tm_copy, ct_post, 3))
        return false;
    pSignal->m_fnSample = std::move(fnSignal);
    if (!stream.Connect(ct_dynamic, 1, 0, ct_dynamic, 2, 0) || !stream.Connect(ct_dynamic, 2, 0, ct_post, 3, 0))
        return false;
    rig.MapOutput(0, 3);
    int32_t prgiMessage[2] = {CModule_Delay::mk_maxTime, iMaxMs};
    stream.SendMessage(ct_dynamic, 2, prgiMessage);
    stream.SetSampleRate(1000.0f);
    return stream.Start();
}

TEST(DelayLine, EnablingItsChainClearsTheLine)
{
    StreamRig rig(0, 1);
    ASSERT_TRUE(BuildVoiceChainDelay(rig, Ramp, 100));
    rig.Post({MakeEvent(0, ct_dynamic, 0, et_setChainEnabled, 0.0f, 1),
              MakeEvent(0, ct_dynamic, 2, et_setValue, 10.0f)});
    rig.Run(50);
    EXPECT_EQ(rig.Output(0)[49], Ramp(39));
    rig.Post({MakeEvent(0, ct_dynamic, 0, et_setChainEnabled, 0.0f, 0)});
    rig.Run(20);
    rig.Post({MakeEvent(0, ct_dynamic, 0, et_setChainEnabled, 0.0f, 1)});
    rig.Run(20);
    const std::vector<float>& vOut = rig.Output(0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(vOut[i], 0.0f) << i;
    EXPECT_EQ(vOut[10], Ramp(50));
}

// A chain that comes back clears its delays without moving their write
// positions; the lines then read as lines zeroed at once, whatever the delay,
// also when the chain comes back again before they have filled.
TEST(DelayLine, ReEnabledChainReadsAsALineZeroedAtOnce)
{
    for (float fDelay : {0.0f, 2.5f, 30.25f, 62.5f})
    {
        StreamRig rig(0, 1);
        ASSERT_TRUE(BuildVoiceChainDelay(rig, Wobble, 64));
        rig.Post({MakeEvent(0, ct_dynamic, 2, et_setValue, fDelay)});
        ReferenceDelay reference(64);
        long n = 0;
        // The chain is off for passes 3, 5 and 11: it comes back twice before
        // its line has filled again, once after.
        const int prgcBlocks[] = {30, 17, 41, 9, 25, 33, 12, 50, 8, 27, 19, 36, 21, 44, 16};
        bool bWasOff = false;
        for (int iPass = 0; iPass < 15; ++iPass)
        {
            const bool bOff = iPass == 3 || iPass == 5 || iPass == 11;
            rig.Post({MakeEvent(0, ct_dynamic, 0, et_setChainEnabled, 0.0f, bOff ? 0 : 1)});
            if (bWasOff && !bOff)
                reference.Clear(false);
            bWasOff = bOff;
            rig.Run(prgcBlocks[iPass]);
            for (float fOut : rig.Output(0))
            {
                const float fExpected = bOff ? 0.0f : reference.Step(Wobble(n++), fDelay);
                ASSERT_EQ(fOut, fExpected) << "delay " << fDelay << " pass " << iPass;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BlockAndFeedback, DelayTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "PerSample" : "Block";
                         });

// The product's delay line: add -> delay -> multiply -> back into the add, run
// sample by sample. The loop itself delays by one sample, so an impulse comes
// back at D, 2D + 1, 3D + 2, ... samples, each echo the loop gain times the
// one before.
TEST(DelayFeedbackLoop, EchoesAtTheDelayTimeAndDecayByTheLoopGain)
{
    enum
    {
        kiImpulse = 1,
        kiTime,
        kiAdd,
        kiDelay,
        kiMultiply
    };
    for (float fGain : {0.5f, -0.9f})
    {
        StreamRig rig(0, 1);
        CAudioStream& stream = rig.Stream();
        CTestSignal* pImpulse = rig.Add<CTestSignal>(tm_signal, ct_post, kiImpulse);
        CTestSignal* pTime = rig.Add<CTestSignal>(tm_signal, ct_post, kiTime);
        ASSERT_TRUE(pImpulse && pTime);
        ASSERT_TRUE(stream.AddModule(mt_2Add, ct_post, kiAdd));
        CModule_Delay* pDelay = rig.Add<CModule_Delay>(mt_delay, ct_post, kiDelay);
        ASSERT_NE(pDelay, nullptr);
        ASSERT_TRUE(stream.AddModule(mt_2Multiply, ct_post, kiMultiply));
        pImpulse->m_fnSample = [](long n) { return n == 0 ? 1.0f : 0.0f; };
        pTime->m_fnSample = [](long) { return 10.0f; };
        pTime->m_Flag = sf_static;
        ASSERT_TRUE(stream.Connect(ct_post, kiImpulse, 0, ct_post, kiAdd, 0));
        ASSERT_TRUE(stream.Connect(ct_post, kiMultiply, 0, ct_post, kiAdd, 1));
        ASSERT_TRUE(stream.Connect(ct_post, kiAdd, 0, ct_post, kiDelay, 0));
        ASSERT_TRUE(stream.Connect(ct_post, kiTime, 0, ct_post, kiDelay, 1));
        ASSERT_TRUE(stream.Connect(ct_post, kiDelay, 0, ct_post, kiMultiply, 0));
        rig.MapOutput(0, kiDelay);
        int32_t prgiMessage[2] = {CModule_Delay::mk_maxTime, 4100};
        stream.SendMessage(ct_post, kiDelay, prgiMessage);
        stream.SetSampleRate(44100.0f);
        stream.Start();
        rig.Post({MakeEvent(0, ct_post, kiMultiply, et_setValue, fGain)});

        const int kcDelay = 441;
        std::vector<float> vOut;
        for (int iPass = 0; iPass < 50; ++iPass)
        {
            rig.Run(100);
            vOut.insert(vOut.end(), rig.Output(0).begin(), rig.Output(0).end());
        }
        ASSERT_TRUE(pDelay->GetZMode());
        std::vector<float> vExpected(vOut.size(), 0.0f);
        float fEcho = 1.0f;
        for (int k = 1; k * kcDelay + (k - 1) < static_cast<int>(vOut.size()); ++k)
        {
            vExpected[k * kcDelay + (k - 1)] = fEcho;
            fEcho *= fGain;
        }
        for (size_t n = 0; n < vOut.size(); ++n)
            ASSERT_NEAR(vOut[n], vExpected[n], 1e-6f) << "gain " << fGain << " sample " << n;
    }
}
