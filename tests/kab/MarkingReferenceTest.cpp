// The stream's marking against its plain form (MarkingReference.h) over random
// graphs across the pre, post and voice chains, rewired and grown pass after
// pass: every module is marked exactly when the plain walk reaches it, and a
// module hears of its mark (ActivityChanged) exactly when the mark changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "MarkingReference.h"
#include "support/StreamRig.h"

namespace
{
struct Node
{
    int iChain;
    int iKey;
    int cInputs;
};

class CMarkedGraph
{
public:
    CMarkedGraph(std::mt19937& rng, int cModules) : m_Rng(rng)
    {
        EXPECT_TRUE(m_Rig.Stream().SetDynamicChainCount(m_cVoiceChains));
        // The host output's module, a voice probe that always runs and feeds
        // nothing, and the rest drawn among constants, copies and adds; voice
        // modules are added to every voice chain under the same key.
        Add(ct_post, tm_copy);
        AddProbes();
        for (int i = 0; i < cModules; ++i)
        {
            const int rgiChains[] = {ct_pre, ct_post, ct_allDynamic, ct_allDynamic};
            const int rgiTypes[] = {tm_constant, tm_copy, tm_add, tm_add};
            Add(rgiChains[Pick(4)], rgiTypes[Pick(4)]);
        }
        m_Rig.MapOutput(0, 0);
        m_Rig.Stream().Start();
    }

    // Reconnects each input with the given chance: to nothing, to a module of
    // any chain, or (a voice module) to the same key in each voice chain's
    // own.
    void Rewire(double dChance)
    {
        std::uniform_real_distribution<double> share(0.0, 1.0);
        for (const Node& node : m_vNodes)
            for (int iInput = 0; iInput < node.cInputs; ++iInput)
            {
                if (share(m_Rng) >= dChance)
                    continue;
                const double dDraw = share(m_Rng);
                const Node& source = m_vNodes[static_cast<size_t>(Pick(static_cast<int>(m_vNodes.size())))];
                int iSourceChain = ChainOf(source);
                int iSourceKey = source.iKey;
                int iChain = ChainOf(node);
                if (dDraw < 0.1)
                    iSourceChain = 0;
                else if (dDraw < 0.3 && node.iChain == ct_allDynamic && source.iChain == ct_allDynamic)
                    iSourceChain = iChain = ct_allDynamic;
                ASSERT_TRUE(m_Rig.Stream().Connect(iSourceChain, iSourceKey, 0, iChain, node.iKey, iInput));
            }
    }

    // A module added to a running stream: it is to be told of its mark too.
    void Grow() { Add(Pick(2) == 0 ? ct_pre : ct_post, tm_copy); }

    // One voice chain less, and the voice chains made anew without their
    // modules: the connections to them name keys and a chain that are gone.
    void Revoice()
    {
        for (const Node& node : m_vNodes)
            if (node.iChain == ct_allDynamic)
                for (int iChain : Chains(node))
                    m_vvReasons.erase(m_Rig.Stream().GetChain(iChain)->FindModule(node.iKey));
        m_vNodes.erase(std::remove_if(m_vNodes.begin(), m_vNodes.end(),
                                      [](const Node& node) { return node.iChain == ct_allDynamic; }),
                       m_vNodes.end());
        ASSERT_TRUE(m_Rig.Stream().SetDynamicChainCount(--m_cVoiceChains));
        AddProbes();
    }

    void Run() { m_Rig.Run(16); }

