#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kab/flow/CFeedbackRuns.h"
#include "kab/flow/CKeyIndex.h"
#include "kab/flow/CMarkBits.h"
#include "kab/flow/COrderSearch.h"
#include "kab/flow/CRememberedOrders.h"
#include "kab/flow/CSourceList.h"
#include "kab/flow/ChainOrder.h"

class CAudioStream;
class CModule;
struct CEvent;

// Holds up to 256 modules of one stream and runs the marked ones once per
// sub-block, each after the modules of the chain that feed it; modules on a
// feedback loop run sample by sample (zmode) with one sample of delay. The
// mechanisms it runs on each hold their own data beside it: the key index,
// the source list and the mark bits, the order search and the remembered
// orders, and the feedback runs (docs/design.md, "The chain").
class CChain
{
public:
    CChain();
    ~CChain();
    CChain(const CChain&) = delete;
    CChain& operator=(const CChain&) = delete;

    bool Init(int iChain, CAudioStream* pStream);
    // The chain owns the module from here on; false when the chain is full.
    bool AddModule(CModule* pModule, int iKey);
    // The position of the first module added under the key, or -1.
    int FindIndex(int iKey) const { return m_Keys.Find(iKey); }
    // The first module added under the key, or null.
    CModule* FindModule(int iKey) const;
    CModule* GetModule(int iIndex) const { return m_vpModules[static_cast<size_t>(iIndex)]; }
    // Connects input iInput of the module at iIndex: the one way a connection
    // changes, through which the change reaches everything the chain derives
    // from the connections (the source list, the upstream sets, the order).
    // The module binds its inputs anew when the stream next prepares it,
    // which plans the feedback runs again.
    bool Connect(int iIndex, int iInput, int iSourceChain, int iSourceKey, int iSourceOutput);
    // The sources of the chain's modules may have moved (a module was added
    // to the stream, or its voice chains were made anew): the chain lists
    // them all again before it next marks or orders.
    void SourcesMoved() { m_Sources.Forget(); }

    void SetEnabled(bool bEnabled);
    bool IsEnabled() const { return m_bEnabled; }
    void SetLayer(int iLayer) { m_iLayer = iLayer; }
    int GetLayer() const { return m_iLayer; }
    int GetId() const { return m_iChain; }

    bool HandleEvent(const CEvent& event);
    // Marking (CModule::Reach): flags the module at the position, and through
    // the listed sources every module upstream of it, in any chain, that is
    // not flagged yet.
    void Reach(int iIndex)
    {
        if (!m_Marks.IsReached(iIndex))
            ReachUnreached(iIndex);
    }
    // Marks each module by whether the stream's marking reached it, and tells
    // every module whose mark changed since it last heard (CModule::TakeMark).
    // Only the modules whose flag differs from their mark, or that were just
    // added, are touched.
    void MarkReached();
    void InvalidateInputs();
    bool AllVoiceModulesFinished() const;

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

    int GetModuleCount() const { return static_cast<int>(m_vpModules.size()); }
    int GetOrderCount() const { return m_cOrder; }
    CModule* GetOrderedModule(int iPosition) const { return m_prgOrder[iPosition].pModule; }
    // What the chain derives from its modules' ports and marks, to read.
    const CSourceList& GetSourceList() const { return m_Sources; }
    const CMarkBits& GetMarkBits() const { return m_Marks; }
    const CRememberedOrders& GetRememberedOrders() const { return m_Remembered; }
    const CFeedbackRuns& GetFeedbackRuns() const { return m_Runs; }

private:
    void ReachUnreached(int iIndex);
    // Lists the source of the module at iIndex's input iInput, or all.
    void ListSource(int iIndex, int iInput);
    void ListSources();
    // What an order rebuild works on, held on the rebuild's stack: arrays of
    // the chain would lie in lines that no block touches between program
    // changes, and the stack's are warm. By module position the places in the
    // order before the rebuild and in the new one (-1 for none), and a bit
    // for whether the rebuild changed its zmode; the new order, by module
    // position, and by position a bit for zmode.
    struct RebuildPlaces
    {
        int16_t iOld;
        int16_t iNew;
    };
    struct RebuildScratch
    {
        uint64_t rguZModeChanged[kcChainWords];
        uint64_t rguZMode[kcChainWords];
        int32_t cOrder;
        uint8_t rgiOrder[kcMaxChainModules];
        RebuildPlaces rgPlaces[kcMaxChainModules];
    };
    // After an order rebuild: unbinds the inputs of the ordered module at
    // iIndex when their binding may have changed with the order.
    void InvalidateReordered(const RebuildScratch& scratch, int iIndex) const;
    // The remembered order this chain's sources and marks were made for,
    // here or in a voice chain of the same layout, or null.
    const CRememberedOrders::Order* FindRemembered(uint64_t uSignature);

    CAudioStream* m_pStream;
    int32_t m_cOrder;
    OrderEntry m_prgOrder[kcMaxChainModules];
    bool m_bEnabled;
    int32_t m_iChain;
    int32_t m_iLayer;
    bool m_bRebuild;
    bool m_bZMode;
    // Whether a later module shares a key with an earlier one: the first
    // module's connections then order the later one too.
    bool m_bSharedKeys = false;
    std::vector<CModule*> m_vpModules;
    // By module position, the position of the first module under the same
    // key: the one that the key names.
    std::vector<int32_t> m_viFirstOfKey;
    CKeyIndex m_Keys;
    CMarkBits m_Marks;
    CSourceList m_Sources;
    COrderSearch m_Search;
    CRememberedOrders m_Remembered;
    CFeedbackRuns m_Runs;
};
