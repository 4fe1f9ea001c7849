/*
 * Runs a graph of modules over host audio, kept in a pre chain, dynamic voice chains and a post
 * chain, and carries graph changes posted from other threads into the audio pass. Control calls
 * change the graph under m_MainLock. Events wait in private queues or an event group until a
 * commit moves them to the incoming queue under m_EventLock. Process takes the committed events
 * and cuts the host block into sub-blocks that end where the next event is due; for each one it
 * re-marks the graph if needed, feeds host inputs to the pre chain, runs every chain and copies
 * mapped post-chain outputs back. Settle does the event and marking work without audio.
 */
#include "kab/flow/CAudioStream.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "kab/platform/CScopedLock.h"
#include "kab/platform/FastCopy.h"
#include "kab/platform/TrackedMalloc.h"
#include "kab/module/CModule.h"
#include "kab/module/EngineModules.h"
#include "kab/voice/CTuner.h"
#include "kab/voice/CVoiceManager.h"

// The stream starts with a 4/4 transport at 120 beats per minute, a pending jump and the topology
// flagged as changed, so the first sub-block Process runs marks the graph.
CAudioStream::CAudioStream()
    : m_Transport{4, 4, 120.0f, 0.0, false, false},
      m_pVoiceManager(nullptr),
      m_pTuner(nullptr),
      m_cOutputMap(0),
      m_prgOutputMap(nullptr),
      m_cInputMap(0),
      m_prgInputMap(nullptr),
      m_bRunning(false),
      m_fSampleRate(0.0f),
      m_iControlInterval(0),
      m_pZeroBuffer(nullptr),
      m_bJump(true),
      m_iPrivateQueueCounter(0),
      m_bTopologyChanged(true),
      m_nLayers(1),
      m_cBlockLength(0),
      m_cLongestBlockLength(0),
      m_cFirstTouches(0),
      m_cFirstTouchesKept(0),
      m_bRateChanged(false)
{
    m_vPrivateQueues.reserve(kcSpareQueues);
    m_vSpareQueues.reserve(kcSpareQueues);
    m_DynamicChains.SetStream(this);
    m_SamplePool.SetOwner(this);
    m_PreChain.Init(ct_pre, this);
    m_PreChain.SetEnabled(true);
    m_PostChain.Init(ct_post, this);
    m_PostChain.SetEnabled(true);
    m_pVoiceManager = CreateVoiceManager(0);
    m_pTuner = CreateTuner(0);
    // The zero buffer holds kcMaxBlock silent samples; if it cannot be allocated, the constructor
    // stops before registering the engine modules and AddModule later refuses every module.
    m_pZeroBuffer = static_cast<float*>(
        TrackedMalloc(kcMaxBlock * static_cast<int>(sizeof(float)), __FILE__, __LINE__));
    if (m_pZeroBuffer == nullptr)
        return;
    FastFill(m_pZeroBuffer, 0.0f, kcMaxBlock);
    RegisterEngineModules(m_Registry);
}

// Frees the maps and the zero buffer through TrackedFree to match their TrackedMalloc, and deletes
// every live private queue and every spare one.
CAudioStream::~CAudioStream()
{
    delete m_pVoiceManager;
    m_pVoiceManager = nullptr;
    delete m_pTuner;
    m_pTuner = nullptr;
    TrackedFree(m_prgOutputMap);
    TrackedFree(m_prgInputMap);
    TrackedFree(m_pZeroBuffer);
    for (PrivateQueue& queue : m_vPrivateQueues)
        delete queue.pQueue;
    for (CEventQueue* pQueue : m_vSpareQueues)
        delete pQueue;
}

// ---- Graph building ----

void CAudioStream::RegisterModule(int iType, ModuleFactory pfnFactory)
{
    m_Registry.Register(iType, pfnFactory);
}

// The old manager is deleted before the factory runs; a null result leaves m_pVoiceManager null,
// which every user in this file checks for.
void CAudioStream::SetVoiceManagerType(int iType)
{
    CScopedLock lock(m_MainLock);
    delete m_pVoiceManager;
    m_pVoiceManager = CreateVoiceManager(iType);
}

// Replaces the dynamic chains; the result is the allocation's, and the voice manager is told
// GetCount() after allocation, not cChains.
bool CAudioStream::SetDynamicChainCount(int cChains)
{
    CScopedLock lock(m_MainLock);
    // The old chains die with their modules: forget every reference into them
    // so nothing reaches a freed module.
    auto inDynamicChain = [](const ModuleListEntry& entry) { return entry.iChain >= ct_dynamic; };
    for (std::vector<ModuleListEntry>* pList :
         {&m_vBlockStartModules, &m_vSampleRateModules, &m_vAlwaysRunModules})
        pList->erase(std::remove_if(pList->begin(), pList->end(), inDynamicChain), pList->end());
    if (m_DynamicChains.GetCount() > 0)
        m_bTopologyChanged = true;
    // Pre and post inputs are invalidated before the dynamic chains are replaced, so their
    // bindings are looked up again rather than kept pointing into the old chains.
    m_PreChain.InvalidateInputs();
    m_PostChain.InvalidateInputs();
    const bool bAllocated = m_DynamicChains.Allocate(cChains);
    ListSourcesAgain();
    if (m_pVoiceManager != nullptr)
        m_pVoiceManager->SetVoiceCount(m_DynamicChains.GetCount());
    return bAllocated;
}

