#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CAudioStream;
class CModule;
struct CEvent;

// Holds up to 256 modules of one stream and runs the marked ones once per
// sub-block, each after the modules of the chain that feed it; modules on a
// feedback loop run sample by sample (zmode) with one sample of delay.
class CChain
{
public:
    static constexpr int kcMaxModules = 256;

    CChain();
    ~CChain();
    CChain(const CChain&) = delete;
    CChain& operator=(const CChain&) = delete;

    bool Init(int iChain, CAudioStream* pStream);
    // The chain owns the module from here on; false when the chain is full.
    bool AddModule(CModule* pModule, int iKey);
    // The first module added under the key, or null.
    CModule* FindModule(int iKey) const;

    void SetEnabled(bool bEnabled);
    bool IsEnabled() const { return m_bEnabled; }
    void SetLayer(int iLayer) { m_iLayer = iLayer; }
    int GetLayer() const { return m_iLayer; }
    int GetId() const { return m_iChain; }

    bool HandleEvent(const CEvent& event);
    // Marking (CModule::Reach): flags the module at the position, and through
    // the listed sources every module upstream of it, in any chain, that is
    // not flagged yet.
    void Reach(int iIndex);
    // Marks each module by whether the stream's marking reached it, and tells
    // every module whose mark changed since it last heard. Only the modules
    // whose flag differs from their mark, or whose mark changed otherwise, are
    // touched: the flags and marks are held here, a bit for each module.
    void MarkReached();
    void InvalidateInputs();
    bool AllVoiceModulesFinished() const;

    void RequestRebuild() { m_bRebuild = true; }
    // The sources of the chain's modules may have moved (a module was added
    // to the stream, or its voice chains were made anew): the chain lists
    // them all again before it next marks or orders.
    void ConnectionChanged() { m_bSourcesListed = false; }
    // The module at the position was connected anew at the input: its
    // source is listed again, alone.
    void SourceChanged(int iIndex, int iInput);
    bool RebuildOrder();
    // Binds and prepares the ordered modules before a sub-block, counting in
    // uFlagsVersion the changes of their outputs' flags (CModule::PrepareBlock).
    void PrepareAll(bool bFeedback, uint64_t& uFlagsVersion);
    void Run(int cCount);
    // Before the chain's pass: asks for the first cache line of every ordered
    // module, all at once. Other work between blocks pushes the modules out of
    // the cache, and the pass, which reads one module after the other through
    // a virtual call each, would wait for their lines one at a time.
    void AskForModules() const;
    bool GetZMode() const { return m_bZMode; }

    // Whether a later module shares a key with an earlier one: the first
    // module's connections then order the later one too.
    bool HasSharedKeys() const { return m_bSharedKeys; }
    int GetModuleCount() const { return static_cast<int>(m_vModules.size()); }
    int GetOrderCount() const { return m_cOrder; }
    CModule* GetOrderedModule(int iPosition) const { return m_prgOrder[iPosition].pModule; }

private:
    struct OrderEntry
    {
        int32_t iIndex;
        bool bActive;
        // The module's zmode, kept here by RebuildOrder for the run.
        bool bZMode;
        CModule* pModule;
    };
    struct ModuleEntry
    {
        CModule* pModule;
        int32_t iKey;
        // The position of the first module under the same key: the one that
        // the key names.
        int32_t iFirstOfKey;
    };

    static constexpr int kcMarkWords = kcMaxModules / 64;

    struct KeyEntry
    {
        int32_t iKey;
        int32_t iIndex;
    };

