#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

#include "ChainOrderReference.h"
#include "support/StreamRig.h"

namespace
{
// A chain of random modules and connections, built module by module so that
// every module, a later one under a key already taken too, has a handle: the
// pre chain of a stream of its own, or a chain of a given stream.
class CRandomChain
{
public:
    CRandomChain(std::mt19937& rng, int cModules, int cKeys) : CRandomChain(rng, cModules, cKeys, m_OwnStream, ct_pre)
    {
    }
    CRandomChain(std::mt19937& rng, int cModules, int cKeys, CAudioStream& stream, int iChain)
        : m_Rng(rng), m_cKeys(cKeys), m_Stream(stream), m_iChain(iChain)
    {
        m_pChain = m_Stream.GetChain(iChain);
        m_pChain->SetEnabled(true);
        if (&stream == &m_OwnStream)
        {
            RegisterTestModules(m_Stream);
            // Post-chain modules under the same keys: connections to them
            // are no part of the chain's order.
            for (int iKey = 0; iKey < cKeys; iKey += 3)
                EXPECT_TRUE(m_Stream.AddModule(tm_copy, ct_post, iKey));
        }
        for (int i = 0; i < cModules; ++i)
        {
            const int iKey = Pick(cKeys);
            const int iType = Pick(3);
            CModule* pModule = iType == 0   ? static_cast<CModule*>(new CTestRamp)
                               : iType == 1 ? static_cast<CModule*>(new CTestCopy)
                                            : static_cast<CModule*>(new CTestAdd);
            EXPECT_TRUE(pModule->Create(&m_Stream, m_pChain, iChain, iKey));
            EXPECT_TRUE(m_pChain->AddModule(pModule, iKey));
            m_vModules.push_back(pModule);
            m_mapFirstOfKey.emplace(iKey, i);
            m_vFirstOfKey.push_back(m_mapFirstOfKey.at(iKey));
        }
    }

    // The chain of the modules under every third key that connections lead
    // to outside the chain: post for the pre chain, pre for a voice chain.
    int OtherChain() const { return m_iChain == ct_pre ? ct_post : ct_pre; }

    // Reconnects every input: unconnected, to another chain's module, or to a
    // module of the chain, with a given share of them added no later than
    // the input's module (the rest may close loops, self-loops among them).
    void Rewire(double dConnected, double dForward)
    {
        std::uniform_real_distribution<double> share(0.0, 1.0);
        for (size_t i = 0; i < m_vModules.size(); ++i)
        {
            CModule* pModule = m_vModules[i];
            for (int iInput = 0; iInput < pModule->GetInputCount(); ++iInput)
            {
                const double dDraw = share(m_Rng);
                if (dDraw >= dConnected)
                    ASSERT_TRUE(m_pChain->Connect(static_cast<int>(i), iInput, 0, 0, 0));
                else if (dDraw >= 0.9 * dConnected)
                    ASSERT_TRUE(m_pChain->Connect(static_cast<int>(i), iInput, OtherChain(), 3 * Pick((m_cKeys + 2) / 3), 0));
                else
                {
                    const int iSource = share(m_Rng) < dForward ? Pick(static_cast<int>(i) + 1)
                                                                : Pick(static_cast<int>(m_vModules.size()));
                    const int iKey = m_vModules[static_cast<size_t>(iSource)]->GetKey();
                    ASSERT_TRUE(m_pChain->Connect(static_cast<int>(i), iInput, m_iChain, iKey, 0));
                }
            }
        }
    }

    // Marks as the stream does: reaches some modules (and so everything
    // upstream of them), as the stream reaches its always-run modules, then
    // the chain marks what was reached. A reached module that shares its key
    // with an earlier, unreached one is ordered by that module's sources,
    // which leaves unmarked modules between marked ones.
    void Remark(double dReached)
    {
        std::uniform_real_distribution<double> share(0.0, 1.0);
        for (CModule* pModule : m_vModules)
            if (share(m_Rng) < dReached)
                pModule->Reach();
        m_pChain->MarkReached();
    }