// Runs with m_MainLock already held by AddModule, and GetChain takes it again. A module that fails
// to be created or added is deleted here, and no list refers to it.
bool CAudioStream::AddModuleToChain(int iType, int iChain, int iKey)
{
    CModule* pModule = m_Registry.Create(iType);
    if (pModule == nullptr)
        return false;
    CChain* pChain = GetChain(iChain);
    if (pChain == nullptr || !pModule->Create(this, pChain, iChain, iKey) ||
        !pChain->AddModule(pModule, iKey))
    {
        delete pModule;
        return false;
    }
    // A key new to its chain may be one that another chain's connection
    // names.
    ListSourcesAgain();
    // The entry goes into every list whose role the module asks for, so one module may sit in all
    // three; SetDynamicChainCount removes the dynamic chains' entries again.
    const ModuleListEntry entry = {iChain, iKey, pModule};
    if (pModule->WantsBlockStart())
        m_vBlockStartModules.push_back(entry);
    if (pModule->WantsSampleRate())
        m_vSampleRateModules.push_back(entry);
    if (pModule->IsAlwaysRun())
        m_vAlwaysRunModules.push_back(entry);
    return true;
}

// With ct_allDynamic the same type and key go into every dynamic chain in index order; the first
// failure returns false and leaves the module in the chains before it.
bool CAudioStream::AddModule(int iType, int iChain, int iKey)
{
    CScopedLock lock(m_MainLock);
    // Without the shared zero buffer no input could be bound.
    if (m_pZeroBuffer == nullptr)
        return false;
    if (iChain != ct_allDynamic)
        return AddModuleToChain(iType, iChain, iKey);
    for (int i = 0; i < m_DynamicChains.GetCount(); ++i)
        if (!AddModuleToChain(iType, ct_dynamic + i, iKey))
            return false;
    return true;
}

// Caller holds m_MainLock. A source chain of ct_allDynamic means the target's own chain, so each
// voice chain connects to itself, and a source chain of 0 finds no module. The input's bindings
// are invalidated even when the connection stays the same.
bool CAudioStream::ConnectInChain(int iSourceChain, int iSourceKey, int iSourceOutput, int iChain,
                                  int iKey, int iInput)
{
    CChain* pChain = GetChainHeld(iChain);
    const int iIndex = pChain != nullptr ? pChain->FindIndex(iKey) : -1;
    if (iIndex < 0)
        return false;
    CModule* pModule = pChain->GetModule(iIndex);
    int iOldChain = 0;
    int iOldKey = 0;
    int iOldOutput = 0;
    if (!pModule->GetConnection(iInput, &iOldChain, &iOldKey, &iOldOutput))
        return false;
    if (iSourceChain == ct_allDynamic)
        iSourceChain = iChain;
    if (iSourceChain != iOldChain || iSourceKey != iOldKey || iSourceOutput != iOldOutput)
    {
        if (!pChain->Connect(iIndex, iInput, iSourceChain, iSourceKey, iSourceOutput))
            return false;
        // Only a marked consumer can change what is reached, and only when marking is not already
        // due. Example: pointing a marked module's input from nothing to an unmarked B, or away
        // from a marked A, sets m_bTopologyChanged.
        if (!m_bTopologyChanged && pModule->IsMarked())
        {
            CChain* pNewChain = iSourceChain != 0 ? GetChainHeld(iSourceChain) : nullptr;
            CModule* pNew = pNewChain != nullptr ? pNewChain->FindModule(iSourceKey) : nullptr;
            CChain* pOldChain = iOldChain != 0 ? GetChainHeld(iOldChain) : nullptr;
            CModule* pOld = pOldChain != nullptr ? pOldChain->FindModule(iOldKey) : nullptr;
            // Marking must be redone when the connection may bring in a module
            // that is not marked yet or leave a marked one without a consumer.
            if ((pNew != nullptr && pOld == nullptr && !pNew->IsMarked()) ||
                (pOld != nullptr && pOld->IsMarked()))
                m_bTopologyChanged = true;
        }
    }
    pModule->InvalidateInputs();
    return true;
}

bool CAudioStream::Connect(int iSourceChain, int iSourceKey, int iSourceOutput, int iChain, int iKey,
                           int iInput)
{
    CScopedLock lock(m_MainLock);
    return ConnectHeld(iSourceChain, iSourceKey, iSourceOutput, iChain, iKey, iInput);
}

