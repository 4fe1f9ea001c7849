#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "Velto/modules/VeltoModules.h"
#include "kab/flow/CAudioStream.h"
#include "kab/flow/CChain.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_2Multiply.h"
#include "kab/module/CModule_Noise.h"
#include "support/StreamRig.h"
#include "support/WorkingFolder.h"

// A module keeps its preparation from one sub-block to the next while nothing
// it prepares from changed (CModule::PrepareBlock). The full form, every module
// bound and prepared before every sub-block, is what a stream does after
// ForgetPreparations: these tests run the same graphs and events through a
// stream that keeps preparations and one that forgets them before every pass,
// and compare them bit for bit.
namespace
{
constexpr int tm_countedMultiply = 60301;

// A multiplier that counts its preparations.
class CCountedMultiply : public CModule_2Multiply
{
public:
    bool Prepare() override
    {
        ++m_cPrepares;
        return CModule_2Multiply::Prepare();
    }
    int m_cPrepares = 0;
};

CModule* CreateCountedMultiply()
{
    return new (std::nothrow) CCountedMultiply;
}

// Noise modules take their seeds from one counter, so the twins' would play
// different noise: they stand in for them with seeds of their own, the same
// in both twins, drawn again from the first for each twin.
constexpr int tm_pairedNoise = 60302;
uint32_t s_uPairedSeed = 0;

CModule* CreatePairedNoise()
{
    return new (std::nothrow) CModule_Noise(++s_uPairedSeed);
}

// Every module type a stream of the product knows, the engine's and the
// product's, read from its registry: a new module cannot escape these tests.
// Those that keep their preparation and those that prepare every sub-block,
// those whose flags move with their state among them (a glide, a smoother
// that falls silent, a held sample). The counting multiplier is drawn as often
// as a tenth of them, so that its preparations count.
std::vector<int> GraphTypes()
{
    CAudioStream stream;
    for (const ModuleTypeFactory& type : kprgVeltoModules)
        stream.RegisterModule(type.iType, type.pfnFactory);
    std::vector<int> vTypes = stream.GetRegistry().GetTypes();
    std::replace(vTypes.begin(), vTypes.end(), static_cast<int>(mt_noise), tm_pairedNoise);
    const size_t cCounted = vTypes.size() / 10;
    vTypes.insert(vTypes.end(), cCounted, tm_countedMultiply);
    return vTypes;
}
const float krgValues[] = {0.0f, 0.0f, 1.0f, 0.5f, -2.0f, 1e-7f, 3.0f};

// Where a cursor points: the start of its source's buffer, of the stream's
// silence, or elsewhere, and how far past it.
struct CursorPlace
{
    int iWhere;
    std::ptrdiff_t iOffset;
    bool operator==(const CursorPlace& other) const
    {
        return iWhere == other.iWhere && (iWhere == 2 || iOffset == other.iOffset);
    }
};

CursorPlace PlaceOf(const float* pCursor, const OutputPort& source, const CAudioStream& stream)
{
    if (source.pBuffer != nullptr && pCursor >= source.pBuffer &&
        pCursor <= source.pBuffer + COutputManager::kcBufferSamples)
        return {0, pCursor - source.pBuffer};
    const float* pZero = stream.GetZeroBuffer();
    if (pCursor >= pZero && pCursor <= pZero + CAudioStream::kcMaxBlock)
        return {1, pCursor - pZero};
    return {2, 0};
}

template <class TPort>
void ExpectSameFlags(const TPort& kept, const TPort& full)
{
    EXPECT_EQ(kept.bZero, full.bZero);
    EXPECT_EQ(kept.bStatic, full.bStatic);
    EXPECT_EQ(kept.bDynamic, full.bDynamic);
}

// Two streams of one random graph: a pre chain fed by the host and a post
// chain that the host outputs read, connections within and across them that
// close loops too. Every change goes to both.
class CTwinGraphs
{
public:
    CTwinGraphs(std::mt19937& rng, int cPre, int cPost) : m_Rng(rng), m_cPre(cPre), m_cPost(cPost)
    {
        for (StreamRig* pRig : {&m_Kept, &m_Full})
        {
            pRig->Stream().RegisterModule(tm_countedMultiply, CreateCountedMultiply);
            pRig->Stream().RegisterModule(tm_pairedNoise, CreatePairedNoise);
            for (const ModuleTypeFactory& type : kprgVeltoModules)
                pRig->Stream().RegisterModule(type.iType, type.pfnFactory);
        }
        static const std::vector<int> s_vGraphTypes = GraphTypes();
        std::vector<int> vTypes;
        for (int i = 0; i < cPre + cPost; ++i)
            vTypes.push_back(s_vGraphTypes[static_cast<size_t>(Pick(static_cast<int>(s_vGraphTypes.size())))]);
        const int iSecondOutput = Pick(2);
        for (StreamRig* pRig : {&m_Kept, &m_Full})
        {
            s_uPairedSeed = 0;
            CAudioStream& stream = pRig->Stream();
            EXPECT_TRUE(stream.AddModule(mt_buffer, ct_pre, 0));
            for (int i = 0; i < cPre + cPost; ++i)
                EXPECT_TRUE(stream.AddModule(vTypes[static_cast<size_t>(i)], i < cPre ? ct_pre : ct_post,
                                             1 + (i < cPre ? i : i - cPre)));
            pRig->MapInput(0, 0);
            pRig->MapOutput(0, 1);
            pRig->MapOutput(1, cPost, iSecondOutput);
            stream.GetChain(ct_pre)->SetEnabled(true);
            stream.GetChain(ct_post)->SetEnabled(true);
            stream.Start();
        }
        for (int iChain : {ct_pre, ct_post})
            for (int iKey = 1; iKey <= (iChain == ct_pre ? cPre : cPost); ++iKey)
                for (int iInput = 0; iInput < Module(m_Kept, iChain, iKey)->GetInputCount(); ++iInput)
                    Rewire(iChain, iKey, iInput);
    }

