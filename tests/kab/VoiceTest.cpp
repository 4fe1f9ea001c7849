/*
 * Checks voice allocation two ways: directly on a CVoiceManager made by CreateVoiceManager, and
 * through a CAudioStream driven by StreamRig, where allocate events enable dynamic chains and a
 * voice-control module ends its own voice. Allocate takes a key and a layer and returns the chain
 * id of the record it picked, with ids starting at 5 and 0 meaning nothing was allocated. GetUsage
 * packs the voice count into the high 16 bits and the number of active or released records into
 * the low 16 bits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kab/voice/CVoiceManager.h"
#include "support/StreamRig.h"

// Type 0 is the polyphonic manager; the voice count gives its records, chain ids 5 up to 4 +
// cVoices.
static std::unique_ptr<CVoiceManager> Polyphonic(int cVoices)
{
    std::unique_ptr<CVoiceManager> pManager(CreateVoiceManager(0));
    pManager->SetVoiceCount(cVoices);
    return pManager;
}

static std::vector<int> Found(CVoiceManager& manager, int iVoiceKey)
{
    // Find writes at most kcMaxFound ids and returns how many it wrote, so only that prefix of the
    // array is copied.
    int prgiChains[CVoiceManager::kcMaxFound];
    const int cFound = manager.Find(iVoiceKey, prgiChains);
    return std::vector<int>(prgiChains, prgiChains + cFound);
}

TEST(VoiceManager, AllocatesFreeRecordsInOrderAndReusesAKeysRecord)
{
    auto pManager = Polyphonic(6);
    // Free records go out in chain order; key 62 on layer 0 again gets its existing record 6,
    // while layer 1 of that key needs a new one, 8.
    EXPECT_EQ(pManager->Allocate(0, 60, 0), 5);
    EXPECT_EQ(pManager->Allocate(0, 62, 0), 6);
    EXPECT_EQ(pManager->Allocate(0, 64, 0), 7);
    EXPECT_EQ(pManager->Allocate(0, 62, 0), 6);
    EXPECT_EQ(pManager->Allocate(0, 62, 1), 8);
    EXPECT_EQ(Found(*pManager, 62), (std::vector<int>{6, 8}));
    EXPECT_EQ(Found(*pManager, 61), (std::vector<int>{}));
}

TEST(VoiceManager, StealsTheOldestVoiceWhenAllAreActive)
{
    auto pManager = Polyphonic(6);
    for (int key = 60; key < 66; ++key)
        pManager->Allocate(0, key, 0);
    // Allocating key 60 again reuses chain 5 and makes it the newest, so with all six active the
    // oldest is now chain 6, then 7.
    pManager->Allocate(0, 60, 0);
    EXPECT_EQ(pManager->Allocate(0, 70, 0), 6);
    EXPECT_EQ(pManager->Allocate(0, 71, 0), 7);
}

TEST(VoiceManager, TakesTheVoiceReleasedFirstBeforeStealing)
{
    auto pManager = Polyphonic(6);
    for (int key = 60; key < 66; ++key)
        pManager->Allocate(0, key, 0);
    // Released records are taken in the order they were released, 9 before 7, and only when none
    // is left is the oldest active one, 5, stolen.
    pManager->Release(9);
    pManager->Release(7);
    EXPECT_EQ(pManager->Allocate(0, 70, 0), 9);
    EXPECT_EQ(pManager->Allocate(0, 71, 0), 7);
    EXPECT_EQ(pManager->Allocate(0, 72, 0), 5);
}

TEST(VoiceManager, OnlyTheVoicesInUseAreAllocated)
{
    auto pManager = Polyphonic(6);
    // With two voices in use only chains 5 and 6 are handed out, so the third key steals 5; with
    // zero in use Allocate returns 0 and records nothing.
    pManager->SetVoicesInUse(2);
    EXPECT_EQ(pManager->Allocate(0, 60, 0), 5);
    EXPECT_EQ(pManager->Allocate(0, 61, 0), 6);
    EXPECT_EQ(pManager->Allocate(0, 62, 0), 5);
    pManager->SetVoicesInUse(0);
    EXPECT_EQ(pManager->Allocate(0, 63, 0), 0);
    EXPECT_EQ(Found(*pManager, 63), (std::vector<int>{}));
}

TEST(VoiceManager, FindStopsAfterFiveChains)
{
    auto pManager = Polyphonic(8);
    // Seven layers of key 60 take chains 5 to 11, but Find reports only the first five.
    for (int layer = 0; layer < 7; ++layer)
        pManager->Allocate(0, 60, layer);
    EXPECT_EQ(Found(*pManager, 60), (std::vector<int>{5, 6, 7, 8, 9}));
}

TEST(VoiceManager, UsageCountsActiveAndReleasedVoicesAboveTheVoiceCount)
{
    auto pManager = Polyphonic(6);
    // Nothing is active yet, so only the voice count, 6, shows, in the high half.
    EXPECT_EQ(pManager->GetUsage(), 6 << 16);
    pManager->Allocate(0, 60, 0);
    pManager->Allocate(0, 61, 0);
    pManager->Allocate(0, 62, 0);
    pManager->Release(6);
    // Released chain 6 still counts and stays active; only Free drops it, taking the low half from
    // 3 to 2.
    EXPECT_EQ(pManager->GetUsage(), 3 + 6 * 65536);
    EXPECT_TRUE(pManager->IsActive(6));
    pManager->Free(6);
    EXPECT_FALSE(pManager->IsActive(6));
    EXPECT_EQ(pManager->GetUsage(), 2 + 6 * 65536);
}

TEST(VoiceManager, TrimmedReleasedLayerIsNotFoundButStillCounts)
{
    auto pManager = Polyphonic(6);
    pManager->Allocate(0, 60, 0);
    pManager->Allocate(0, 60, 1);
    pManager->Release(6);
    // TrimLayers(1) hides the released layer-1 record of key 60 from Find, yet it keeps counting
    // and stays active.
    pManager->TrimLayers(1);
    EXPECT_EQ(Found(*pManager, 60), (std::vector<int>{5}));
    EXPECT_EQ(pManager->GetUsage() & 0xFFFF, 2);
    EXPECT_TRUE(pManager->IsActive(6));
}

TEST(VoiceManager, ChainIdsOutsideTheRecordsAreIgnored)
{
    auto pManager = Polyphonic(2);
    pManager->Allocate(0, 60, 0);
    // With two voices the records are chains 5 and 6; every id listed lies outside them and is
    // ignored by Release, Free and IsActive, so the one allocation still counts.
    for (int iChain : {-1, 0, 3, 4, 7, 100})
    {
        pManager->Release(iChain);
        pManager->Free(iChain);
        EXPECT_FALSE(pManager->IsActive(iChain)) << iChain;
    }
    EXPECT_EQ(pManager->GetUsage(), 1 + 2 * 65536);
}

TEST(VoiceManager, UnmanagedAllocatesAndFindsNothing)
{
    // Type 1 keeps no records: Allocate returns 0 and Find writes nothing, leaving the -9 markers;
    // type 2 creates no manager at all.
    std::unique_ptr<CVoiceManager> pManager(CreateVoiceManager(1));
    pManager->SetVoiceCount(6);
    EXPECT_EQ(pManager->Allocate(0, 60, 0), 0);
    int prgiChains[CVoiceManager::kcMaxFound] = {-9, -9, -9, -9, -9};
    EXPECT_EQ(pManager->Find(60, prgiChains), 0);
    EXPECT_EQ(prgiChains[0], -9);
    EXPECT_EQ(CreateVoiceManager(2), nullptr);
}

// A voice-control module: finishes its voice when its gate closes.
class CTestVoiceEnd : public CTestProbe
{
public:
    // et_setVoiceControl sets the module's voice-control flag; a gate set to 0 marks it finished
    // and tells the stream its chain's voice is over; every other event falls to the probe.
    bool HandleEvent(const CEvent& event) override
    {
        if (event.etType == et_setVoiceControl)
        {
            m_bVoiceControl = event.iValue != 0;
            return true;
        }
        if (event.etType == et_setGate && event.iValue == 0)
        {
            m_bFinished = true;
            m_pStream->VoiceFinished(m_iChain);
            return true;
        }
        return CTestProbe::HandleEvent(event);
    }
};

// Three voice chains, each with a probe under key 1.
class StreamVoiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The module type is registered before AddModule places it under key 1 in every dynamic
        // chain, and the stream starts only after the output is mapped.
        CAudioStream& stream = m_Rig.Stream();
        stream.RegisterModule(tm_voiceEnd, CreateTestModule<CTestVoiceEnd>);
        ASSERT_TRUE(stream.SetDynamicChainCount(3));
        ASSERT_TRUE(stream.AddModule(tm_voiceEnd, ct_allDynamic, 1));
        m_Rig.MapOutput(0, 99);
        stream.Start();
    }
    CTestVoiceEnd* Voice(int iChain) { return m_Rig.Module<CTestVoiceEnd>(iChain, 1); }
    bool Enabled(int iChain) { return m_Rig.Stream().GetChain(iChain)->IsEnabled(); }
    CEvent Allocate(int iVoiceKey, int iValue = 0)
    {
        CEvent event = MakeEvent(0, 0, 0, et_allocateVoice, 0.0f, iValue);
        event.iVoice = iVoiceKey;
        return event;
    }
    // Addressed to ct_voice, so the stream delivers it at module key 1 of the chains allocated to
    // iVoiceKey.
    CEvent ToVoice(int iVoiceKey, int etType, int iValue)
    {
        CEvent event = MakeEvent(0, ct_voice, 1, etType, 0.0f, iValue);
        event.iVoice = iVoiceKey;
        return event;
    }

    StreamRig m_Rig{0, 1};
};

TEST_F(StreamVoiceTest, AllocationEnablesOneChainPerLayerAndRecordsTheLayer)
{
    CAudioStream& stream = m_Rig.Stream();
    // Key 60 takes chain 5 with one layer; after layers become 2, key 64 takes chains 6 and 7 as
    // layers 0 and 1, so all three voices count.
    m_Rig.Post({Allocate(60), MakeEvent(0, 0, 0, et_setLayers, 0.0f, 2), Allocate(64)});
    m_Rig.Run(16);
    EXPECT_TRUE(Enabled(5) && Enabled(6) && Enabled(7));
    EXPECT_EQ(stream.GetChain(6)->GetLayer(), 0);
    EXPECT_EQ(stream.GetChain(7)->GetLayer(), 1);
    EXPECT_EQ(stream.GetVoiceUsage(), 3 + 3 * 65536);
    EXPECT_EQ(Voice(5)->m_vSamples.size(), 16u);

    // Only the two chains of key 64 receive the event; chain 5's probe sees none.
    m_Rig.Post({ToVoice(64, et_setValue, 7)});
    m_Rig.Run(16);
    EXPECT_TRUE(Voice(5)->m_vArrivals.empty());
    ASSERT_EQ(Voice(6)->m_vArrivals.size(), 1u);
    ASSERT_EQ(Voice(7)->m_vArrivals.size(), 1u);
}

TEST_F(StreamVoiceTest, LayersAreClampedToOneToFive)
{
    CAudioStream& stream = m_Rig.Stream();
    // Each pair is the value sent and the layer count expected after clamping.
    const std::pair<int, int> cases[] = {{0, 1}, {-3, 1}, {3, 3}, {9, 5}};
    for (auto c : cases)
    {
        m_Rig.Post({MakeEvent(0, 0, 0, et_setLayers, 0.0f, c.first)});
        m_Rig.Run(1);
        EXPECT_EQ(stream.GetLayers(), c.second) << c.first;
    }
}

TEST_F(StreamVoiceTest, VoiceEndsWhenEveryVoiceControlModuleFinished)
{
    CAudioStream& stream = m_Rig.Stream();
    m_Rig.Post({Allocate(60), ToVoice(60, et_setVoiceControl, 1)});
    m_Rig.Run(16);
    ASSERT_TRUE(Enabled(5));
    // Chain 6 holds no voice and its module never got voice control, so it counts as finished;
    // chain 5's module took control and has not finished.
    EXPECT_TRUE(stream.GetChain(6)->AllVoiceModulesFinished());
    EXPECT_FALSE(stream.GetChain(5)->AllVoiceModulesFinished());

    // Closing the gate makes chain 5's module call VoiceFinished, which disables the chain and
    // frees its record.
    m_Rig.Post({ToVoice(60, et_setGate, 0)});
    m_Rig.Run(16);
    EXPECT_FALSE(Enabled(5));
    EXPECT_EQ(stream.GetVoiceUsage() & 0xFFFF, 0);
    // After both runs the sample count is still that of one 16-frame run.
    EXPECT_EQ(Voice(5)->m_vSamples.size(), 16u);

    // Finishing is a voice matter: the pre and post chains stay on.
    stream.VoiceFinished(ct_pre);
    stream.VoiceFinished(ct_post);
    EXPECT_TRUE(Enabled(ct_pre) && Enabled(ct_post));
}

TEST_F(StreamVoiceTest, UnmanagedStreamEnablesNothingOnAllocation)
{
    CAudioStream& stream = m_Rig.Stream();
    // The chain count is set again after the switch to the unmanaged type; usage then shows three
    // voices with none active.
    stream.SetVoiceManagerType(1);
    ASSERT_TRUE(stream.SetDynamicChainCount(3));
    m_Rig.Post({Allocate(60)});
    m_Rig.Run(16);
    EXPECT_FALSE(Enabled(5) || Enabled(6) || Enabled(7));
    EXPECT_EQ(stream.GetVoiceUsage(), 3 << 16);
}

TEST_F(StreamVoiceTest, WithoutAVoiceManagerEveryVoicePathDoesNothing)
{
    CAudioStream& stream = m_Rig.Stream();
    // Type 7 yields no manager; chains and module are set up again under it, and usage reads 0,
    // without even a voice count.
    stream.SetVoiceManagerType(7);
    EXPECT_EQ(stream.GetVoiceManager(), nullptr);
    ASSERT_TRUE(stream.SetDynamicChainCount(2));
    ASSERT_TRUE(stream.AddModule(tm_voiceEnd, ct_allDynamic, 1));
    m_Rig.Post({Allocate(60), ToVoice(60, et_setValue, 1),
                MakeEvent(0, 0, 0, et_setUsePolyphony, 0.0f, 1),
                MakeEvent(0, 0, 0, et_setLayers, 0.0f, 3)});
    m_Rig.Run(16);
    EXPECT_FALSE(Enabled(5) || Enabled(6));
    EXPECT_EQ(stream.GetVoiceUsage(), 0);
    stream.VoiceReleased(5);
    // Chain 5 is enabled by hand, and the test expects it disabled after VoiceFinished(5) even
    // with no manager.
    stream.GetChain(5)->SetEnabled(true);
    stream.VoiceFinished(5);
    EXPECT_FALSE(Enabled(5));
}
