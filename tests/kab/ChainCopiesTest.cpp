// What a chain derives from its modules' ports and marks (the source list and
// its hash, the mark bits, the order and zmodes, the feedback runs' plans)
// must follow every edit of a running stream: after random edits it must be
// what the ports and marks say now.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ChainOrderReference.h"
#include "support/LoopAdds.h"
#include "support/StreamRig.h"

namespace
{
constexpr int kcVoices = 3;
constexpr int kiProbe = 900;

struct ModuleSpec
{
    int iChain;
    int iKey;
    int iType;
};

class CEditedStream
{
public:
    explicit CEditedStream(std::mt19937& rng) : m_Rig(0, 1), m_Rng(rng)
    {
        CAudioStream& stream = m_Rig.Stream();
        RegisterLoopAdds(stream);
        EXPECT_TRUE(stream.SetDynamicChainCount(kcVoices));
        // Adds that compute feedback runs in a row, and adds that tick them.
        const int rgiTypes[] = {tm_constant, tm_copy, tm_add, tm_countingAdd, tm_countingAdd, tm_tickedAdd};
        for (int i = 0; i < 12; ++i)
            Add({ct_pre, 10 + i, rgiTypes[Pick(6)]});
        // A key shared by a later module: the first one's connections order it.
        Add({ct_pre, 12, tm_add});
        for (int i = 0; i < 8; ++i)
            Add({ct_post, i, i == 0 ? tm_add : rgiTypes[Pick(6)]});
        for (int i = 0; i < 10; ++i)
            Add({ct_allDynamic, 100 + i, rgiTypes[Pick(6)]});
        // Always run: each chain is marked where its probes reach.
        for (int iChain : {ct_pre, ct_post, ct_allDynamic})
            for (int i = 0; i < 3; ++i)
                Add({iChain, kiProbe + i, tm_probe});
        m_Rig.MapOutput(0, 0);
        stream.Start();
        std::vector<CEvent> vEvents;
        for (int k = 0; k < kcVoices; ++k)
            vEvents.push_back(MakeEvent(0, ct_dynamic + k, 0, et_setChainEnabled, 0.0f, 1));
        m_Rig.Post(vEvents);
    }

    void Add(const ModuleSpec& spec)
    {
        ASSERT_TRUE(m_Rig.Stream().AddModule(spec.iType, spec.iChain, spec.iKey));
        m_vModules.push_back(spec);
    }

    // Reconnects some inputs by events, each to nothing, to a module of the
    // pre chain, or to one of the module's own chain (itself too), so that
    // loops and marks come and go; then runs a pass.
    void Edit(double dChance)
    {
        std::uniform_real_distribution<double> share(0.0, 1.0);
        std::vector<CEvent> vEvents;
        for (const ModuleSpec& spec : m_vModules)
        {
            for (int iInput = 0; iInput < InputCount(spec.iType); ++iInput)
            {
                if (share(m_Rng) >= dChance)
                    continue;
                // Mostly from the module's own chain, where loops close.
                const ModuleSpec* pSource = nullptr;
                do
                    pSource = &m_vModules[static_cast<size_t>(Pick(static_cast<int>(m_vModules.size())))];
                while (pSource->iChain != spec.iChain && Pick(4) != 0);
                const ModuleSpec& source = *pSource;
                const bool bReachable = source.iType != tm_probe &&
                                        (source.iChain == ct_pre || source.iChain == spec.iChain);
                CEvent event = MakeEvent(0, spec.iChain, spec.iKey, et_connect);
                event.SetSourceChain(Pick(5) == 0 || !bReachable ? 0 : source.iChain);
                event.iValue = source.iKey;
                event.iExtra1 = iInput;
                vEvents.push_back(event);
            }
        }
        m_Rig.Post(vEvents);
        m_Rig.Run(64);
    }