    // One random change: a value, a connection, a cleared output, the rate or
    // a chain switched off or on.
    void Change()
    {
        const int iChain = Pick(2) == 0 ? ct_pre : ct_post;
        const int iKey = 1 + Pick(iChain == ct_pre ? m_cPre : m_cPost);
        switch (Pick(9))
        {
        case 8:
            // Off now and then, and on again at the next such change.
            m_rgbEnabled[iChain - ct_pre] = !m_rgbEnabled[iChain - ct_pre];
            Post(MakeEvent(0, iChain, 0, et_setChainEnabled, 0.0f, m_rgbEnabled[iChain - ct_pre] ? 1 : 0));
            break;
        case 0:
        case 1:
        {
            const int iInput = Pick(Module(m_Kept, iChain, iKey)->GetInputCount() + 1);
            if (iInput < Module(m_Kept, iChain, iKey)->GetInputCount())
                Rewire(iChain, iKey, iInput);
            break;
        }
        case 2:
            Post(MakeEvent(0, iChain, iKey, et_clearOutputs));
            break;
        case 3:
        {
            const float fRate = Pick(2) == 0 ? 44100.0f : 48000.0f;
            for (StreamRig* pRig : {&m_Kept, &m_Full})
                pRig->Stream().SetSampleRate(fRate);
            break;
        }
        default:
            Post(MakeEvent(0, iChain, iKey, et_setValue,
                           krgValues[Pick(static_cast<int>(std::size(krgValues)))]));
            break;
        }
    }

    // One pass of cLength samples through both, the full one forgetting
    // every preparation first.
    void Run(int cLength)
    {
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        std::vector<float> vInput(static_cast<size_t>(cLength));
        // A silent host input now and then lets its flags matter.
        const bool bSilent = Pick(4) == 0;
        for (float& f : vInput)
            f = bSilent ? 0.0f : sample(m_Rng);
        for (StreamRig* pRig : {&m_Kept, &m_Full})
            pRig->SetInput(0, cLength, [&](int i) { return vInput[static_cast<size_t>(i)]; });
        m_Full.Stream().ForgetPreparations();
        m_Kept.Run(cLength);
        m_Full.Run(cLength);
    }