    // Each module's mark against the plain walk's, and its activity reasons
    // against the marks it had; counts the modules and the marked ones.
    void Compare(int* pcModules, int* pcMarked)
    {
        std::set<const CModule*> reached;
        CAudioStream& stream = m_Rig.Stream();
        MarkingReference::Reach(stream, stream.GetChain(ct_post)->FindModule(0), reached);
        for (int k = 0; k < m_cVoiceChains; ++k)
            MarkingReference::Reach(stream, stream.GetChain(ct_dynamic + k)->FindModule(kiProbeKey), reached);
        for (const Node& node : m_vNodes)
            for (int iChain : Chains(node))
            {
                SCOPED_TRACE(testing::Message() << "chain " << iChain << ", key " << node.iKey);
                CModule* pModule = stream.GetChain(iChain)->FindModule(node.iKey);
                const bool bMarked = reached.count(pModule) != 0;
                EXPECT_EQ(pModule->IsMarked(), bMarked);
                ++*pcModules;
                *pcMarked += bMarked ? 1 : 0;
                if (CTestCopy* pCopy = dynamic_cast<CTestCopy*>(pModule))
                {
                    std::vector<int>& vExpected = m_vvReasons[pModule];
                    const bool bWasMarked = !vExpected.empty() && vExpected.back() == ar_marked;
                    if (bMarked != bWasMarked)
                        vExpected.push_back(bMarked ? ar_marked : ar_unmarked);
                    EXPECT_EQ(pCopy->m_vReasons, vExpected);
                }
            }
    }

private:
    static constexpr int kiProbeKey = 500;

    void AddProbes()
    {
        for (int k = 0; k < m_cVoiceChains; ++k)
            EXPECT_TRUE(m_Rig.Stream().AddModule(tm_probe, ct_dynamic + k, kiProbeKey));
    }

    void Add(int iChain, int iType)
    {
        const int iKey = m_iNextKey++;
        for (int iEach : Chains({iChain, iKey, 0}))
            ASSERT_TRUE(m_Rig.Stream().AddModule(iType, iEach, iKey));
        m_vNodes.push_back({iChain, iKey, iType == tm_add ? 2 : iType == tm_copy ? 1 : 0});
    }

    // The chain a connection names for the node: one voice chain drawn for a
    // voice module.
    int ChainOf(const Node& node) { return node.iChain == ct_allDynamic ? ct_dynamic + Pick(m_cVoiceChains) : node.iChain; }

    std::vector<int> Chains(const Node& node) const
    {
        if (node.iChain != ct_allDynamic)
            return {node.iChain};
        std::vector<int> viChains;
        for (int k = 0; k < m_cVoiceChains; ++k)
            viChains.push_back(ct_dynamic + k);
        return viChains;
    }

    int Pick(int cChoices) { return std::uniform_int_distribution<int>(0, cChoices - 1)(m_Rng); }

    std::mt19937& m_Rng;
    int m_cVoiceChains = 3;
    int m_iNextKey = 0;
    StreamRig m_Rig{0, 1};
    std::vector<Node> m_vNodes;
    std::map<const CModule*, std::vector<int>> m_vvReasons;
};
} // namespace

TEST(MarkingReference, MarksAndActivityFollowThePlainWalkAcrossChains)
{
    std::mt19937 rng(20261216);
    const int rgcModules[] = {3, 10, 30, 90};
    const double rgdChance[] = {0.05, 0.2, 0.6};
    int cMarked = 0;
    int cModules = 0;
    for (int iCase = 0; iCase < 24; ++iCase)
    {
        SCOPED_TRACE(testing::Message() << "case " << iCase);
        CMarkedGraph graph(rng, rgcModules[iCase % 4]);
        graph.Rewire(1.0);
        for (int iRound = 0; iRound < 16; ++iRound)
        {
            SCOPED_TRACE(testing::Message() << "round " << iRound);
            if (iRound % 5 == 4)
                graph.Grow();
            if (iRound == 11)
                graph.Revoice();
            graph.Run();
            graph.Compare(&cModules, &cMarked);
            if (HasFailure())
                return;
            graph.Rewire(rgdChance[(iCase + iRound) % 3]);
        }
    }
    // The cases mark some modules and leave others.
    EXPECT_GT(cMarked, 0);
    EXPECT_LT(cMarked, cModules);
}