    // Checks every chain's derived copies against the ports and marks.
    void Check(int* pcListed, int* pcOrdered, int* pcLoop, int* pcPlanned)
    {
        CAudioStream& stream = m_Rig.Stream();
        std::vector<int> viChains = {ct_pre, ct_post};
        for (int k = 0; k < kcVoices; ++k)
            viChains.push_back(ct_dynamic + k);
        for (int iChain : viChains)
        {
            SCOPED_TRACE(testing::Message() << "chain " << iChain);
            const CChain& chain = *stream.GetChain(iChain);
            const int cModules = chain.GetModuleCount();
            // A fresh list of the same ports.
            CSourceList fresh;
            for (int i = 0; i < cModules; ++i)
                fresh.AddModule(chain.GetModule(i)->GetInputCount());
            fresh.ListAll(chain);
            ChainOrderInput input;
            for (int i = 0; i < cModules; ++i)
            {
                const CModule* pModule = chain.GetModule(i);
                ASSERT_EQ(chain.GetMarkBits().IsMarked(i), pModule->IsMarked()) << "module " << i;
                input.vFirstOfKey.push_back(chain.FindIndex(pModule->GetKey()));
                input.vMarked.push_back(pModule->IsMarked());
                input.vSources.emplace_back();
                for (int iInput = 0; iInput < pModule->GetInputCount(); ++iInput)
                {
                    SCOPED_TRACE(testing::Message() << "module " << i << ", input " << iInput);
                    int iSourceChain = 0;
                    int iSourceKey = 0;
                    ASSERT_TRUE(pModule->GetConnection(iInput, &iSourceChain, &iSourceKey, nullptr));
                    const CChain* pSourceChain = iSourceChain != 0 ? stream.GetChain(iSourceChain) : nullptr;
                    const int iSource = pSourceChain != nullptr ? pSourceChain->FindIndex(iSourceKey) : -1;
                    const int iInChain = pSourceChain == &chain ? iSource : -1;
                    const int iReach = iSource < 0 ? -1 : pSourceChain == &chain ? iSource : iSourceChain << 8 | iSource;
                    if (iSourceChain == iChain)
                        input.vSources.back().push_back(iInChain);
                    if (!chain.GetSourceList().IsListed())
                        continue;
                    ASSERT_EQ(chain.GetSourceList().InChainOf(i)[iInput], iInChain);
                    ASSERT_EQ(chain.GetSourceList().ReachOf(i)[iInput], iReach);
                    ASSERT_EQ(fresh.ReachOf(i)[iInput], iReach);
                }
            }
            if (chain.GetSourceList().IsListed())
            {
                ++*pcListed;
                ASSERT_EQ(chain.GetSourceList().GetInChain(), fresh.GetInChain());
                ASSERT_EQ(chain.GetSourceList().GetHash(), fresh.GetHash());
            }
            // The pass orders every enabled chain.
            const ChainOrderResult expected = ChainOrderReference::Build(input);
            ASSERT_EQ(chain.GetOrderCount(), static_cast<int>(expected.vOrder.size()));
            for (int i = 0; i < chain.GetOrderCount(); ++i)
            {
                const int iIndex = expected.vOrder[static_cast<size_t>(i)];
                ASSERT_EQ(chain.GetOrderedModule(i), chain.GetModule(iIndex)) << "position " << i;
                ASSERT_EQ(chain.GetModule(iIndex)->GetZMode(), expected.vZMode[static_cast<size_t>(iIndex)])
                    << "position " << i;
                *pcLoop += expected.vZMode[static_cast<size_t>(iIndex)] ? 1 : 0;
            }
            *pcOrdered += chain.GetOrderCount();
            CheckRunPlans(chain, pcPlanned);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }

    // The feedback runs' plans, once the pass made them: for each module on a
    // loop whether it may compute in a row, and for one that may, its bound
    // inputs fed from an ordered module of the chain.
    static void CheckRunPlans(const CChain& chain, int* pcPlanned)
    {
        const CFeedbackRuns& runs = chain.GetFeedbackRuns();
        if (!runs.IsPlanned())
            return;
        for (int iPosition = 0; iPosition < chain.GetOrderCount(); ++iPosition)
        {
            const CModule* pModule = chain.GetOrderedModule(iPosition);
            if (!pModule->GetZMode())
                continue;
            SCOPED_TRACE(testing::Message() << "position " << iPosition);
            const CFeedbackRuns::RunPlan& plan = runs.GetPlan(iPosition);
            ASSERT_EQ(plan.bByBlock, pModule->TicksByBlock());
            std::vector<int> vExpected;
            for (int iInput = 0; plan.bByBlock && iInput < pModule->GetInputCount(); ++iInput)
            {
                const InputPort& port = pModule->GetInputPort(iInput);
                const CModule* pSource = port.brRule != br_unconnected ? port.pSourceModule : nullptr;
                if (pSource == nullptr || pSource->GetChainId() != chain.GetId() || !pSource->IsMarked())
                    continue;
                vExpected.insert(vExpected.end(), {iInput, pSource->GetOrder(), port.iSourceOutput});
            }
            std::vector<int> vPlanned;
            const CFeedbackRuns::RunInput* pInputs = runs.GetRunInputs(plan);
            for (int i = 0; i < plan.cInputs; ++i)
                vPlanned.insert(vPlanned.end(), {pInputs[i].iInput, pInputs[i].iSource, pInputs[i].iOutput});
            ASSERT_EQ(vPlanned, vExpected);
            *pcPlanned += plan.cInputs;
        }
    }

private:
    static int InputCount(int iType)
    {
        return iType == tm_add || iType == tm_countingAdd || iType == tm_tickedAdd ? 2 : iType == tm_constant ? 0 : 1;
    }
    int Pick(int cChoices) { return std::uniform_int_distribution<int>(0, cChoices - 1)(m_Rng); }

    StreamRig m_Rig;
    std::mt19937& m_Rng;
    std::vector<ModuleSpec> m_vModules;
};
} // namespace

// Streams edited pass after pass, from a single input to most of them, and
// now and then grown by a module in each kind of chain while they run.
TEST(ChainCopies, FollowThePortsAndMarksAfterRandomEdits)
{
    std::mt19937 rng(39);
    int cListed = 0;
    int cOrdered = 0;
    int cLoop = 0;
    int cPlanned = 0;
    for (int iStream = 0; iStream < 6; ++iStream)
    {
        CEditedStream stream(rng);
        for (int iRound = 0; iRound < 30; ++iRound)
        {
            SCOPED_TRACE(testing::Message() << "stream " << iStream << ", round " << iRound);
            if (iRound % 10 == 9)
            {
                stream.Add({ct_pre, 40 + iRound, tm_add});
                stream.Add({ct_post, 40 + iRound, tm_copy});
                stream.Add({ct_allDynamic, 140 + iRound, tm_add});
            }
            const double rgdChances[] = {0.02, 0.2, 0.7};
            stream.Edit(rgdChances[iRound % 3]);
            stream.Check(&cListed, &cOrdered, &cLoop, &cPlanned);
            if (HasFatalFailure())
                return;
        }
    }
    // The checks met listed sources, ordered modules, loops and planned
    // inputs.
    EXPECT_GT(cListed, 100);
    EXPECT_GT(cOrdered, 3000);
    EXPECT_GT(cLoop, 100);
    EXPECT_GT(cPlanned, 100) << cListed << " " << cOrdered << " " << cLoop << " " << cPlanned;
}