    // Every module's ports: flags, cursors, buffers and bindings, and the
    // host outputs.
    void ExpectSame()
    {
        for (int k = 0; k < 2; ++k)
            ASSERT_EQ(0, std::memcmp(m_Kept.Output(k).data(), m_Full.Output(k).data(),
                                     sizeof(float) * m_Kept.Output(k).size()))
                << "host output " << k;
        for (int iChain : {ct_pre, ct_post})
            for (int iKey = iChain == ct_pre ? 0 : 1; iKey <= (iChain == ct_pre ? m_cPre : m_cPost); ++iKey)
                ExpectSameModule(iChain, iKey);
    }

    int CountedPrepares(StreamRig& rig)
    {
        int cPrepares = 0;
        for (int iChain : {ct_pre, ct_post})
            for (int iKey = 1; iKey <= (iChain == ct_pre ? m_cPre : m_cPost); ++iKey)
                if (const auto* pCounted = dynamic_cast<const CCountedMultiply*>(Module(rig, iChain, iKey)))
                    cPrepares += pCounted->m_cPrepares;
        return cPrepares;
    }
    StreamRig& Kept() { return m_Kept; }
    StreamRig& Full() { return m_Full; }

private:
    static CModule* Module(StreamRig& rig, int iChain, int iKey)
    {
        return rig.Stream().GetChain(iChain)->FindModule(iKey);
    }

    void ExpectSameModule(int iChain, int iKey)
    {
        const CModule* pKept = Module(m_Kept, iChain, iKey);
        const CModule* pFull = Module(m_Full, iChain, iKey);
        SCOPED_TRACE(testing::Message() << "chain " << iChain << ", key " << iKey << ", "
                                        << typeid(*pKept).name());
        for (int i = 0; i < pKept->GetOutputCount(); ++i)
        {
            const OutputPort& kept = pKept->GetOutputPort(i);
            const OutputPort& full = pFull->GetOutputPort(i);
            SCOPED_TRACE(testing::Message() << "output " << i);
            ExpectSameFlags(kept, full);
            EXPECT_EQ(kept.bPreviousStatic, full.bPreviousStatic);
            EXPECT_EQ(kept.pLastSample - kept.pBuffer, full.pLastSample - full.pBuffer);
            if (kept.ppCursor != nullptr)
            {
                EXPECT_EQ(*kept.ppCursor - kept.pBuffer, *full.ppCursor - full.pBuffer);
            }
            ASSERT_EQ(0, std::memcmp(kept.pBuffer, full.pBuffer, sizeof(float) * COutputManager::kcBufferSamples));
        }
        for (int i = 0; i < pKept->GetInputCount(); ++i)
        {
            const InputPort& kept = pKept->GetInputPort(i);
            const InputPort& full = pFull->GetInputPort(i);
            SCOPED_TRACE(testing::Message() << "input " << i);
            ExpectSameFlags(kept, full);
            EXPECT_EQ(kept.brRule, full.brRule);
            EXPECT_TRUE(PlaceOf(*kept.ppCursor, *kept.pSourcePort, m_Kept.Stream()) ==
                        PlaceOf(*full.ppCursor, *full.pSourcePort, m_Full.Stream()));
        }
    }