// Caller holds m_MainLock, which is why ApplyEvent uses this directly while Process holds it. With
// ct_allDynamic the connection is repeated in every dynamic chain, stopping at the first refusal.
bool CAudioStream::ConnectHeld(int iSourceChain, int iSourceKey, int iSourceOutput, int iChain, int iKey,
                               int iInput)
{
    if (iChain != ct_allDynamic)
        return ConnectInChain(iSourceChain, iSourceKey, iSourceOutput, iChain, iKey, iInput);
    for (int i = 0; i < m_DynamicChains.GetCount(); ++i)
        if (!ConnectInChain(iSourceChain, iSourceKey, iSourceOutput, ct_dynamic + i, iKey, iInput))
            return false;
    return true;
}

// Each new entry has key 0, output 0 and is disabled. A negative count leaves the old map alone
// and returns false; zero leaves an empty map and returns true; a failed allocation leaves an
// empty map and returns false.
bool CAudioStream::AllocateMap(MapEntry*& prgMap, int32_t& cMap, int cEntries)
{
    if (cEntries < 0)
        return false;
    TrackedFree(prgMap);
    prgMap = nullptr;
    cMap = 0;
    if (cEntries == 0)
        return true;
    prgMap = static_cast<MapEntry*>(
        TrackedMalloc(static_cast<int>(sizeof(MapEntry)) * cEntries, __FILE__, __LINE__));
    if (prgMap == nullptr)
        return false;
    for (int i = 0; i < cEntries; ++i)
        prgMap[i] = MapEntry{0, 0, false};
    cMap = cEntries;
    return true;
}

bool CAudioStream::SetOutputCount(int cOutputs)
{
    CScopedLock lock(m_MainLock);
    return AllocateMap(m_prgOutputMap, m_cOutputMap, cOutputs);
}

bool CAudioStream::SetInputCount(int cInputs)
{
    CScopedLock lock(m_MainLock);
    return AllocateMap(m_prgInputMap, m_cInputMap, cInputs);
}

// MarkGraph starts from mapped outputs, so remapping one marks the graph again; MapInput leaves
// the topology alone because inputs are not where marking starts.
bool CAudioStream::MapOutput(int iHostOutput, int iKey, int iOutput)
{
    CScopedLock lock(m_MainLock);
    if (iHostOutput < 0 || iHostOutput >= m_cOutputMap)
        return false;
    m_prgOutputMap[iHostOutput].iKey = iKey;
    m_prgOutputMap[iHostOutput].iOutput = iOutput;
    m_bTopologyChanged = true;
    return true;
}

bool CAudioStream::MapInput(int iHostInput, int iKey, int iOutput)
{
    CScopedLock lock(m_MainLock);
    if (iHostInput < 0 || iHostInput >= m_cInputMap)
        return false;
    m_prgInputMap[iHostInput].iKey = iKey;
    m_prgInputMap[iHostInput].iOutput = iOutput;
    return true;
}

// With ct_allDynamic every dynamic chain's module at iKey gets pData; a chain or key with no
// module is passed over without a result.
void CAudioStream::SendMessage(int iChain, int iKey, void* pData)
{
    CScopedLock lock(m_MainLock);
    if (iChain != ct_allDynamic)
    {
        CChain* pChain = GetChain(iChain);
        CModule* pModule = pChain != nullptr ? pChain->FindModule(iKey) : nullptr;
        if (pModule != nullptr)
            pModule->Message(pData);
        return;
    }
    for (int i = 0; i < m_DynamicChains.GetCount(); ++i)
    {
        CModule* pModule = m_DynamicChains.GetChain(ct_dynamic + i)->FindModule(iKey);
        if (pModule != nullptr)
            pModule->Message(pData);
    }
}

// Until this is called, Process only meters load and takes committed events; no chain runs.
bool CAudioStream::Start()
{
    CScopedLock lock(m_MainLock);
    m_bRunning = true;
    return true;
}

// ---- Rate, transport and host channels ----

void CAudioStream::SetSampleRate(float fRate)
{
    CScopedLock lock(m_MainLock);
    // Rates outside kSampleRates are ignored, and so are changes of 4e-5 or less, so repeating the
    // current rate forgets no preparations.
    if (!kSampleRates.Holds(fRate))
        return;
    if (!std::isnan(m_fSampleRate) && std::fabs(fRate - m_fSampleRate) <= 4e-5f)
        return;
    m_fSampleRate = fRate;
    // Example: 44100 / 2500 = 17.64, kept as a control interval of 17 samples.
    m_iControlInterval = static_cast<int32_t>(fRate / 2500.0f);
    // The next Process then gives only the kept first touches.
    m_bRateChanged = true;
    ForgetPreparations();
    for (const ModuleListEntry& entry : m_vSampleRateModules)
        entry.pModule->SetSampleRate(fRate);
}