    // Rebuilds the order when the edits ask for one, and checks it against
    // the plain form's: the order, and the zmode and place of every marked
    // module, while the unmarked keep theirs (made stale here). Counts the
    // rebuilds in pcRebuilt.
    void RebuildAndCompare(int* pcLoopModules, int* pcMarked, int* pcRebuilt, int* pcUnmarkedUpstream = nullptr)
    {
        const ChainOrderInput input = Input();
        const ChainOrderResult expected = ChainOrderReference::Build(input);
        if (pcUnmarkedUpstream != nullptr)
            *pcUnmarkedUpstream += CountUnmarkedUpstream(input);
        std::vector<bool> vStaleZMode;
        for (CModule* pModule : m_vModules)
        {
            vStaleZMode.push_back(Pick(2) == 1);
            if (pModule->IsMarked())
                continue;
            pModule->SetZMode(vStaleZMode.back());
            pModule->SetOrder(-7);
        }
        *pcRebuilt += m_pChain->RebuildOrder() ? 1 : 0;
        ASSERT_EQ(m_pChain->GetOrderCount(), static_cast<int>(expected.vOrder.size()));
        bool bAnyZMode = false;
        for (int i = 0; i < m_pChain->GetOrderCount(); ++i)
        {
            const int iExpected = expected.vOrder[static_cast<size_t>(i)];
            ASSERT_EQ(m_pChain->GetOrderedModule(i), m_vModules[static_cast<size_t>(iExpected)]) << "position " << i;
        }
        for (size_t i = 0; i < m_vModules.size(); ++i)
        {
            const CModule* pModule = m_vModules[i];
            if (pModule->IsMarked())
            {
                ASSERT_EQ(pModule->GetZMode(), expected.vZMode[i]) << "module " << i;
                ASSERT_EQ(m_pChain->GetOrderedModule(pModule->GetOrder()), pModule) << "module " << i;
                bAnyZMode = bAnyZMode || expected.vZMode[i];
                *pcLoopModules += expected.vZMode[i] ? 1 : 0;
                ++*pcMarked;
            }
            else
            {
                ASSERT_EQ(pModule->GetZMode(), vStaleZMode[i]) << "module " << i;
                ASSERT_EQ(pModule->GetOrder(), -7) << "module " << i;
            }
        }
        ASSERT_EQ(m_pChain->GetZMode(), bAnyZMode);
    }

    // The plain form's input, read from the modules' connections.
    ChainOrderInput Input() const
    {
        ChainOrderInput input;
        input.vFirstOfKey = m_vFirstOfKey;
        for (const CModule* pModule : m_vModules)
        {
            std::vector<int> vSources;
            for (int iInput = 0; iInput < pModule->GetInputCount(); ++iInput)
            {
                int iChain = 0;
                int iKey = 0;
                EXPECT_TRUE(pModule->GetConnection(iInput, &iChain, &iKey, nullptr));
                if (iChain == m_iChain)
                {
                    const auto it = m_mapFirstOfKey.find(iKey);
                    vSources.push_back(it != m_mapFirstOfKey.end() ? it->second : -1);
                }
            }
            input.vSources.push_back(vSources);
            input.vMarked.push_back(pModule->IsMarked());
        }
        return input;
    }

private:
    // The marked modules whose order follows an unmarked module.
    static int CountUnmarkedUpstream(const ChainOrderInput& input)
    {
        int cFound = 0;
        for (size_t i = 0; i < input.vMarked.size(); ++i)
        {
            if (!input.vMarked[i])
                continue;
            std::vector<bool> vUpstream(input.vMarked.size(), false);
            ChainOrderReference::CollectUpstream(input, input.vFirstOfKey[i], vUpstream);
            for (size_t k = 0; k < vUpstream.size(); ++k)
            {
                if (vUpstream[k] && !input.vMarked[k])
                {
                    ++cFound;
                    break;
                }
            }
        }
        return cFound;
    }

