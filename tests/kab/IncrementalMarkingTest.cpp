// A stream rewired pass after pass keeps marks, orders and bindings only where
// they cannot have changed: after every pass they must be those of a stream
// built at once with the same connections, which marks, orders and binds
// everything from nothing.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/StreamRig.h"

namespace
{
struct ModuleSpec
{
    int iChain;
    int iKey;
    int iType;
};

struct Connection
{
    int iSourceChain;
    int iSourceKey;
};

// The modules of both streams: constants, copies and adds in the pre and post
// chains, and an always-run probe in the pre chain; host output 0 leaves from
// post key 0.
class CRandomGraph
{
public:
    CRandomGraph(std::mt19937& rng, int cPre, int cPost) : m_Rng(rng)
    {
        const int rgiTypes[] = {tm_constant, tm_copy, tm_add, tm_add};
        for (int i = 0; i < cPre; ++i)
            m_vModules.push_back({ct_pre, 10 + i, rgiTypes[Pick(4)]});
        for (int i = 0; i < cPost; ++i)
            m_vModules.push_back({ct_post, i, i == 0 ? tm_add : rgiTypes[Pick(4)]});
        m_vModules.push_back({ct_pre, kiProbe, tm_probe});
        for (const ModuleSpec& spec : m_vModules)
            m_vvConnections.emplace_back(static_cast<size_t>(InputCount(spec.iType)), Connection{0, 0});
    }

    // Redraws each input with the given chance: unconnected, or any module of
    // either chain (itself too), so loops come and go, and so do marks.
    std::vector<CEvent> Rewire(double dChance, double dConnected)
    {
        std::uniform_real_distribution<double> share(0.0, 1.0);
        std::vector<CEvent> vEvents;
        for (size_t i = 0; i < m_vModules.size(); ++i)
        {
            for (size_t iInput = 0; iInput < m_vvConnections[i].size(); ++iInput)
            {
                if (share(m_Rng) >= dChance)
                    continue;
                Connection connection{0, 0};
                if (share(m_Rng) < dConnected)
                {
                    // The probe feeds nothing.
                    const ModuleSpec& source = m_vModules[static_cast<size_t>(Pick(static_cast<int>(m_vModules.size()) - 1))];
                    connection = {source.iChain, source.iKey};
                }
                m_vvConnections[i][iInput] = connection;
                CEvent event = MakeEvent(0, m_vModules[i].iChain, m_vModules[i].iKey, et_connect);
                event.SetSourceChain(connection.iSourceChain);
                event.iValue = connection.iSourceKey;
                event.iExtra0 = 0;
                event.iExtra1 = static_cast<int>(iInput);
                vEvents.push_back(event);
            }
        }
        return vEvents;
    }

    void Build(StreamRig& rig) const
    {
        for (const ModuleSpec& spec : m_vModules)
            ASSERT_TRUE(rig.Stream().AddModule(spec.iType, spec.iChain, spec.iKey));
        rig.MapOutput(0, 0);
        rig.Stream().Start();
    }

    // Connects every input directly, as a graph is built before it runs.
    void ConnectAll(StreamRig& rig) const
    {
        for (size_t i = 0; i < m_vModules.size(); ++i)
            for (size_t iInput = 0; iInput < m_vvConnections[i].size(); ++iInput)
            {
                const Connection& connection = m_vvConnections[i][iInput];
                ASSERT_TRUE(rig.Stream().Connect(connection.iSourceChain, connection.iSourceKey, 0,
                                                 m_vModules[i].iChain, m_vModules[i].iKey,
                                                 static_cast<int>(iInput)));
            }
    }