void CAudioStream::SetTempo(float fBeatsPerMinute)
{
    // The transport setters take no lock. A zero, negative or NaN tempo becomes 120, since NaN
    // fails the comparison.
    m_Transport.fTempo = fBeatsPerMinute > 0.0f ? fBeatsPerMinute : 120.0f;
}

void CAudioStream::SetTimeSignature(int iNumerator, int iDenominator)
{
    m_Transport.iNumerator = iNumerator;
    m_Transport.iDenominator = iDenominator;
}

void CAudioStream::SetPosition(double dQuarterNotes)
{
    m_Transport.dPosition = dQuarterNotes;
}

void CAudioStream::SetTransportState(bool bPlaying, bool bRecording)
{
    m_Transport.bPlaying = bPlaying;
    m_Transport.bRecording = bRecording;
}

bool CAudioStream::EnableInput(int iHostInput, bool bEnabled)
{
    CScopedLock lock(m_MainLock);
    if (iHostInput < 0 || iHostInput >= m_cInputMap)
        return false;
    m_prgInputMap[iHostInput].bEnabled = bEnabled;
    return true;
}

bool CAudioStream::EnableOutput(int iHostOutput, bool bEnabled)
{
    CScopedLock lock(m_MainLock);
    if (iHostOutput < 0 || iHostOutput >= m_cOutputMap)
        return false;
    m_prgOutputMap[iHostOutput].bEnabled = bEnabled;
    return true;
}

void CAudioStream::RequestJump()
{
    // Raised without the lock; Process lowers it after each sub-block it runs, and the stream
    // starts with it raised.
    m_bJump.store(true, std::memory_order_relaxed);
}

// ---- Processing ----

CModule* CAudioStream::FindMappedModule(CChain& chain, const MapEntry& entry) const
{
    // Null when the key has no module in the chain or the mapped output index lies outside the
    // module's outputs; callers then skip or silence that channel.
    CModule* pModule = chain.FindModule(entry.iKey);
    if (pModule == nullptr || entry.iOutput < 0 || entry.iOutput >= pModule->GetOutputCount())
        return nullptr;
    return pModule;
}

// Every module upstream of a mapped host output or an always-run module is
// reached, and then marked; only the modules whose mark changed ask their
// chain for a new order, so a chain whose marks and connections stay keeps
// its order and its modules' bindings.
void CAudioStream::MarkGraph()
{
    // Reaching starts only from post-chain modules mapped to host outputs and from always-run
    // modules; the chains then turn reached into marked in the order pre, dynamic, post.
    m_bTopologyChanged = false;
    for (int k = 0; k < m_cOutputMap; ++k)
    {
        CModule* pModule = m_PostChain.FindModule(m_prgOutputMap[k].iKey);
        if (pModule != nullptr)
            pModule->Reach();
    }
    for (const ModuleListEntry& entry : m_vAlwaysRunModules)
        entry.pModule->Reach();
    m_PreChain.MarkReached();
    const int cDynamic = m_DynamicChains.GetCount();
    for (int i = 0; i < cDynamic; ++i)
        m_DynamicChains.GetChain(ct_dynamic + i)->MarkReached();
    m_PostChain.MarkReached();
}

// A disabled entry, a null channel pointer or a null array gives silence, so the pre-chain buffer
// never keeps the last sub-block's samples; entries with an unknown key or output are skipped.
void CAudioStream::CopyHostInputs(float** prgpInputs, int iPosition, int cLength)
{
    for (int j = 0; j < m_cInputMap; ++j)
    {
        const MapEntry& entry = m_prgInputMap[j];
        CModule* pModule = FindMappedModule(m_PreChain, entry);
        if (pModule == nullptr)
            continue;
        float* pBuffer = pModule->GetOutputBuffer(entry.iOutput);
        const float* pHost = prgpInputs != nullptr ? prgpInputs[j] : nullptr;
        // One non-finite host sample would stay in every feedback loop for good.
        if (entry.bEnabled && pHost != nullptr)
            CopyFinite(pBuffer, pHost + iPosition, cLength);
        else
            FastFill(pBuffer, 0.0f, cLength);
    }
}