    // The position in m_vModules of the first module added under the key, or
    // -1.
    int FindIndex(int iKey) const;
    // Refills m_viKeyTable from the key index.
    void FillKeyTable();
    // Lists the sources of every input of every module.
    void ListSources();
    // Lists the source of the module at iIndex's input iInput.
    void ListSource(int iIndex, int iInput);
    // A source as marking lists it: the position of the module the input
    // reads, above which, for a module of another chain, lies that chain's
    // id; -1 for none. The ids of chains are never 0, so a source without one
    // is in this chain.
    static constexpr int kcReachIndexBits = 8;
    static_assert(kcMaxModules == 1 << kcReachIndexBits, "a position fills the bits below a chain's id");
    int32_t ReachSource(const CChain* pChain, int iSource) const;
    // What an order rebuild works on, held on the rebuild's stack: arrays of
    // the chain would lie in lines that no block touches between program
    // changes, and the stack's are warm. By module position the places in the
    // order before the rebuild and in the new one (-1 for none), and a bit
    // for whether the rebuild changed its zmode; the new order, by module
    // position.
    struct RebuildPlaces
    {
        int16_t iOld;
        int16_t iNew;
    };
    struct RebuildScratch
    {
        uint64_t rguZModeChanged[kcMarkWords];
        int32_t cOrder;
        uint8_t rgiOrder[kcMaxModules];
        RebuildPlaces rgPlaces[kcMaxModules];
    };
    // Sets the zmode of the module at iIndex as the new order has it, and
    // notes whether that changed it.
    static void SetZMode(RebuildScratch& scratch, int iIndex, CModule* pModule, bool bZMode);
    // After an order rebuild: unbinds the inputs of the ordered module at
    // iIndex when their binding may have changed with the order.
    void InvalidateReordered(const RebuildScratch& scratch, int iIndex) const;
    void SearchOrder(RebuildScratch& scratch, int cWords);
    void CollectUpstream(int iRoot, int cWords);
    void CloseComponent(int iRoot, int cWords);
    uint64_t* Upstream(int iIndex, int cWords)
    {
        return m_vUpstream.data() + static_cast<size_t>(iIndex) * static_cast<size_t>(cWords);
    }
    // Refills the run inputs from the bound inputs of the ordered modules.
    void PlanRuns();
    void TickRest(int iFirst, int iLast, int cRest);
    struct RunSchedule;
    // The search for the order in which the modules of the schedule's run
    // compute in a row or write ahead, from position iFrom of a pass that has
    // (bProgress) or has not yet let a module go; the steps from cSteps on are
    // written to the schedule. The number of steps the schedule then holds,
    // -1 when they did not fit.
    int SearchRun(const RunSchedule& schedule, int cRest, int iFrom, bool bProgress, int cSteps);
    // The run's steps as its schedule holds them, until a module writes
    // ahead other outputs than it did when they were found: from there on,
    // the search.
    void ReplayRun(RunSchedule& schedule, int cRest);
    // The schedule of the run iFirst .. iLast, or null; a new one, with room
    // for its steps.
    RunSchedule* FindSchedule(int iFirst, int iLast);
    RunSchedule& AddSchedule(int iFirst, int iLast);
    uint32_t CompleteInputs(int iPosition, int iFirst, int iLast, uint32_t uAll) const;

