// A feedback run by block keeps the steps its search found and takes them
// again in later sub-blocks while its modules write ahead what they wrote
// then. The reference is the same graph whose modules make the chain search
// every sub-block afresh: both must make the same calls, in the same order.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/StreamRig.h"
#include "kab/flow/CAudioStream.h"
#include "kab/flow/CChain.h"

namespace
{

const int kcScripted = 6;
const int kiConstantKey = 100;

// What each module of a graph does in one host block, drawn for every block
// from a seed, whatever the calls the block makes: whether it is active, and
// what it writes ahead for each set of complete inputs, once the rest of its
// sub-block is at least a length (as a delay whose time must cover it).
class CRunScript
{
public:
    struct Call
    {
        int iKey;
        char chKind;
        int cCount;
        uint32_t uComplete;
        bool operator==(const Call& other) const
        {
            return iKey == other.iKey && chKind == other.chKind && cCount == other.cCount &&
                   uComplete == other.uComplete;
        }
    };

    explicit CRunScript(uint32_t uSeed) : m_Random(uSeed)
    {
        for (Mode& mode : m_rgModes)
            Redraw(mode);
    }
    // Before each host block: most modules keep what they did, some change.
    void NextBlock()
    {
        for (Mode& mode : m_rgModes)
        {
            if (Draw(4) == 0)
                Redraw(mode);
            mode.bActive = Draw(12) != 0;
        }
    }
    bool Active(int iKey) const { return m_rgModes[iKey].bActive; }
    uint32_t Ahead(int iKey, uint32_t uComplete, int cRest) const
    {
        const Mode& mode = m_rgModes[iKey];
        return cRest >= mode.cLeast ? mode.rguAhead[uComplete & 3] : 0u;
    }
    void Log(int iKey, char chKind, int cCount = 0, uint32_t uComplete = 0)
    {
        m_vCalls.push_back({iKey, chKind, cCount, uComplete});
    }
    std::vector<Call> TakeCalls() { return std::move(m_vCalls); }

private:
    struct Mode
    {
        bool bActive = true;
        int cLeast = 0;
        uint32_t rguAhead[4] = {};
    };
    int Draw(int cValues) { return static_cast<int>(m_Random() % static_cast<uint32_t>(cValues)); }
    void Redraw(Mode& mode)
    {
        mode.cLeast = Draw(3) == 0 ? Draw(80) : 0;
        for (uint32_t& uAhead : mode.rguAhead)
            uAhead = static_cast<uint32_t>(Draw(4));
    }

    std::mt19937 m_Random;
    Mode m_rgModes[kcScripted + 1];
    std::vector<Call> m_vCalls;
};

// Two inputs and two outputs, computed in a row or written ahead as the
// script says, every call logged; with bSearchEveryTime its inputs are
// resolved again before every sub-block, so its chain plans its runs, and
// searches their steps, every time.
class CScriptedRunModule : public CModule
{
public:
    CScriptedRunModule()
    {
        m_cInputs = 2;
        m_cOutputs = 2;
    }
    bool Init() override
    {
        m_InputPorts.BindInput(0, &m_rgpIn[0]);
        m_InputPorts.BindInput(1, &m_rgpIn[1]);
        m_OutputPorts.BindOutput(0, &m_rgpOut[0]);
        m_OutputPorts.BindOutput(1, &m_rgpOut[1]);
        return true;
    }
    bool Prepare() override
    {
        m_OutputPorts.SetDynamic(0);
        m_OutputPorts.SetDynamic(1);
        if (m_bSearchEveryTime)
            m_InputPorts.Invalidate();
        return m_pScript->Active(m_iKey);
    }
    void Process(int cCount) override { m_pScript->Log(m_iKey, 'P', cCount); }
    void Tick() override { m_pScript->Log(m_iKey, 'T'); }
    bool TicksByBlock() const override { return true; }
    void TickBlock(int cCount) override { m_pScript->Log(m_iKey, 'B', cCount); }
    uint32_t WriteRunOutputsAhead(int cCount, uint32_t uCompleteInputs) override
    {
        m_pScript->Log(m_iKey, 'A', cCount, uCompleteInputs);
        return m_pScript->Ahead(m_iKey, uCompleteInputs, cCount);
    }
    bool HandleEvent(const CEvent& event) override { return event.etType == et_setValue; }