    // Input iInput of a module unconnected, or connected to a module of the
    // pre chain or, for a post-chain module, of either chain.
    void Rewire(int iChain, int iKey, int iInput)
    {
        CEvent connect = MakeEvent(0, iChain, iKey, et_connect);
        connect.iExtra1 = iInput;
        if (Pick(5) == 0)
        {
            connect.SetSourceChain(0);
        }
        else
        {
            const int iSourceChain = iChain == ct_post && Pick(2) == 0 ? ct_post : ct_pre;
            const int iSourceKey = Pick(1 + (iSourceChain == ct_pre ? m_cPre : m_cPost));
            const CModule* pSource = Module(m_Kept, iSourceChain, iSourceKey);
            // A module without outputs (a meter) feeds nothing.
            if (pSource == nullptr || pSource->GetOutputCount() == 0)
                return Rewire(iChain, iKey, iInput);
            connect.SetSourceChain(iSourceChain);
            connect.iValue = iSourceKey;
            connect.iExtra0 = Pick(pSource->GetOutputCount());
        }
        Post(connect);
    }

    void Post(const CEvent& event)
    {
        m_Kept.Post({event});
        m_Full.Post({event});
    }

    int Pick(int cChoices) { return std::uniform_int_distribution<int>(0, cChoices - 1)(m_Rng); }

    std::mt19937& m_Rng;
    int m_cPre;
    int m_cPost;
    bool m_rgbEnabled[2] = {true, true};
    StreamRig m_Kept{1, 2};
    StreamRig m_Full{1, 2};
};
} // namespace

// The random graphs run in a fresh temporary folder made the current
// directory, where a debug recorder among their modules writes its files;
// the folder goes when the test ends.
class PreparationReuseInFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_Folder.Path().empty()); }

private:
    CWorkingFolder m_Folder{"velto-preparation"};
};

// Random graphs, small to large, under a stream of random changes between
// passes of random lengths: bindings, flags, cursors and every output bit as
// the full preparation leaves them, and the kept preparations really kept.
TEST_F(PreparationReuseInFolder, RandomGraphsAndChangesAsTheFullPreparation)
{
    std::mt19937 rng(20261215);
    const int rgcSizes[][2] = {{1, 1}, {2, 3}, {5, 4}, {12, 8}, {30, 20}};
    int cKeptPrepares = 0;
    int cFullPrepares = 0;
    for (const auto& sizes : rgcSizes)
    {
        for (int iCase = 0; iCase < 8; ++iCase)
        {
            SCOPED_TRACE(testing::Message() << sizes[0] << "+" << sizes[1] << " modules, case " << iCase);
            CTwinGraphs graphs(rng, sizes[0], sizes[1]);
            for (int iPass = 0; iPass < 60; ++iPass)
            {
                SCOPED_TRACE(testing::Message() << "pass " << iPass);
                // Runs of quiet passes between bursts of changes.
                const int cChanges = iPass % 6 == 0 ? std::uniform_int_distribution<int>(1, 4)(rng) : 0;
                for (int i = 0; i < cChanges; ++i)
                    graphs.Change();
                graphs.Run(std::uniform_int_distribution<int>(1, CAudioStream::kcMaxBlock)(rng));
                graphs.ExpectSame();
                if (testing::Test::HasFatalFailure())
                    return;
            }
            cKeptPrepares += graphs.CountedPrepares(graphs.Kept());
            cFullPrepares += graphs.CountedPrepares(graphs.Full());
        }
    }
    EXPECT_LT(cKeptPrepares, cFullPrepares / 2);
}