    CAudioStream* m_pStream;
    int32_t m_cOrder;
    OrderEntry m_prgOrder[kcMaxModules];
    bool m_bEnabled;
    int32_t m_iChain;
    int32_t m_iLayer;
    bool m_bRebuild;
    bool m_bSharedKeys = false;
    std::vector<ModuleEntry> m_vModules;
    // Marking reads of a chain little more than two cache lines: the first
    // holds, by module position, a bit each for reached by the marking under
    // way, and the sources marking walks (m_viReachSources, see ListSources);
    // the second a bit each for marked (the module's IsMarked) and for to be
    // told of its mark by the next MarkReached whatever it was reached by
    // (added, or marked from outside).
    alignas(64) uint64_t m_rguReached[kcMarkWords];
    std::vector<int32_t> m_viReachSources;
    bool m_bSourcesListed = false;
    alignas(64) uint64_t m_rguMarked[kcMarkWords];
    uint64_t m_rguMarkPending[kcMarkWords];
    // Every key once, with the position of its first module, sorted by key.
    std::vector<KeyEntry> m_vKeyIndex;
    // When the keys span at most kcMaxKeyTableSpan numbers: the position of
    // the first module of key m_iKeyTableBase + i at i, -1 for no module;
    // empty otherwise, when FindIndex searches the key index. Every event
    // and connection reads it, after a program change from cold lines: its
    // entries are small, and the table and its base share a line.
    static constexpr int64_t kcMaxKeyTableSpan = 4096;
    alignas(32) std::vector<int16_t> m_viKeyTable;
    int32_t m_iKeyTableBase = 0;
    // ListSources: the sources of module i's inputs are m_vSources and
    // m_viReachSources from m_prgiFirstSource[i] to m_prgiFirstSource[i + 1],
    // one for each input, set as modules are added; all are listed again only
    // after a module was added (ConnectionChanged), and an input's alone when
    // it is connected anew (SourceChanged). m_vSources orders the chain: the
    // position of the first module of the key the input reads in this chain,
    // -1 for an input that reads no module of the chain. m_viReachSources
    // marks (ReachSource): the position of the module the input reads, -1 for
    // none, so that marking walks these arrays and not the modules.
    std::vector<int32_t> m_vSources;
    int32_t m_prgiFirstSource[kcMaxModules + 1];
    // An order rebuild's upstream sets: for every module position a bit set
    // (words of 64 bits, as many as the chain's modules need) of the
    // positions that feed it through the chain's connections, directly or
    // through others; sized as modules are added.
    std::vector<uint64_t> m_vUpstream;
    // The search that fills them, one strongly connected component at a time:
    // by module position its visit number (-1 before the visit), the least
    // visit number it reaches, whether it waits on the component stack, and
    // the next of its sources to follow; the path being searched and the
    // component stack.
    int32_t m_prgiVisit[kcMaxModules];
    int32_t m_prgiLowVisit[kcMaxModules];
    bool m_prgbOnStack[kcMaxModules];
    int32_t m_prgiNextSource[kcMaxModules];
    int32_t m_prgiPath[kcMaxModules];
    int32_t m_prgiComponentStack[kcMaxModules];
    int32_t m_cVisits;
    int32_t m_cComponentStack;
    // The upstream sets and visit numbers found so far hold for the sources
    // as listed: a rebuild after marks alone changed searches only from the
    // modules no search has reached yet, as one that reaches a module found
    // before cannot be on a loop with it. False once a source in the chain
    // changes.
    bool m_bUpstreamFound = false;
    // An order follows from the layout (each module's first module of its
    // key and input count), the sources in the chain and the marks alone. A
    // chain remembers the last orders it searched for, and a rebuild whose
    // sources and marks one of them was made for takes it, from this chain or
    // from a voice chain of the same layout (voice chains are built alike,
    // and a program change often wires one as another was, or as it was
    // itself before). Each holds a copy of the sources and the order, sized
    // as modules are added, and the zmode of each ordered position.
    struct RememberedOrder
    {
        uint64_t rguMarked[kcMarkWords] = {};
        uint64_t rguZMode[kcMarkWords] = {};
        int32_t cOrder = 0;
        std::vector<int16_t> viSources;
        std::vector<uint8_t> viOrder;
    };
    static constexpr int kcRememberedOrders = 4;
    // What a search for a remembered order reads of a chain before it compares
    // one in full, in one line: the layout's hash and size, and a signature of the
    // sources and marks of each remembered order (valid by its bit). And the
    // voice chains (bit k for chain ct_dynamic + k, the first 64) whose
    // layout was found to be this one's since this chain last added a module:
    // a chain whose size is still this one's has added none since either.
    struct alignas(64) RememberedSignatures
    {
        uint64_t uLayoutHash = 0;
        int32_t cModules = 0;
        uint32_t uValid = 0;
        uint64_t rguSignature[kcRememberedOrders] = {};
        uint64_t uLayoutTwins = 0;
    };
    // The signature of the chain's sources and marks as they are now.
    uint64_t CurrentSignature() const;
    // The remembered order this chain's sources and marks were made for,
    // here or in a voice chain of the same layout, or null.
    const RememberedOrder* FindRemembered();
    const RememberedOrder* FindRememberedIn(const CChain& chain, uint64_t uKey) const;
    bool HasLayoutOf(const CChain& chain) const;
    bool IsLayoutTwin(const CChain& chain);
    void Remember();
    RememberedSignatures m_Signatures;
    RememberedOrder m_rgRemembered[kcRememberedOrders];
    int32_t m_iNextRemembered = 0;
    // XOR over the source slots of a mix of slot and source, kept as sources
    // are listed.
    uint64_t m_uSourcesHash = 0;
    bool m_bZMode;
    // What the feedback runs by block need of the ordered modules, found once
    // their inputs are bound, and again whenever a module of the chain
    // resolves its inputs again: by order position of a module on a loop (the
    // others' is never read), whether it may compute in a row (TicksByBlock,
    // at most 32 inputs and outputs), and then its inputs fed from an ordered
    // module of the chain, cInputs of m_vRunInputs from iFirstInput. Small,
    // as a plan is written after every program change into lines no block
    // touches in between.
    struct RunInput
    {
        uint8_t iInput;
        // The source's order position.
        uint8_t iSource;
        // The source output, kcNoRunOutput for one past 32.
        uint8_t iOutput;
    };
    static constexpr uint8_t kcNoRunOutput = 0xff;
    struct RunPlan
    {
        uint16_t iFirstInput;
        uint8_t cInputs;
        bool bByBlock;
    };
    bool m_bRunsPlanned = false;
    RunPlan m_prgRunPlans[kcMaxModules];
    // Sized for every input as modules are added.
    std::vector<RunInput> m_vRunInputs;
    // Work space of a feedback run by block, by order position: whether the
    // module has computed the run, the outputs it wrote ahead, and the
    // complete inputs it was last offered to write ahead from.
    bool m_prgbComputed[kcMaxModules];
    uint32_t m_prguAhead[kcMaxModules];
    uint32_t m_prguOffered[kcMaxModules];
    // The positions left to tick sample by sample, in the run's order.
    int32_t m_prgiTicked[kcMaxModules];
    // The search of a feedback run by block finds each sub-block the same
    // steps as long as the modules write ahead the same outputs: the run
    // keeps them, and later sub-blocks take them again (ReplayRun) while the
    // outputs written ahead stay those found. A step is a module that
    // computes its rest in a row, or one that writes ahead from the inputs
    // that are complete, with the outputs it then wrote and whether its pass
    // had let a module go before it, which a search that takes over from
    // that step needs.
    struct RunStep
    {
        int32_t iPosition;
        bool bTickBlock;
        bool bProgressBefore;
        uint32_t uComplete;
        uint32_t uAhead;
    };
    static constexpr int kcStepsPerModule = 4;
    // The schedules of the runs since the runs were last planned, a few, each
    // with its run's first and last positions, and its steps: m_prgSteps from
    // iFirstStep, where up to (iLast - iFirst + 1) * kcStepsPerModule fit,
    // cSteps of them (-1 for none). The rooms follow each other from the
    // start of m_prgSteps, so that the steps written after a program change
    // fall in the lines that the runs before it replayed; when the schedules
    // or the room run out, they all start again.
    struct RunSchedule
    {
        int16_t iFirst;
        int16_t iLast;
        int16_t iFirstStep;
        int16_t cSteps;
    };
    static constexpr int kcSchedules = 8;
    RunSchedule m_rgSchedules[kcSchedules];
    int32_t m_cSchedules = 0;
    int32_t m_cStepsTaken = 0;
    RunStep m_prgSteps[kcMaxModules * kcStepsPerModule];
};