    CRunScript* m_pScript = nullptr;
    bool m_bSearchEveryTime = false;

private:
    float* m_rgpIn[2] = {};
    float* m_rgpOut[2] = {};
};

// A source of a scripted module's input: another scripted module's output, the
// constant, or none.
struct Source
{
    int iKey;
    int iOutput;
};

Source DrawSource(std::mt19937& random)
{
    const uint32_t uKind = random() % 10;
    if (uKind == 0)
        return {0, 0};
    if (uKind == 1)
        return {kiConstantKey, 0};
    return {1 + static_cast<int>(random() % kcScripted), static_cast<int>(random() % 2)};
}

CEvent ConnectEvent(int iDelta, int iKey, int iInput, const Source& source)
{
    CEvent event = MakeEvent(iDelta, ct_post, iKey, et_connect, 0.0f, source.iKey);
    event.SetSourceChain(source.iKey == 0 ? 0 : ct_post);
    event.iExtra0 = source.iOutput;
    event.iExtra1 = iInput;
    return event;
}

// The scripted modules on the post chain, wired at random, feedback loops
// and all; host output 0 reads module 1.
class CScriptedGraph
{
public:
    CScriptedGraph(uint32_t uSeed, bool bSearchEveryTime) : m_Script(uSeed), m_Rig(0, 1)
    {
        CAudioStream& stream = m_Rig.Stream();
        stream.RegisterModule(tm_scriptedRun, CreateTestModule<CScriptedRunModule>);
        CTestConstant* pConstant = m_Rig.Add<CTestConstant>(tm_constant, ct_post, kiConstantKey);
        if (pConstant == nullptr)
            return;
        pConstant->m_fValue = 1.0f;
        for (int iKey = 1; iKey <= kcScripted; ++iKey)
        {
            CScriptedRunModule* pModule = m_Rig.Add<CScriptedRunModule>(tm_scriptedRun, ct_post, iKey);
            if (pModule == nullptr)
                return;
            pModule->m_pScript = &m_Script;
            pModule->m_bSearchEveryTime = bSearchEveryTime;
        }
        std::mt19937 random(uSeed);
        for (int iKey = 1; iKey <= kcScripted; ++iKey)
            for (int iInput = 0; iInput < 2; ++iInput)
            {
                const Source source = DrawSource(random);
                if (source.iKey != 0 && !stream.Connect(ct_post, source.iKey, source.iOutput, ct_post, iKey, iInput))
                    return;
            }
        m_Rig.MapOutput(0, 1);
        stream.Start();
        m_bBuilt = true;
    }
    bool IsBuilt() const { return m_bBuilt; }
    // One host block with the events; the calls its modules logged.
    std::vector<CRunScript::Call> Run(int cBlock, const std::vector<CEvent>& vEvents)
    {
        m_Script.NextBlock();
        if (!vEvents.empty())
            m_Rig.Post(vEvents);
        m_Rig.Run(cBlock);
        return m_Script.TakeCalls();
    }
    CChain& Chain() { return *m_Rig.Stream().GetChain(ct_post); }

private:
    CRunScript m_Script;
    StreamRig m_Rig;
    bool m_bBuilt = false;
};

} // namespace

// Random graphs over host blocks of changing lengths, cut by events, rewired
// now and then (modules join and leave the loops, or stop being ordered), with
// modules that drop out of a sub-block (a run splits) and that change what they
// write ahead, or stop writing ahead when the rest of the sub-block grows
// short: every call of every block as the plain search makes it.
TEST(RunSchedule, MakesTheCallsOfTheSearchInEverySubBlock)
{
    const int krgcBlocks[] = {1, 2, 3, 17, 63, 64, 100, 255, 256, 300, 700};
    int cByBlock = 0;
    int cAhead = 0;
    int cReplayable = 0;
    for (uint32_t uCase = 1; uCase <= 48; ++uCase)
    {
        CScriptedGraph kept(uCase, false);
        CScriptedGraph searched(uCase, true);
        ASSERT_TRUE(kept.IsBuilt() && searched.IsBuilt()) << uCase;
        std::mt19937 random(uCase * 7919u);
        std::vector<CRunScript::Call> vLast;
        for (int iPass = 0; iPass < 40; ++iPass)
        {
            const int cBlock = krgcBlocks[random() % (sizeof krgcBlocks / sizeof krgcBlocks[0])];
            std::vector<CEvent> vEvents;
            if (random() % 3 == 0)
                vEvents.push_back(MakeEvent(static_cast<int>(random() % static_cast<uint32_t>(cBlock)), ct_post,
                                            1 + static_cast<int>(random() % kcScripted), et_setValue, 1.0f));
            if (random() % 8 == 0)
            {
                const int iDelta = random() % 2 == 0 ? 0 : static_cast<int>(random() % static_cast<uint32_t>(cBlock));
                vEvents.push_back(ConnectEvent(iDelta, 1 + static_cast<int>(random() % kcScripted),
                                               static_cast<int>(random() % 2), DrawSource(random)));
            }
            const std::vector<CRunScript::Call> vKept = kept.Run(cBlock, vEvents);
            const std::vector<CRunScript::Call> vSearched = searched.Run(cBlock, vEvents);
            ASSERT_EQ(vKept.size(), vSearched.size()) << "case " << uCase << " block " << iPass;
            for (size_t i = 0; i < vKept.size(); ++i)
                ASSERT_TRUE(vKept[i] == vSearched[i]) << "case " << uCase << " block " << iPass << " call " << i;
            for (const CRunScript::Call& call : vKept)
            {
                cByBlock += call.chKind == 'B';
                cAhead += call.chKind == 'A';
            }
            // A block that calls as the one before it could take its steps
            // again.
            cReplayable += vKept == vLast && !vKept.empty();
            vLast = vKept;
        }
    }
    EXPECT_GT(cByBlock, 100);
    EXPECT_GT(cAhead, 100);
    EXPECT_GT(cReplayable, 10);
}