    int Pick(int cChoices) { return std::uniform_int_distribution<int>(0, cChoices - 1)(m_Rng); }

    std::mt19937& m_Rng;
    int m_cKeys;
    CAudioStream m_OwnStream;
    CAudioStream& m_Stream;
    int m_iChain;
    CChain* m_pChain = nullptr;
    std::vector<CModule*> m_vModules;
    std::map<int, int> m_mapFirstOfKey;
    std::vector<int> m_vFirstOfKey;
};
} // namespace

// Random chains of every size up to the largest (so upstream sets of one to
// four words), keys shared by several modules, connections from sparse to
// dense and from nearly loop-free to full of loops, cross-chain connections,
// and marks that leave unmarked modules upstream of marked ones; each chain
// is rewired and rebuilt a few times, and once remarked without a rewiring.
TEST(ChainOrderAgainstReference, RandomChainsOrderAndZModeAsThePlainWalks)
{
    std::mt19937 rng(20261215);
    const int rgcSizes[] = {1, 2, 3, 5, 8, 13, 30, 63, 64, 65, 100, 128, 129, 191, 200, 256};
    const double rgdConnected[] = {0.2, 0.5, 0.9};
    const double rgdForward[] = {0.97, 0.8, 0.3};
    int cLoopModules = 0;
    int cMarked = 0;
    int cUnmarkedUpstream = 0;
    int cRebuilt = 0;
    for (int cModules : rgcSizes)
    {
        for (int iCase = 0; iCase < 6; ++iCase)
        {
            SCOPED_TRACE(testing::Message() << cModules << " modules, case " << iCase);
            // Keys for all, or for fewer, so that some are shared.
            const int cKeys = iCase % 2 == 0 ? cModules : cModules / 2 + 1;
            CRandomChain chain(rng, cModules, cKeys);
            // Round 2 changes marks alone: the upstream sets of round 1 stand.
            for (int iRound = 0; iRound < 4; ++iRound)
            {
                if (iRound != 2)
                    chain.Rewire(rgdConnected[(iCase + iRound) % 3], rgdForward[(iCase / 2 + iRound) % 3]);
                chain.Remark(iRound == 0 ? 1.0 : iRound == 1 ? 0.3 : 0.05);
                chain.RebuildAndCompare(&cLoopModules, &cMarked, &cRebuilt, &cUnmarkedUpstream);
                if (HasFatalFailure())
                    return;
            }
        }
    }
    // The cases hold modules on loops and modules off them, and modules
    // ordered after unmarked ones.
    EXPECT_GT(cLoopModules, 0);
    EXPECT_GT(cMarked - cLoopModules, 0);
    EXPECT_GT(cUnmarkedUpstream, 0);
    EXPECT_GT(cRebuilt, 300);
}