// With bAccumulate the mapped output is added to what the host buffer holds; otherwise it replaces
// it. Disabled entries and null host channels are left untouched.
void CAudioStream::CopyHostOutputs(float** prgpOutputs, int iPosition, int cLength, bool bAccumulate)
{
    for (int k = 0; k < m_cOutputMap; ++k)
    {
        const MapEntry& entry = m_prgOutputMap[k];
        float* pHost = prgpOutputs != nullptr ? prgpOutputs[k] : nullptr;
        if (!entry.bEnabled || pHost == nullptr)
            continue;
        pHost += iPosition;
        CModule* pModule = FindMappedModule(m_PostChain, entry);
        // An entry without a module output writes silence like a silent output;
        // the host buffer never keeps stale samples.
        if (pModule == nullptr || pModule->GetOutputPort(entry.iOutput).bZero != 0)
        {
            if (!bAccumulate)
                FastFill(pHost, 0.0f, cLength);
            continue;
        }
        const float* pBuffer = pModule->GetOutputBuffer(entry.iOutput);
        if (bAccumulate)
        {
            for (int i = 0; i < cLength; ++i)
                pHost[i] += pBuffer[i];
        }
        else
        {
            // FastCopy takes a byte count: 128 samples are 512 bytes.
            FastCopy(pHost, pBuffer, cLength * static_cast<int>(sizeof(float)));
        }
    }
}

// A connection can name a key in any chain, so every chain is told its sources may have moved.
void CAudioStream::ListSourcesAgain()
{
    m_PreChain.SourcesMoved();
    m_PostChain.SourcesMoved();
    for (int i = 0; i < m_DynamicChains.GetCount(); ++i)
        m_DynamicChains.GetChain(ct_dynamic + i)->SourcesMoved();
}

// Rebuilds every chain's order and reports whether any chain is in Z mode; the result goes to each
// PrepareAll in the same sub-block.
bool CAudioStream::OrderChains()
{
    m_PreChain.RebuildOrder();
    m_PostChain.RebuildOrder();
    bool bFeedback = m_PreChain.GetZMode() || m_PostChain.GetZMode();
    for (int i = 0; i < m_DynamicChains.GetCount(); ++i)
    {
        CChain* pChain = m_DynamicChains.GetChain(ct_dynamic + i);
        pChain->RebuildOrder();
        bFeedback = bFeedback || pChain->GetZMode();
    }
    return bFeedback;
}

// The order is fixed per sub-block: pre, then the enabled dynamic chains by index, then post; each
// asks for its modules and prepares them with the shared flags version before running.
void CAudioStream::RunChains(int cLength)
{
    const int cDynamic = m_DynamicChains.GetCount();
    const bool bFeedback = OrderChains();
    if (m_PreChain.IsEnabled())
    {
        m_PreChain.AskForModules();
        m_PreChain.PrepareAll(bFeedback, m_uFlagsVersion);
        m_PreChain.Run(cLength);
    }
    for (int i = 0; i < cDynamic; ++i)
    {
        CChain* pChain = m_DynamicChains.GetChain(ct_dynamic + i);
        if (!pChain->IsEnabled())
            continue;
        pChain->AskForModules();
        pChain->PrepareAll(bFeedback, m_uFlagsVersion);
        // A chain disables itself while being prepared when its voice ends.
        if (pChain->IsEnabled())
            pChain->Run(cLength);
    }
    if (m_PostChain.IsEnabled())
    {
        m_PostChain.AskForModules();
        m_PostChain.PrepareAll(bFeedback, m_uFlagsVersion);
        m_PostChain.Run(cLength);
    }
}

// m_MainLock is held for the whole block, so control calls that take it wait until the block ends.
void CAudioStream::Process(float** prgpInputs, float** prgpOutputs, int cSamples, bool bAccumulate)
{
    CScopedLock lock(m_MainLock);
    // A negative count acts as an empty block: events are still taken and, when running,
    // block-start modules still run.
    if (cSamples < 0)
        cSamples = 0;
    m_LoadMeter.Start(m_fSampleRate, cSamples);
    TakeCommittedEvents();
    if (m_bRunning)
    {
        // Example: with cSamples = 4 × kcFirstTouchSamples, 4 touches are kept and 4 + 1 + 2 = 7
        // are given; after a rate change only the 4 kept ones are given.
        m_cFirstTouchesKept = cSamples / kcFirstTouchSamples;
        m_cFirstTouches = m_cFirstTouchesKept;
        if (!m_bRateChanged)
            m_cFirstTouches += 1 + cSamples / (2 * kcFirstTouchSamples);
        m_bRateChanged = false;
        for (const ModuleListEntry& entry : m_vBlockStartModules)
            entry.pModule->BlockStart();
        int iPosition = 0;
        while (iPosition < cSamples)
        {
            // No sub-block is longer than kcMaxBlock, the length of the zero buffer.
            int cLength = std::min(kcMaxBlock, cSamples - iPosition);
            if (m_bAudioEvents)
            {
                ApplyDueEvents(iPosition);
                // The next event ends the sub-block where it is due.
                CEvent event;
                // Example: at iPosition 128 with the next event at 300, the sub-block is at most
                // 172 samples, so that event applies at the start of the next one.
                if (m_AudioQueue.Peek(event))
                    cLength = std::min(cLength, event.iDelta - iPosition);
            }
            m_cBlockLength = cLength;
            m_cLongestBlockLength = std::max(m_cLongestBlockLength, cLength);
            // Marking runs after this sub-block's events are applied and before inputs are copied,
            // so an event that rewires the graph takes effect in the sub-block it starts.
            if (m_bTopologyChanged)
                MarkGraph();
            CopyHostInputs(prgpInputs, iPosition, cLength);
            RunChains(cLength);
            CopyHostOutputs(prgpOutputs, iPosition, cLength, bAccumulate);
            iPosition += cLength;
            m_bJump.store(false, std::memory_order_relaxed);
            m_SamplePool.Tick();
        }
        // Unread events are kept and Retime is given the block's length; the flag stays raised
        // only while such events remain.
        if (m_bAudioEvents)
        {
            m_AudioQueue.Compact();
            m_AudioQueue.Retime(cSamples);
            m_bAudioEvents = m_AudioQueue.GetUnreadCount() > 0;
        }
    }
    m_LoadMeter.Stop();
}