// A multiplier of two constants in the post chain: what makes it prepare
// again on the next pass, and then keep that preparation on the pass after.
TEST(PreparationReuse, KeptUntilAnEventASourcesFlagsAConnectionOrTheRateChange)
{
    struct Case
    {
        const char* szChange;
        std::vector<CEvent> vEvents;
        float fRate;
        int cPrepares;
        float fOutput;
    };
    CEvent disconnect = MakeEvent(0, ct_post, 1, et_connect);
    disconnect.SetSourceChain(0);
    disconnect.iExtra1 = 1;
    const Case rgCases[] = {
        {"nothing", {}, 48000.0f, 0, 6.0f},
        {"a source's value, not its flags", {MakeEvent(0, ct_pre, 1, et_setValue, 4.0f)}, 48000.0f, 0, 12.0f},
        {"a source's flags", {MakeEvent(0, ct_pre, 2, et_setValue, 0.0f)}, 48000.0f, 1, 0.0f},
        {"an event of its own", {MakeEvent(0, ct_post, 1, et_setValue, 5.0f)}, 48000.0f, 1, 0.0f},
        {"a connection", {disconnect}, 48000.0f, 1, 20.0f},
        {"the rate", {}, 44100.0f, 1, 20.0f},
    };
    StreamRig rig(0, 1);
    rig.Stream().RegisterModule(tm_countedMultiply, CreateCountedMultiply);
    ASSERT_TRUE(rig.Stream().AddModule(mt_static, ct_pre, 1));
    ASSERT_TRUE(rig.Stream().AddModule(mt_static, ct_pre, 2));
    auto* pCounted = rig.Add<CCountedMultiply>(tm_countedMultiply, ct_post, 1);
    ASSERT_NE(pCounted, nullptr);
    ASSERT_TRUE(rig.Stream().Connect(ct_pre, 1, 0, ct_post, 1, 0));
    ASSERT_TRUE(rig.Stream().Connect(ct_pre, 2, 0, ct_post, 1, 1));
    rig.MapOutput(0, 1);
    rig.Stream().GetChain(ct_pre)->SetEnabled(true);
    rig.Stream().GetChain(ct_post)->SetEnabled(true);
    rig.Stream().Start();
    rig.Post({MakeEvent(0, ct_pre, 1, et_setValue, 2.0f), MakeEvent(0, ct_pre, 2, et_setValue, 3.0f)});
    rig.Run(64);
    rig.Run(64);
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szChange);
        rig.Post(c.vEvents);
        rig.Stream().SetSampleRate(c.fRate);
        const int cBefore = pCounted->m_cPrepares;
        rig.Run(64);
        EXPECT_EQ(pCounted->m_cPrepares - cBefore, c.cPrepares);
        EXPECT_EQ(rig.Output(0)[63], c.fOutput);
        rig.Run(64);
        EXPECT_EQ(pCounted->m_cPrepares - cBefore, c.cPrepares);
        EXPECT_EQ(rig.Output(0)[63], c.fOutput);
    }
}

// An idle glide keeps its preparation, but its chain's enabling asks it to
// jump to the next target only until it is prepared again: a target that comes
// a pass later glides.
TEST(PreparationReuse, AnIdleGlidePreparesAgainWhenItsChainIsEnabled)
{
    StreamRig rig(0, 1);
    ASSERT_TRUE(rig.Stream().AddModule(mt_inertiaV, ct_pre, 1));
    ASSERT_TRUE(rig.Stream().AddModule(mt_copy, ct_post, 1));
    ASSERT_TRUE(rig.Stream().Connect(ct_pre, 1, 0, ct_post, 1, 0));
    rig.MapOutput(0, 1);
    rig.Stream().GetChain(ct_pre)->SetEnabled(true);
    rig.Stream().GetChain(ct_post)->SetEnabled(true);
    rig.Stream().Start();
    rig.Post({MakeEvent(0, ct_pre, 1, et_setSlewUpTime, 100.0f), MakeEvent(0, ct_pre, 1, et_setSlewDownTime, 100.0f),
              MakeEvent(0, ct_pre, 1, et_setValue, 1.0f)});
    rig.Run(64);
    rig.Run(64);
    ASSERT_EQ(rig.Output(0)[63], 1.0f);
    rig.Post({MakeEvent(0, ct_pre, 0, et_setChainEnabled, 0.0f, 0)});
    rig.Run(64);
    rig.Post({MakeEvent(0, ct_pre, 0, et_setChainEnabled, 0.0f, 1)});
    rig.Run(64);
    rig.Run(64);
    rig.Post({MakeEvent(0, ct_pre, 1, et_setValue, 0.0f)});
    rig.Run(64);
    EXPECT_GT(rig.Output(0)[63], 0.9f);
    EXPECT_LT(rig.Output(0)[63], 1.0f);
}