// Voice chains built alike, each wired and marked in turn as one of a few
// settings: a rebuild takes the order remembered for the same sources and
// marks, its own or another chain's, and must give the plain walks' order.
// One chain of each stream has another layout of the same size.
TEST(ChainOrderAgainstReference, RememberedOrdersAsThePlainWalks)
{
    const int rgcSizes[] = {2, 5, 24, 64, 65, 130};
    const double rgdConnected[] = {0.2, 0.5, 0.9};
    const double rgdForward[] = {0.97, 0.8, 0.3};
    const int kcChains = 4;
    std::mt19937 rng;
    std::mt19937 choices(20261216);
    int cLoopModules = 0;
    int cMarked = 0;
    int cRebuilt = 0;
    for (int cModules : rgcSizes)
    {
        for (int iCase = 0; iCase < 2; ++iCase)
        {
            SCOPED_TRACE(testing::Message() << cModules << " modules, case " << iCase);
            CAudioStream stream;
            RegisterTestModules(stream);
            ASSERT_TRUE(stream.SetDynamicChainCount(kcChains));
            const int cKeys = iCase == 0 ? cModules : cModules / 2 + 1;
            for (int iKey = 0; iKey < cKeys; iKey += 3)
                ASSERT_TRUE(stream.AddModule(tm_copy, ct_pre, iKey));
            std::vector<std::unique_ptr<CRandomChain>> vChains;
            for (int k = 0; k < kcChains; ++k)
            {
                rng.seed(k + 1 < kcChains ? 7 : 8);
                vChains.push_back(
                    std::make_unique<CRandomChain>(rng, cModules, cKeys, stream, ct_dynamic + k));
            }
            for (int iRound = 0; iRound < 10; ++iRound)
            {
                for (std::unique_ptr<CRandomChain>& pChain : vChains)
                {
                    // Three wirings, and for each two ways to mark.
                    const int iWiring = std::uniform_int_distribution<int>(0, 2)(choices);
                    const int iMarks = std::uniform_int_distribution<int>(0, 1)(choices);
                    rng.seed(100 + iWiring);
                    pChain->Rewire(rgdConnected[iWiring], rgdForward[(iWiring + iCase) % 3]);
                    rng.seed(200 + iMarks);
                    pChain->Remark(iMarks == 0 ? 1.0 : 0.1);
                    pChain->RebuildAndCompare(&cLoopModules, &cMarked, &cRebuilt);
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
    EXPECT_GT(cLoopModules, 0);
    EXPECT_GT(cMarked - cLoopModules, 0);
    EXPECT_GT(cRebuilt, 200) << cRebuilt;
}

// Two voice chains whose sources and marks are the same, but whose second
// module shares the first one's key in one of them: that module is ordered
// by the first module's sources there, so the orders differ, and neither
// chain may take the other's.
TEST(ChainOrderAgainstReference, RememberedOrderStaysWithItsLayout)
{
    CAudioStream stream;
    RegisterTestModules(stream);
    ASSERT_TRUE(stream.SetDynamicChainCount(2));
    const int rgrgiKeys[2][3] = {{10, 11, 12}, {10, 10, 12}};
    std::vector<std::vector<CModule*>> vModules(2);
    for (int k = 0; k < 2; ++k)
    {
        const int iChain = ct_dynamic + k;
        CChain* pChain = stream.GetChain(iChain);
        pChain->SetEnabled(true);
        for (int i = 0; i < 3; ++i)
        {
            CModule* pModule = new CTestCopy;
            ASSERT_TRUE(pModule->Create(&stream, pChain, iChain, rgrgiKeys[k][i]));
            ASSERT_TRUE(pChain->AddModule(pModule, rgrgiKeys[k][i]));
            vModules[static_cast<size_t>(k)].push_back(pModule);
        }
        // The second and third modules read the first.
        ASSERT_TRUE(pChain->Connect(1, 0, iChain, 10, 0));
        ASSERT_TRUE(pChain->Connect(2, 0, iChain, 10, 0));
        for (CModule* pModule : vModules[static_cast<size_t>(k)])
            pModule->Reach();
        pChain->MarkReached();
    }
    // By the rule: the first module, then the third after it, ahead of the
    // second, which follows its key's first module, fed by nothing there.
    const int rgrgiExpected[2][3] = {{0, 2, 1}, {1, 0, 2}};
    for (int k = 0; k < 2; ++k)
    {
        CChain* pChain = stream.GetChain(ct_dynamic + k);
        ASSERT_TRUE(pChain->RebuildOrder());
        ASSERT_EQ(pChain->GetOrderCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pChain->GetOrderedModule(i), vModules[static_cast<size_t>(k)][rgrgiExpected[k][i]])
                << "chain " << k << ", position " << i;
    }
}