// Committed events are taken even when not running. When running, events due at sample 0 are
// applied, the graph is marked if needed and chains are ordered, but no chain runs and Retime is
// not called.
void CAudioStream::Settle()
{
    CScopedLock lock(m_MainLock);
    TakeCommittedEvents();
    if (!m_bRunning)
        return;
    if (m_bAudioEvents)
    {
        ApplyDueEvents(0);
        m_AudioQueue.Compact();
        m_bAudioEvents = m_AudioQueue.GetUnreadCount() > 0;
    }
    if (m_bTopologyChanged)
        MarkGraph();
    OrderChains();
}

// ---- Events ----

void CAudioStream::TakeCommittedEvents()
{
    // m_bCommitted is read before m_EventLock is taken, so a block with nothing committed never
    // takes that lock.
    if (!m_bCommitted)
        return;
    CScopedLock events(m_EventLock);
    // Raising m_bAudioEvents makes Process and Settle look at the audio queue.
    m_IncomingQueue.MoveUnreadTo(m_AudioQueue);
    m_bCommitted = false;
    m_bAudioEvents = true;
}

// A program change brings a hundred events and more: they are taken a few
// dozen at a time rather than each under a lock.
void CAudioStream::ApplyDueEvents(int iPosition)
{
    // A batch that comes back short means nothing more is due. Example with N per batch: 2N + 6
    // due events take batches of N, N and 6; exactly 2N take a third call that returns 0.
    CEvent rgDue[kcDueEvents];
    int cDue = kcDueEvents;
    while (cDue == kcDueEvents)
    {
        cDue = m_AudioQueue.TakeDue(iPosition, rgDue, kcDueEvents);
        for (int i = 0; i < cDue; ++i)
            ApplyEvent(rgDue[i]);
    }
}

// A linear search over the live queues; an unknown id gives null, as does an id retired by a
// commit.
CEventQueue* CAudioStream::FindPrivateQueue(int iQueue) const
{
    for (const PrivateQueue& queue : m_vPrivateQueues)
        if (queue.iId == iQueue)
            return queue.pQueue;
    return nullptr;
}

// On the group's thread this returns the group's queue, so queues asked for inside a group share
// it. Otherwise a spare queue is reused or a new one made; 0 means failure and is never a live id,
// since ids start at 1.
int CAudioStream::CreatePrivateQueue()
{
    if (IsGroupThread())
        return m_iGroupQueue;
    CScopedLock lock(m_MainLock);
    CEventQueue* pQueue = nullptr;
    if (!m_vSpareQueues.empty())
    {
        pQueue = m_vSpareQueues.back();
        m_vSpareQueues.pop_back();
    }
    else
    {
        pQueue = new (std::nothrow) CEventQueue;
        if (pQueue == nullptr)
            return 0;
    }
    m_iPrivateQueueCounter = NextPrivateQueueId(m_iPrivateQueueCounter);
    m_vPrivateQueues.push_back({m_iPrivateQueueCounter, pQueue});
    return m_iPrivateQueueCounter;
}

// Ids count up from iLast, wrapping from INT32_MAX or a non-positive value to 1 and skipping ids
// still live. Example: a last id of INT32_MAX with 1 live gives 2.
int CAudioStream::NextPrivateQueueId(int iLast) const
{
    int iId = iLast;
    do
        iId = iId > 0 && iId < INT32_MAX ? iId + 1 : 1;
    while (FindPrivateQueue(iId) != nullptr);
    return iId;
}

bool CAudioStream::PostToPrivateQueue(const CEvent& event, int iQueue)
{
    // Until the group commits, its queue is its thread's alone: that thread
    // posts to it without a lock, and another thread's post is refused.
    if (IsGroupThread() && iQueue == m_iGroupQueue)
    {
        m_pGroupQueue->InsertUnshared(event);
        return true;
    }
    // The private queues come and go under the stream's lock; each guards
    // its own events.
    CScopedLock lock(m_MainLock);
    CEventQueue* pQueue = FindPrivateQueue(iQueue);
    if (pQueue == nullptr || pQueue == m_pGroupQueue)
        return false;
    return pQueue->Insert(event);
}

