/*
 * Drives CAudioStream through StreamRig and the test modules, covering how a pass is cut into
 * sub-blocks of at most 256 samples and at the samples where events are due, how posted events
 * wait across passes, how host buffers are read, cleaned, written, accumulated or left alone, and
 * how transport, sample rate, marking, the tuner, messages and dynamic chains behave. Each fixture
 * builds its graph in SetUp, calls Start where running passes are needed, and then drives passes
 * with Run. Event timing is read from CTestProbe arrivals, whose iSample is the number of input
 * samples the probe had taken in when the event reached it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "kab/voice/CTuner.h"
#include "support/StreamRig.h"

// A post-chain probe that records sub-blocks and event arrivals.
class StreamTimingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The probe runs only because it is always-run. Host output 0 is mapped to key 99, which
        // no module in this fixture has.
        m_pProbe = m_Rig.Add<CTestProbe>(tm_probe, ct_post, 1);
        ASSERT_NE(m_pProbe, nullptr);
        m_Rig.MapOutput(0, 99);
    }
    CEvent ToProbe(int iDelta, int iTag = 0)
    {
        // The tag travels in iValue so that the tests can tell apart events that share a target
        // and fValue.
        return MakeEvent(iDelta, ct_post, 1, et_setValue, 0.0f, iTag);
    }
    std::vector<long> ArrivalSamples() const
    {
        std::vector<long> v;
        for (const auto& arrival : m_pProbe->m_vArrivals)
            v.push_back(arrival.iSample);
        return v;
    }

    StreamRig m_Rig{0, 1};
    CTestProbe* m_pProbe = nullptr;
};

// 1000 samples split as 3 × 256 + 232. BlockStart is counted once for the pass, not once per
// sub-block.
TEST_F(StreamTimingTest, PassIsCutIntoSubBlocksOfAtMost256)
{
    m_Rig.Stream().Start();
    m_Rig.Run(1000);
    EXPECT_EQ(m_pProbe->m_vBlocks, (std::vector<int>{256, 256, 256, 232}));
    EXPECT_EQ(m_pProbe->m_cBlockStarts, 1);
}

TEST_F(StreamTimingTest, SubBlocksEndWhereEventsAreDue)
{
    m_Rig.Stream().Start();
    m_Rig.Post({ToProbe(300)});
    m_Rig.Run(512);
    // The event due at 300 ends the second sub-block: 256 + 44 = 300, and the remaining 212 finish
    // the 512-sample pass.
    EXPECT_EQ(m_pProbe->m_vBlocks, (std::vector<int>{256, 44, 212}));
    EXPECT_EQ(ArrivalSamples(), (std::vector<long>{300}));
}

TEST_F(StreamTimingTest, EventsAtTheEdgesOfAPass)
{
    m_Rig.Stream().Start();
    // Due at 0 of this pass, at its end (so at 0 of the next), beyond it, and
    // already passed.
    m_Rig.Post({ToProbe(0, 1), ToProbe(256, 2), ToProbe(300, 3)});
    // Only the event due at 0 falls inside this 256-sample pass. Due 256 is the first sample of
    // the next pass, and due 300 is 44 samples into it.
    m_Rig.Run(256);
    EXPECT_EQ(ArrivalSamples(), (std::vector<long>{0}));
    // This event is already overdue. It arrives at the start of the second pass, ahead of tag 2,
    // so arrival order follows due time rather than posting order.
    m_Rig.Post({ToProbe(-20, 4)});
    m_Rig.Run(256);
    EXPECT_EQ(ArrivalSamples(), (std::vector<long>{0, 256, 256, 300}));
    std::vector<int> vTags;
    for (const auto& arrival : m_pProbe->m_vArrivals)
        vTags.push_back(arrival.event.iValue);
    EXPECT_EQ(vTags, (std::vector<int>{1, 4, 2, 3}));
    // The first pass runs uncut. The second is cut once, at 300 − 256 = 44.
    EXPECT_EQ(m_pProbe->m_vBlocks, (std::vector<int>{256, 44, 212}));
}

// An event due passes later waits through the passes before it, with nothing
// else posted, and cuts its own pass; the passes after it run whole.
TEST_F(StreamTimingTest, EventDuePassesLaterArrivesWithoutAnotherPost)
{
    m_Rig.Stream().Start();
    m_Rig.Post({ToProbe(700)});
    // The passes cover samples 0–255, 256–511, 512–767 and 768–1023. The event at 700 cuts the
    // third pass at 700 − 512 = 188, leaving 68, and the fourth pass runs whole.
    for (int iPass = 0; iPass < 4; ++iPass)
        m_Rig.Run(256);
    EXPECT_EQ(ArrivalSamples(), (std::vector<long>{700}));
    EXPECT_EQ(m_pProbe->m_vBlocks, (std::vector<int>{256, 256, 188, 68, 256}));
}

TEST_F(StreamTimingTest, BeforeStartPassesLeaveHostBuffersAndKeepEvents)
{
    CAudioStream& stream = m_Rig.Stream();
    m_Rig.Post({ToProbe(10)});
    EXPECT_TRUE(stream.GetJump());
    // Before Start a pass writes nothing: the outputs keep the fill value -7, no module is called,
    // and the posted event stays queued.
    m_Rig.Run(64, false, -7.0f);
    EXPECT_EQ(m_Rig.Output(0), std::vector<float>(64, -7.0f));
    EXPECT_TRUE(m_pProbe->m_vBlocks.empty());
    EXPECT_EQ(m_pProbe->m_cBlockStarts, 0);
    EXPECT_TRUE(stream.GetJump());

    stream.Start();
    m_Rig.Run(64);
    EXPECT_EQ(ArrivalSamples(), (std::vector<long>{10}));
    EXPECT_FALSE(stream.GetJump());
    stream.RequestJump();
    EXPECT_TRUE(stream.GetJump());
    // A zero-length pass leaves the jump flag raised. Only a pass that processes at least one
    // sample clears it.
    m_Rig.Run(0);
    EXPECT_TRUE(stream.GetJump());
    m_Rig.Run(1);
    EXPECT_FALSE(stream.GetJump());
}

// Settling takes the events due at the next pass's start without running a
// module; the later ones wait for their passes, which cut where they are due.
// Before the stream starts it takes nothing.
TEST_F(StreamTimingTest, SettlingAppliesOnlyWhatIsDueAtTheNextPassStart)
{
    CAudioStream& stream = m_Rig.Stream();
    m_Rig.Post({ToProbe(0, 1), ToProbe(300, 3), ToProbe(0, 2)});
    // Before Start, Settle delivers nothing.
    stream.Settle();
    EXPECT_TRUE(m_pProbe->m_vArrivals.empty());
    stream.Start();
    stream.Settle();
    // Both delta-0 events arrive in posting order with no sample processed, no sub-block and no
    // BlockStart. The event at 300 stays queued.
    EXPECT_EQ(ArrivalSamples(), (std::vector<long>{0, 0}));
    EXPECT_TRUE(m_pProbe->m_vBlocks.empty());
    EXPECT_EQ(m_pProbe->m_cBlockStarts, 0);
    m_Rig.Run(512);
    std::vector<int> vTags;
    for (const auto& arrival : m_pProbe->m_vArrivals)
        vTags.push_back(arrival.event.iValue);
    EXPECT_EQ(vTags, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ArrivalSamples(), (std::vector<long>{0, 0, 300}));
    EXPECT_EQ(m_pProbe->m_vBlocks, (std::vector<int>{256, 44, 212}));
}

TEST_F(StreamTimingTest, EventToTheNullChainIsDroppedAsHandled)
{
    CAudioStream& stream = m_Rig.Stream();
    // An event for ct_null returns true but reaches no module. Chain 9 does not exist in this
    // graph and key 2 is absent from the post chain, so those two are refused. Only the last event
    // reaches the probe.
    EXPECT_TRUE(stream.ApplyEvent(MakeEvent(0, ct_null, 1, et_setValue)));
    EXPECT_FALSE(stream.ApplyEvent(MakeEvent(0, 9, 1, et_setValue)));
    EXPECT_FALSE(stream.ApplyEvent(MakeEvent(0, ct_post, 2, et_setValue)));
    EXPECT_TRUE(stream.ApplyEvent(MakeEvent(0, ct_post, 1, et_setValue)));
    EXPECT_EQ(m_pProbe->m_vArrivals.size(), 1u);
}

// Two host channels through pre-chain inlets and post-chain copies.
class PassthroughTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CAudioStream& stream = m_Rig.Stream();
        for (int j = 0; j < 2; ++j)
        {
            // For each channel j, inlet 10+j feeds copy 20+j. Host input j enters at the inlet,
            // and host output j is taken from the copy.
            ASSERT_TRUE(stream.AddModule(tm_inlet, ct_pre, 10 + j));
            ASSERT_TRUE(stream.AddModule(tm_copy, ct_post, 20 + j));
            ASSERT_TRUE(stream.Connect(ct_pre, 10 + j, 0, ct_post, 20 + j, 0));
            m_Rig.MapInput(j, 10 + j);
            m_Rig.MapOutput(j, 20 + j);
            // Channel 1 runs at twice the frequency of channel 0, so swapped channels would fail
            // the exact comparisons below.
            m_Rig.SetInput(j, 700, [j](int i) { return std::sin(0.01f * i * (j + 1)); });
        }
        stream.Start();
    }

    StreamRig m_Rig{2, 2};
};

TEST_F(PassthroughTest, HostInputsReachHostOutputsSampleForSample)
{
    m_Rig.Run(700);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 700; ++i)
            ASSERT_EQ(m_Rig.Output(j)[i], std::sin(0.01f * i * (j + 1))) << j << " " << i;
}

// Host samples that are not finite enter the engine as 0; every finite
// sample, signed zeros and denormals included, keeps its bits.
TEST_F(PassthroughTest, NonFiniteHostSamplesEnterAsZero)
{
    const float krgSpecial[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), -0.0f,
                                std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                                -std::numeric_limits<float>::signaling_NaN()};
    // Seven values indexed by (i + j) % 7, so the two channels see them at different offsets.
    const int kcSpecial = static_cast<int>(sizeof krgSpecial / sizeof krgSpecial[0]);
    for (int j = 0; j < 2; ++j)
        m_Rig.SetInput(j, 700, [&](int i) { return krgSpecial[(i + j) % kcSpecial]; });
    m_Rig.Run(700);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 700; ++i)
        {
            const float fIn = krgSpecial[(i + j) % kcSpecial];
            // Only NaN and the infinities become 0. memcmp is used because ASSERT_EQ treats -0.0f
            // as equal to 0.0f and would miss a lost sign bit.
            const float fExpected = std::isfinite(fIn) ? fIn : 0.0f;
            ASSERT_EQ(0, std::memcmp(&fExpected, &m_Rig.Output(j)[i], sizeof(float))) << j << " " << i;
        }
}

TEST_F(PassthroughTest, MissingHostChannelArraysReadSilenceAndWriteNothing)
{
    // Null channel arrays on a started stream are tolerated. The following normal pass still
    // carries input sample 10 through unchanged.
    m_Rig.Stream().Process(nullptr, nullptr, 64, false);
    m_Rig.Run(64);
    EXPECT_EQ(m_Rig.Output(0)[10], std::sin(0.01f * 10));
}

TEST_F(PassthroughTest, AccumulatingAddsToTheHostBuffers)
{
    m_Rig.Run(300, true, 1.0f);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(m_Rig.Output(1)[i], 1.0f + std::sin(0.02f * i)) << i;
}

TEST_F(PassthroughTest, DisabledChannels)
{
    CAudioStream& stream = m_Rig.Stream();
    stream.EnableInput(0, false);
    stream.EnableOutput(1, false);
    m_Rig.Run(300, false, -7.0f);
    // A disabled input reads as silence, so output 0 is written as zeros. A disabled output is not
    // touched at all and keeps -7.
    EXPECT_EQ(m_Rig.Output(0), std::vector<float>(300, 0.0f));
    EXPECT_EQ(m_Rig.Output(1), std::vector<float>(300, -7.0f));
}

TEST_F(PassthroughTest, SilentOutputWritesZerosOrAddsNothing)
{
    CAudioStream& stream = m_Rig.Stream();
    ASSERT_TRUE(stream.AddModule(tm_constant, ct_pre, 30));
    // The constant's value defaults to 0, so its output is flagged zero. Connecting it to copy
    // 21's input takes over that input, as the zeros below show.
    ASSERT_TRUE(stream.Connect(ct_pre, 30, 0, ct_post, 21, 0));
    m_Rig.Run(100, false, -7.0f);
    EXPECT_EQ(m_Rig.Output(1), std::vector<float>(100, 0.0f));
    m_Rig.Run(100, true, -7.0f);
    // When accumulating, a zero output adds nothing, so the -7 fill survives.
    EXPECT_EQ(m_Rig.Output(1), std::vector<float>(100, -7.0f));
}

TEST_F(PassthroughTest, HostIndicesOutsideTheMapsAreRefused)
{
    CAudioStream& stream = m_Rig.Stream();
    for (int i : {-1, 2})
    {
        // With two channels, the indices -1 and 2 are both out of range. Each call is refused
        // without disturbing the existing maps, as the pass below confirms.
        EXPECT_FALSE(stream.MapOutput(i, 20, 0));
        EXPECT_FALSE(stream.MapInput(i, 10, 0));
        EXPECT_FALSE(stream.EnableOutput(i, true));
        EXPECT_FALSE(stream.EnableInput(i, true));
    }
    EXPECT_FALSE(stream.SetOutputCount(-1));
    m_Rig.Run(10);
    EXPECT_EQ(m_Rig.Output(0)[5], std::sin(0.01f * 5));
}

TEST_F(PassthroughTest, EntriesWithoutAModuleOutputAreSkippedOrSilent)
{
    CAudioStream& stream = m_Rig.Stream();
    // Input 0 names no module, input 1 an output its module lacks; output 0
    // names no module, output 1 a module without that output.
    stream.MapInput(0, 77, 0);
    stream.MapInput(1, 11, 3);
    stream.MapOutput(0, 77, 0);
    stream.MapOutput(1, 21, 1);
    m_Rig.Run(100, false, -7.0f);
    // Output 0 names a key with no module, and output 1 names a port that copy 21 lacks. Neither
    // has a source, so both are written as silence.
    EXPECT_EQ(m_Rig.Output(0), std::vector<float>(100, 0.0f));
    EXPECT_EQ(m_Rig.Output(1), std::vector<float>(100, 0.0f));
    m_Rig.Run(100, true, -7.0f);
    EXPECT_EQ(m_Rig.Output(1), std::vector<float>(100, -7.0f));
}

TEST(StreamTransport, TempoAndSampleRateSetters)
{
    StreamRig rig;
    CAudioStream& stream = rig.Stream();
    CTestProbe* pProbe = rig.Add<CTestProbe>(tm_probe, ct_pre, 1);
    for (float fTempo : {0.0f, -5.0f, std::nanf("")})
    {
        stream.SetTempo(fTempo);
        // Each of 0, -5 and NaN leaves the tempo reading 120.
        EXPECT_EQ(stream.GetTransport().fTempo, 120.0f) << fTempo;
    }
    stream.SetTempo(93.5f);
    EXPECT_EQ(stream.GetTransport().fTempo, 93.5f);
    stream.SetTimeSignature(7, 8);
    stream.SetPosition(12.25);
    stream.SetTransportState(true, false);
    const Transport& transport = stream.GetTransport();
    EXPECT_EQ(transport.iNumerator, 7);
    EXPECT_EQ(transport.iDenominator, 8);
    EXPECT_EQ(transport.dPosition, 12.25);
    EXPECT_TRUE(transport.bPlaying);
    EXPECT_FALSE(transport.bRecording);

    stream.SetSampleRate(44100.0f);
    // 44100.00001f rounds to the same float as 44100.0f, so this call reports no change to the
    // modules.
    stream.SetSampleRate(44100.00001f);
    // Every value here is refused: non-positive, NaN, infinite, above 1000000 (1000000.1f rounds
    // above it), or below 1000. The probe therefore records only 44100, since the rig's 48000 was
    // set before the probe existed.
    for (float fRate : {0.0f, -1.0f, std::nanf(""), INFINITY, 1000000.1f, 1.7e25f, 999.9f, 60.0f, 1.0f, 1e-30f})
        stream.SetSampleRate(fRate);
    EXPECT_EQ(pProbe->m_vRates, (std::vector<float>{44100.0f}));
    EXPECT_EQ(stream.GetSampleRate(), 44100.0f);
    EXPECT_EQ(stream.GetControlInterval(), 17);
    // Both ends of the accepted range, 1000000 and 1000, are taken.
    stream.SetSampleRate(1000000.0f);
    EXPECT_EQ(stream.GetSampleRate(), 1000000.0f);
    EXPECT_EQ(stream.GetControlInterval(), 400);
    stream.SetSampleRate(1000.0f);
    EXPECT_EQ(stream.GetSampleRate(), 1000.0f);
}

// An always-run module runs, and its sources with it, from the first pass of
// a graph that maps no host output: nothing else would ever mark it.
TEST(StreamMarking, AlwaysRunModuleRunsWithoutAHostOutput)
{
    for (int cOutputs : {0, 1})
    {
        SCOPED_TRACE(cOutputs);
        // With zero host outputs, or with one that is never mapped, the ramp still runs because it
        // feeds an always-run probe.
        StreamRig rig(0, cOutputs);
        CAudioStream& stream = rig.Stream();
        ASSERT_NE(rig.Add<CTestRamp>(tm_ramp, ct_pre, 1), nullptr);
        CTestProbe* pProbe = rig.Add<CTestProbe>(tm_probe, ct_post, 2);
        ASSERT_NE(pProbe, nullptr);
        ASSERT_TRUE(stream.Connect(ct_pre, 1, 0, ct_post, 2, 0));
        stream.Start();
        rig.Run(4);
        EXPECT_EQ(pProbe->m_vSamples, (std::vector<float>{0, 1, 2, 3}));
    }
}

TEST(StreamTuner, TunerEventReplacesTheTunerOnlyForKnownTypes)
{
    CAudioStream stream;
    CTuner* pTuner = stream.GetTuner();
    ASSERT_NE(pTuner, nullptr);
    // Tuner type 4 is refused and leaves the same tuner in place. Type 0 is accepted, and some
    // tuner is still present afterwards.
    EXPECT_FALSE(stream.ApplyEvent(MakeEvent(0, 0, 0, et_setTuner, 0.0f, 4)));
    EXPECT_EQ(stream.GetTuner(), pTuner);
    EXPECT_TRUE(stream.ApplyEvent(MakeEvent(0, 0, 0, et_setTuner, 0.0f, 0)));
    EXPECT_NE(stream.GetTuner(), nullptr);
}

// Three voice chains holding a ramp (key 1) and a copy (key 2) each.
class DynamicChainsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CAudioStream& stream = m_Rig.Stream();
        // With three dynamic chains, the tests address them as chains 5, 6 and 7, and ct_dynamic +
        // 1 is chain 6.
        ASSERT_TRUE(stream.SetDynamicChainCount(3));
        ASSERT_TRUE(stream.AddModule(tm_ramp, ct_allDynamic, 1));
        ASSERT_TRUE(stream.AddModule(tm_probe, ct_allDynamic, 2));
        ASSERT_TRUE(stream.AddModule(tm_probe, ct_post, 3));
        m_Rig.MapOutput(0, 99);
        stream.Start();
    }
    CTestProbe* Probe(int iChain) { return m_Rig.Module<CTestProbe>(iChain, 2); }

    StreamRig m_Rig{0, 1};
};

TEST_F(DynamicChainsTest, ConnectionOnEveryDynamicChainStaysInsideEachChain)
{
    CEvent connect = MakeEvent(0, ct_allDynamic, 2, et_connect);
    // Because the source chain is also ct_allDynamic, each chain's probe is wired to the ramp in
    // its own chain, as the GetConnection loop checks.
    connect.SetSourceChain(ct_allDynamic);
    connect.iValue = 1;
    connect.iExtra0 = 0;
    connect.iExtra1 = 0;
    // The set-value event offsets only chain 6's ramp by 100. The enable event switches on every
    // dynamic chain.
    m_Rig.Post({connect, MakeEvent(0, ct_dynamic + 1, 1, et_setValue, 100.0f),
                MakeEvent(0, ct_allDynamic, 0, et_setChainEnabled, 0.0f, 1)});
    m_Rig.Run(3);
    for (int iChain = 5; iChain <= 7; ++iChain)
    {
        int iSourceChain = 0;
        Probe(iChain)->GetConnection(0, &iSourceChain, nullptr, nullptr);
        EXPECT_EQ(iSourceChain, iChain);
    }
    EXPECT_EQ(Probe(5)->m_vSamples, (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(Probe(6)->m_vSamples, (std::vector<float>{100, 101, 102}));
}

TEST_F(DynamicChainsTest, EventToEveryDynamicChainStopsAtTheFirstRefusal)
{
    CAudioStream& stream = m_Rig.Stream();
    Probe(6)->m_bHandles = false;
    // Chains are visited in order 5, 6, 7. Chain 6 refuses, so the result is false and chain 7
    // never receives the event.
    EXPECT_FALSE(stream.ApplyEvent(MakeEvent(0, ct_allDynamic, 2, et_setValue)));
    EXPECT_EQ(Probe(5)->m_vArrivals.size(), 1u);
    EXPECT_EQ(Probe(6)->m_vArrivals.size(), 1u);
    EXPECT_EQ(Probe(7)->m_vArrivals.size(), 0u);
}

TEST_F(DynamicChainsTest, ModuleAddedLaterRunsOnlyOnceMarkingIsRedone)
{
    CAudioStream& stream = m_Rig.Stream();
    m_Rig.Run(16);
    CTestProbe* pLate = m_Rig.Add<CTestProbe>(tm_probe, ct_pre, 4);
    m_Rig.Run(16);
    // Being always-run is not enough: a module added after marking stays unmarked and silent.
    EXPECT_FALSE(pLate->IsMarked());
    EXPECT_TRUE(pLate->m_vSamples.empty());
    // A connection into a module that is not marked changes nothing either.
    ASSERT_TRUE(stream.AddModule(tm_copy, ct_pre, 5));
    ASSERT_TRUE(stream.Connect(ct_pre, 5, 0, ct_pre, 4, 0));
    m_Rig.Run(16);
    EXPECT_TRUE(pLate->m_vSamples.empty());
    // Remapping the host output redoes marking, after which the late probe takes in a full pass.
    stream.MapOutput(0, 99, 0);
    m_Rig.Run(16);
    EXPECT_EQ(pLate->m_vSamples.size(), 16u);
}

TEST_F(DynamicChainsTest, MessagesReachOneModuleOrTheKeyInEveryDynamicChain)
{
    CAudioStream& stream = m_Rig.Stream();
    ASSERT_TRUE(stream.AddModule(tm_copy, ct_allDynamic, 9));
    int iData = 0;
    // Broadcast to key 9 reaches every chain. Chain 7 also gets a direct message. Key 8 and chain
    // 12 do not exist, so those two messages go nowhere.
    stream.SendMessage(ct_allDynamic, 9, &iData);
    stream.SendMessage(ct_dynamic + 2, 9, &iData);
    stream.SendMessage(ct_dynamic + 2, 8, &iData);
    stream.SendMessage(12, 9, &iData);
    EXPECT_EQ(m_Rig.Module<CTestCopy>(5, 9)->m_vMessages.size(), 1u);
    EXPECT_EQ(m_Rig.Module<CTestCopy>(7, 9)->m_vMessages.size(), 2u);
    EXPECT_EQ(m_Rig.Module<CTestCopy>(7, 9)->m_vMessages[0], &iData);
}

// Replacing the dynamic chains destroys their modules: nothing may keep
// reaching them (the sanitizer run checks the reads and calls).
TEST_F(DynamicChainsTest, ReplacingTheDynamicChainsLeavesNoReferenceIntoThem)
{
    CAudioStream& stream = m_Rig.Stream();
    // Only chain 5's ramp feeds the post-chain probe.
    ASSERT_TRUE(stream.Connect(ct_dynamic, 1, 0, ct_post, 3, 0));
    m_Rig.Post({MakeEvent(0, ct_allDynamic, 0, et_setChainEnabled, 0.0f, 1)});
    m_Rig.Run(4);
    CTestProbe* pPost = m_Rig.Module<CTestProbe>(ct_post, 3);
    EXPECT_EQ(pPost->m_vSamples, (std::vector<float>{0, 1, 2, 3}));

    ASSERT_TRUE(stream.SetDynamicChainCount(2));
    EXPECT_EQ(stream.GetChain(7), nullptr);
    // After the shrink, the post probe's input reads zeros instead of the destroyed ramp. The
    // later SetSampleRate call must not reach any destroyed module.
    m_Rig.Run(4);
    stream.SetSampleRate(22050.0f);
    EXPECT_EQ(pPost->m_vSamples, (std::vector<float>{0, 1, 2, 3, 0, 0, 0, 0}));

    // The same key in a new chain is found again once marking is redone.
    ASSERT_TRUE(stream.AddModule(tm_ramp, ct_allDynamic, 1));
    stream.MapOutput(0, 99, 0);
    m_Rig.Post({MakeEvent(0, ct_allDynamic, 0, et_setChainEnabled, 0.0f, 1)});
    m_Rig.Run(3);
    // The re-added ramp starts counting from 0 again.
    EXPECT_EQ(pPost->m_vSamples, (std::vector<float>{0, 1, 2, 3, 0, 0, 0, 0, 0, 1, 2}));
}