    // The two streams' marks, orders, zmodes and bound sources and rules.
    void Compare(StreamRig& incremental, StreamRig& full, int* pcMarked, int* pcLoop) const
    {
        for (int iChain : {ct_pre, ct_post})
        {
            CChain* pIncremental = incremental.Stream().GetChain(iChain);
            CChain* pFull = full.Stream().GetChain(iChain);
            ASSERT_EQ(pIncremental->GetOrderCount(), pFull->GetOrderCount()) << "chain " << iChain;
            for (int i = 0; i < pFull->GetOrderCount(); ++i)
                ASSERT_EQ(pIncremental->GetOrderedModule(i)->GetKey(), pFull->GetOrderedModule(i)->GetKey())
                    << "chain " << iChain << ", position " << i;
        }
        for (const ModuleSpec& spec : m_vModules)
        {
            SCOPED_TRACE(testing::Message() << "chain " << spec.iChain << ", key " << spec.iKey);
            const CModule* pIncremental = incremental.Stream().GetChain(spec.iChain)->FindModule(spec.iKey);
            const CModule* pFull = full.Stream().GetChain(spec.iChain)->FindModule(spec.iKey);
            ASSERT_EQ(pIncremental->IsMarked(), pFull->IsMarked());
            if (!pFull->IsMarked())
                continue;
            ++*pcMarked;
            *pcLoop += pFull->GetZMode() ? 1 : 0;
            ASSERT_EQ(pIncremental->GetZMode(), pFull->GetZMode());
            for (int iInput = 0; iInput < pFull->GetInputCount(); ++iInput)
            {
                const InputPort& expected = pFull->GetInputPort(iInput);
                const InputPort& port = pIncremental->GetInputPort(iInput);
                ASSERT_EQ(port.brRule, expected.brRule) << "input " << iInput;
                ASSERT_EQ(port.pSourceModule == nullptr, expected.pSourceModule == nullptr) << "input " << iInput;
                if (expected.pSourceModule != nullptr)
                {
                    EXPECT_EQ(port.pSourceModule->GetChainId(), expected.pSourceModule->GetChainId());
                    EXPECT_EQ(port.pSourceModule->GetKey(), expected.pSourceModule->GetKey());
                }
            }
        }
    }

private:
    static constexpr int kiProbe = 999;

    static int InputCount(int iType) { return iType == tm_add ? 2 : iType == tm_constant ? 0 : 1; }
    int Pick(int cChoices) { return std::uniform_int_distribution<int>(0, cChoices - 1)(m_Rng); }

    std::mt19937& m_Rng;
    std::vector<ModuleSpec> m_vModules;
    std::vector<std::vector<Connection>> m_vvConnections;
};
} // namespace

// Graphs from a few modules to many, rewired by events from a single input
// to most of them (and by none), pass after pass; sub-blocks run on between
// the rewirings.
TEST(IncrementalMarking, RewiredStreamMarksOrdersAndBindsAsOneBuiltAtOnce)
{
    std::mt19937 rng(20261215);
    const int rgcPre[] = {2, 5, 12, 40};
    const double rgdChance[] = {0.0, 0.05, 0.2, 0.7};
    int cMarked = 0;
    int cLoop = 0;
    for (int iCase = 0; iCase < 64; ++iCase)
    {
        SCOPED_TRACE(testing::Message() << "case " << iCase);
        CRandomGraph graph(rng, rgcPre[iCase % 4], 2 + iCase % 3);
        StreamRig incremental(0, 1);
        graph.Build(incremental);
        graph.Rewire(1.0, 0.8);
        graph.ConnectAll(incremental);
        incremental.Run(16);
        for (int iRound = 0; iRound < 24; ++iRound)
        {
            SCOPED_TRACE(testing::Message() << "round " << iRound);
            incremental.Post(graph.Rewire(rgdChance[(iCase + iRound) % 4], iRound % 3 == 0 ? 0.4 : 0.85));
            incremental.Run(16);
            StreamRig full(0, 1);
            graph.Build(full);
            graph.ConnectAll(full);
            full.Run(16);
            graph.Compare(incremental, full, &cMarked, &cLoop);
            if (HasFatalFailure())
                return;
        }
    }
    // The cases hold modules on loops and modules off them.
    EXPECT_GT(cLoop, 0);
    EXPECT_GT(cMarked - cLoop, 0);
}