// Groups nest on one thread: another open on that thread deepens the group, and an open from any
// other thread is refused while one is open. A new group starts superseding; a batch committed
// into it without superseding turns that off for the whole group.
bool CAudioStream::OpenEventGroup()
{
    CScopedLock lock(m_MainLock);
    if (m_iGroupQueue != 0)
    {
        if (!IsGroupThread())
            return false;
        ++m_cGroupDepth;
        return true;
    }
    const int iQueue = CreatePrivateQueue();
    if (iQueue == 0)
        return false;
    m_iGroupQueue = iQueue;
    m_pGroupQueue = FindPrivateQueue(iQueue);
    m_cGroupDepth = 1;
    m_bGroupSupersedes = true;
    m_GroupThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

// Only the outermost commit on the group's thread acts. Group state is cleared before
// CommitPrivateQueue, which would otherwise treat the group's own queue as a batch waiting for the
// group and never move it.
void CAudioStream::CommitEventGroup()
{
    CScopedLock lock(m_MainLock);
    if (!IsGroupThread() || --m_cGroupDepth > 0)
        return;
    m_GroupThread.store(std::thread::id(), std::memory_order_relaxed);
    const int iQueue = m_iGroupQueue;
    m_iGroupQueue = 0;
    m_pGroupQueue = nullptr;
    CommitPrivateQueue(iQueue, m_bGroupSupersedes);
}

// Locks are taken in the order m_MainLock, then m_EventLock.
bool CAudioStream::CommitPrivateQueue(int iQueue, bool bSupersede)
{
    // A batch of the group waits for the group.
    if (IsGroupThread() && iQueue == m_iGroupQueue)
    {
        m_bGroupSupersedes = m_bGroupSupersedes && bSupersede;
        return true;
    }
    CScopedLock lock(m_MainLock);
    CScopedLock events(m_EventLock);
    auto it = std::find_if(m_vPrivateQueues.begin(), m_vPrivateQueues.end(),
                           [iQueue](const PrivateQueue& queue) { return queue.iId == iQueue; });
    if (it == m_vPrivateQueues.end() || it->pQueue == m_pGroupQueue)
        return false;
    CEventQueue* pQueue = it->pQueue;
    // The id is retired here: later posts and commits to it fail.
    m_vPrivateQueues.erase(it);
    // Before any of the batch is in: the batch's own events never drop each
    // other.
    if (bSupersede)
        m_IncomingQueue.DropReplacedBy(*pQueue);
    pQueue->MoveUnreadTo(m_IncomingQueue);
    m_bCommitted = true;
    // Up to kcSpareQueues emptied queues are kept for CreatePrivateQueue to reuse.
    if (static_cast<int>(m_vSpareQueues.size()) < kcSpareQueues)
        m_vSpareQueues.push_back(pQueue);
    else
        delete pQueue;
    return true;
}

// Called from Process and Settle with m_MainLock held. Graph and voice event types are handled by
// the stream; any other type goes to the chain its iChain names, and the result is whether the
// target accepted it.
bool CAudioStream::ApplyEvent(const CEvent& event)
{
    switch (event.etType)
    {
    case et_connect:
        return ConnectHeld(event.GetSourceChain(), event.iValue, event.iExtra0, event.iChain, event.iModule,
                           event.iExtra1);
    case et_setLayers:
        // Clamped to 1..kcMaxLayers: a value of 0 becomes 1.
        m_nLayers = std::max(1, std::min(kcMaxLayers, static_cast<int>(event.iValue)));
        if (m_pVoiceManager != nullptr)
            m_pVoiceManager->TrimLayers(m_nLayers);
        return true;
    case et_allocateVoice:
    {
        if (m_pVoiceManager == nullptr)
            return true;
        // A note gets one chain per layer, but no more layers than GetVoicesInUse gives; a layer
        // whose allocation names no chain is skipped.
        const int cLayers = std::min(m_pVoiceManager->GetVoicesInUse(), static_cast<int>(m_nLayers));
        for (int iLayer = 0; iLayer < cLayers; ++iLayer)
        {
            CChain* pChain = GetChainHeld(m_pVoiceManager->Allocate(event.iValue, event.iVoice, iLayer));
            if (pChain == nullptr)
                continue;
            pChain->SetEnabled(true);
            pChain->SetLayer(iLayer);
        }
        return true;
    }
    case et_setTuner:
        return SetTuner(event.iValue);
    case et_setUsePolyphony:
        if (m_pVoiceManager != nullptr)
            m_pVoiceManager->SetVoicesInUse(event.iValue);
        return true;
    default:
        break;
    }
    switch (event.iChain)
    {
    // ct_null events are accepted and go nowhere.
    case ct_null:
        return true;
    case ct_voice:
    {
        if (m_pVoiceManager == nullptr)
            return true;
        // A voice's chains get the event in turn; the first refusal returns false, and the chains
        // before it keep the event.
        int prgiChains[CVoiceManager::kcMaxFound];
        const int cFound = m_pVoiceManager->Find(event.iVoice, prgiChains);
        for (int i = 0; i < cFound; ++i)
        {
            CChain* pChain = GetChainHeld(prgiChains[i]);
            if (pChain == nullptr || !pChain->HandleEvent(event))
                return false;
        }
        return true;
    }
    case ct_allDynamic:
        for (int i = 0; i < m_DynamicChains.GetCount(); ++i)
            if (!m_DynamicChains.GetChain(ct_dynamic + i)->HandleEvent(event))
                return false;
        return true;
    default:
    {
        CChain* pChain = GetChainHeld(event.iChain);
        return pChain != nullptr && pChain->HandleEvent(event);
    }
    }
}

// ---- Status ----

float CAudioStream::GetDSPLoad() const
{
    return m_LoadMeter.GetAverage();
}

int CAudioStream::GetVoiceUsage()
{
    return m_pVoiceManager != nullptr ? m_pVoiceManager->GetUsage() : 0;
}

// Counts committed events that Process has not yet taken.
int CAudioStream::GetQueuedEventCount()
{
    CScopedLock events(m_EventLock);
    return m_IncomingQueue.GetUnreadCount();
}

// The module is found under m_MainLock, which is released before the module is called, so the call
// does not keep Process waiting.
bool CAudioStream::SetResultsCallback(int iChain, int iKey, IResultsFinishedCallback* pCallback)
{
    CModule* pModule = nullptr;
    {
        CScopedLock lock(m_MainLock);
        CChain* pChain = GetChain(iChain);
        pModule = pChain != nullptr ? pChain->FindModule(iKey) : nullptr;
    }
    return pModule != nullptr && pModule->SetResultsCallback(pCallback);
}

bool CAudioStream::GetResults(int iChain, int iKey, int cCount, float* pValues, bool bForce,
                              bool* pbAlreadyRead)
{
    CModule* pModule = nullptr;
    {
        CScopedLock lock(m_MainLock);
        CChain* pChain = GetChain(iChain);
        pModule = pChain != nullptr ? pChain->FindModule(iKey) : nullptr;
    }
    return pModule != nullptr && pModule->GetResults(cCount, pValues, bForce, pbAlreadyRead);
}

// Passed to the sample pool without m_MainLock.
void CAudioStream::SetStreamCallback(IStreamCallback* pCallback)
{
    m_SamplePool.SetStreamCallback(pCallback);
}

// ---- Services for modules ----

CChain* CAudioStream::GetChain(int iChain)
{
    CScopedLock lock(m_MainLock);
    return GetChainHeld(iChain);
}

// Caller holds m_MainLock. Any id other than pre and post goes to the dynamic chains; callers
// treat null as no such chain.
CChain* CAudioStream::GetChainHeld(int iChain)
{
    if (iChain == ct_pre)
        return &m_PreChain;
    if (iChain == ct_post)
        return &m_PostChain;
    return m_DynamicChains.GetChain(iChain);
}

// The new tuner is built before the old one is deleted, so a type the factory refuses keeps the
// current tuner.
bool CAudioStream::SetTuner(int iType)
{
    CScopedLock lock(m_MainLock);
    CTuner* pTuner = CreateTuner(iType);
    if (pTuner == nullptr)
        return false;
    delete m_pTuner;
    m_pTuner = pTuner;
    return true;
}

void CAudioStream::VoiceReleased(int iChain)
{
    if (m_pVoiceManager != nullptr)
        m_pVoiceManager->Release(iChain);
}

void CAudioStream::VoiceFinished(int iChain)
{
    // Only a voice chain can finish: the pre and post chains must never be
    // switched off by an envelope.
    CChain* pChain = m_DynamicChains.GetChain(iChain);
    if (pChain == nullptr || !pChain->AllVoiceModulesFinished())
        return;
    if (m_pVoiceManager != nullptr)
        m_pVoiceManager->Free(iChain);
    // The voice is freed in the manager before its chain is disabled; RunChains checks the flag
    // again after preparing.
    pChain->SetEnabled(false);
}

// A later taker stops at the kept count while others may go down to zero. Example: 7 given and 4
// kept lets later takers have 3, and the last 4 stay for the others.
bool CAudioStream::TakeFirstTouch(bool bLater)
{
    if (m_cFirstTouches <= (bLater ? m_cFirstTouchesKept : 0))
        return false;
    --m_cFirstTouches;
    return true;
}

// Takes m_MainLock, so it waits for a block in progress.
void CAudioStream::InvalidatePostInputs()
{
    CScopedLock lock(m_MainLock);
    m_PostChain.InvalidateInputs();
}
