#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "ChainOrderReference.h"
#include "support/StreamRig.h"

namespace
{
// A pre chain of random modules and connections, built module by module so
// that every module, a later one under a key already taken too, has a handle.
class CRandomChain
{
public:
    CRandomChain(std::mt19937& rng, int cModules, int cKeys) : m_Rng(rng), m_cKeys(cKeys)
    {
        RegisterTestModules(m_Stream);
        m_pChain = m_Stream.GetChain(ct_pre);
        // Post-chain modules under the same keys: connections to them are
        // no part of the pre chain's order.
        for (int iKey = 0; iKey < cKeys; iKey += 3)
            EXPECT_TRUE(m_Stream.AddModule(tm_copy, ct_post, iKey));
        for (int i = 0; i < cModules; ++i)
        {
            const int iKey = Pick(cKeys);
            const int iType = Pick(3);
            CModule* pModule = iType == 0   ? static_cast<CModule*>(new CTestRamp)
                               : iType == 1 ? static_cast<CModule*>(new CTestCopy)
                                            : static_cast<CModule*>(new CTestAdd);
            EXPECT_TRUE(pModule->Create(&m_Stream, m_pChain, ct_pre, iKey));
            EXPECT_TRUE(m_pChain->AddModule(pModule, iKey));
            m_vModules.push_back(pModule);
            m_mapFirstOfKey.emplace(iKey, i);
            m_vFirstOfKey.push_back(m_mapFirstOfKey.at(iKey));
        }
    }

    // Reconnects every input: unconnected, to a post-chain module, or to a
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
                    ASSERT_TRUE(pModule->Connect(iInput, 0, 0, 0));
                else if (dDraw >= 0.9 * dConnected)
                    ASSERT_TRUE(pModule->Connect(iInput, ct_post, 3 * Pick((m_cKeys + 2) / 3), 0));
                else
                {
                    const int iSource = share(m_Rng) < dForward ? Pick(static_cast<int>(i) + 1)
                                                                : Pick(static_cast<int>(m_vModules.size()));
                    const int iKey = m_vModules[static_cast<size_t>(iSource)]->GetKey();
                    ASSERT_TRUE(pModule->Connect(iInput, ct_pre, iKey, 0));
                }
            }
        }
    }

    // Marks some modules (and so everything upstream of them), then unmarks
    // others, which leaves unmarked modules between marked ones.
    void Remark(double dMarked, double dUnmarked)
    {
        std::uniform_real_distribution<double> share(0.0, 1.0);
        for (CModule* pModule : m_vModules)
            if (share(m_Rng) < dMarked)
                pModule->Reach();
        m_pChain->UpdateMarks();
        for (CModule* pModule : m_vModules)
            if (share(m_Rng) < dUnmarked)
                pModule->SetMarked(false);
    }

    // Rebuilds the order over stale zmodes and orders, and checks it against
    // the plain form's: the order, and the zmode and place of every marked
    // module, while the unmarked keep theirs.
    void RebuildAndCompare(int* pcLoopModules, int* pcMarked)
    {
        const ChainOrderResult expected = ChainOrderReference::Build(Input());
        std::vector<bool> vStaleZMode;
        for (CModule* pModule : m_vModules)
        {
            vStaleZMode.push_back(Pick(2) == 1);
            pModule->SetZMode(vStaleZMode.back());
            pModule->SetOrder(-7);
        }
        m_pChain->RequestRebuild();
        ASSERT_TRUE(m_pChain->RebuildOrder());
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
                if (iChain == ct_pre)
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
    int Pick(int cChoices) { return std::uniform_int_distribution<int>(0, cChoices - 1)(m_Rng); }

    std::mt19937& m_Rng;
    int m_cKeys;
    CAudioStream m_Stream;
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
                chain.Remark(iRound == 0 ? 1.0 : 0.3, iRound >= 2 ? 0.3 : 0.0);
                chain.RebuildAndCompare(&cLoopModules, &cMarked);
                if (HasFatalFailure())
                    return;
            }
        }
    }
    // The cases hold modules on loops and modules off them.
    EXPECT_GT(cLoopModules, 0);
    EXPECT_GT(cMarked - cLoopModules, 0);
}
