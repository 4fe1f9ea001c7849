#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "kab/flow/CChain.h"
#include "kab/platform/CCriticalSection.h"
#include "kab/flow/CEvent.h"
#include "kab/flow/CEventQueue.h"
#include "kab/flow/CLoadMeter.h"
#include "kab/flow/CModuleRegistry.h"
#include "kab/flow/Transport.h"
#include "kab/sample/CSamplePool.h"
#include "kab/voice/CDynamicChainManager.h"

class CModule;
class CTuner;
class CVoiceManager;
class IResultsFinishedCallback;
class IStreamCallback;

// One running DSP graph: a pre chain where host inputs enter, dynamic (voice)
// chains, and a post chain where host outputs leave. Process runs a host block
// in sub-blocks of at most 256 samples that end wherever an event is due, so
// every event takes effect at its exact sample.
class CAudioStream
{
public:
    static constexpr int kcMaxBlock = 256;
    static constexpr int kcMaxLayers = 5;
    // The sample rates in Hz that the engine is built for. A rate outside
    // them (or not a number) is ignored rather than sized for: the stream
    // keeps the rate it has. Far below the lowest, times of a few
    // milliseconds (fades, glides) shrink to a sample or less and feedback
    // runs away (the product's below about 70 Hz); above the highest, lines
    // would outgrow what their positions count exactly.
    struct SampleRateRange
    {
        float fLowest;
        float fHighest;
        constexpr bool Holds(float fRate) const { return fRate >= fLowest && fRate <= fHighest; }
    };
    static constexpr SampleRateRange kSampleRates = {1000.0f, 1000000.0f};
    // Memory whose size follows the rate and that is made before the rate is
    // known (while the graph is built) is made for this rate, the highest in
    // common use, so that preparing at any usual rate keeps it.
    static constexpr float kfHighestCommonRate = 192000.0f;

    CAudioStream();
    ~CAudioStream();
    CAudioStream(const CAudioStream&) = delete;
    CAudioStream& operator=(const CAudioStream&) = delete;

    // Graph building.
    void RegisterModule(int iType, ModuleFactory pfnFactory);
    const CModuleRegistry& GetRegistry() const { return m_Registry; }
    void SetVoiceManagerType(int iType);
    bool SetDynamicChainCount(int cChains);
    bool AddModule(int iType, int iChain, int iKey);
    bool Connect(int iSourceChain, int iSourceKey, int iSourceOutput, int iChain, int iKey,
                 int iInput);
    bool SetOutputCount(int cOutputs);
    bool SetInputCount(int cInputs);
    bool MapOutput(int iHostOutput, int iKey, int iOutput);
    bool MapInput(int iHostInput, int iKey, int iOutput);
    void SendMessage(int iChain, int iKey, void* pData);
    bool Start();

    // The next pass binds and prepares every module in full, as if none had
    // kept its preparation (CModule::PrepareBlock). Under the stream's lock.
    void ForgetPreparations() { ++m_uFlagsVersion; }

    // Rate, transport and host channels: the audio thread, before each pass.
    void SetSampleRate(float fRate);
    void SetTempo(float fBeatsPerMinute);
    void SetTimeSignature(int iNumerator, int iDenominator);
    void SetPosition(double dQuarterNotes);
    void SetTransportState(bool bPlaying, bool bRecording);
    bool EnableInput(int iHostInput, bool bEnabled);
    bool EnableOutput(int iHostOutput, bool bEnabled);
    void RequestJump();

    // Processing and events.
    void Process(float** prgpInputs, float** prgpOutputs, int cSamples, bool bAccumulate);
    // Does now what the next pass would do first, without running a module:
    // takes the committed events, applies those due at its start, marks the
    // graph and orders the chains. For a thread that makes the graph and its
    // first values while no audio runs, so that the first pass finds that
    // work done.
    void Settle();
    int CreatePrivateQueue();
    // The id after iLast: counting up, after the largest id back to 1, and
    // skipping the ids of batches still open.
    int NextPrivateQueueId(int iLast) const;
    bool PostToPrivateQueue(const CEvent& event, int iQueue);
    // With bSupersede, each event of the batch first drops the committed
    // events that no pass has taken yet and that it makes void (same type,
    // target, voice and sample offset; for a connection the same input), so
    // that work queued while no audio runs does not pile up.
    bool CommitPrivateQueue(int iQueue, bool bSupersede = false);
    // From OpenEventGroup to CommitEventGroup, the batches that builders of
    // the calling thread commit are gathered into one, committed with the
    // group, their events in the order they were posted: a program change
    // hands over its hundred events at once instead of a batch for each
    // parameter. The group supersedes (CommitPrivateQueue) when all its
    // batches do. A thread's groups nest; OpenEventGroup is false, opening
    // nothing, while another thread's group is open, whose batches then
    // commit each on its own.
    bool OpenEventGroup();
    void CommitEventGroup();
    // Under the stream's lock, as a pass applies its events.
    bool ApplyEvent(const CEvent& event);

    // Status.
    float GetDSPLoad() const;
    int GetVoiceUsage();
    // Events committed that no pass has taken yet.
    int GetQueuedEventCount();
    bool SetResultsCallback(int iChain, int iKey, IResultsFinishedCallback* pCallback);
    bool GetResults(int iChain, int iKey, int cCount, float* pValues, bool bForce,
                    bool* pbAlreadyRead);
    void SetStreamCallback(IStreamCallback* pCallback);

    // Services for modules.
    CChain* GetChain(int iChain);
    // GetChain for a caller that holds the stream's lock already, as the pass
    // does when it marks and binds: the chains change only under that lock,
    // and taking it again for every input costs a pass that rewires much.
    CChain* GetChainHeld(int iChain);
    int GetDynamicChainCount() const { return m_DynamicChains.GetCount(); }
    float GetSampleRate() const { return m_fSampleRate; }
    int GetControlInterval() const { return m_iControlInterval; }
    const Transport& GetTransport() const { return m_Transport; }
    CTuner* GetTuner() const { return m_pTuner; }
    CVoiceManager* GetVoiceManager() const { return m_pVoiceManager; }
    int GetBlockLength() const { return m_cBlockLength; }
    // The longest sub-block run so far: no output buffer holds anything but
    // zeros past it, as modules write their outputs from the buffer's start.
    int GetLongestBlockLength() const { return m_cLongestBlockLength; }
    float* GetZeroBuffer() const { return m_pZeroBuffer; }
    bool GetJump() const { return m_bJump.load(std::memory_order_relaxed); }
    CSamplePool& GetSamplePool() { return m_SamplePool; }
    bool SetTuner(int iType);
    void VoiceReleased(int iChain);
    void VoiceFinished(int iChain);
    void InvalidatePostInputs();
    int GetLayers() const { return m_nLayers; }
    // Memory that the system zeroes on first touch (TrackedAllocatePages)
    // makes that touch cost: modules touch such pages before they use them,
    // in CModule::BlockStart, each after taking a touch here. A pass keeps one
    // touch for every 64 of its samples for pages needed soon, and gives one
    // more and one for every 128 samples to any page (bLater: needed later),
    // so that within seconds every page is touched whether its module has
    // used it or not.
    // First touches are then spread over the passes rather than many falling
    // in one, and stop once everything is touched. The pass after a rate
    // change gives none for later: modules have just made their memory, and
    // that pass already touches the pages it writes.
    bool TakeFirstTouch(bool bLater);

private:
    struct MapEntry
    {
        int32_t iKey;
        int32_t iOutput;
        bool bEnabled;
    };
    struct ModuleListEntry
    {
        int32_t iChain;
        int32_t iKey;
        CModule* pModule;
    };
    struct PrivateQueue
    {
        int32_t iId;
        CEventQueue* pQueue;
    };

    bool AddModuleToChain(int iType, int iChain, int iKey);
    // Connect for a caller that holds the stream's lock, as a pass applying a
    // connection does.
    bool ConnectHeld(int iSourceChain, int iSourceKey, int iSourceOutput, int iChain, int iKey, int iInput);
    bool ConnectInChain(int iSourceChain, int iSourceKey, int iSourceOutput, int iChain, int iKey,
                        int iInput);
    static bool AllocateMap(MapEntry*& prgMap, int32_t& cMap, int cEntries);
    CEventQueue* FindPrivateQueue(int iQueue) const;
    bool IsGroupThread() const { return m_GroupThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
    CModule* FindMappedModule(CChain& chain, const MapEntry& entry) const;
    void MarkGraph();
    // Rebuilds the order of every chain that needs it; whether any chain has
    // feedback.
    bool OrderChains();
    // The committed events join the pass's queue.
    void TakeCommittedEvents();
    // Applies the events due at iPosition, a few dozen at a time.
    void ApplyDueEvents(int iPosition);
    // The chains list their modules' sources again (CChain::SourcesMoved).
    void ListSourcesAgain();
    void CopyHostInputs(float** prgpInputs, int iPosition, int cLength);
    void CopyHostOutputs(float** prgpOutputs, int iPosition, int cLength, bool bAccumulate);
    void RunChains(int cLength);

    CCriticalSection m_MainLock;
    CCriticalSection m_EventLock;
    // Made before the chains and destroyed after them: sample players give
    // their blocks back as the chains delete them.
    CSamplePool m_SamplePool;
    CChain m_PreChain;
    CChain m_PostChain;
    CDynamicChainManager m_DynamicChains;
    CEventQueue m_AudioQueue;
    CEventQueue m_IncomingQueue;
    CModuleRegistry m_Registry;
    Transport m_Transport;
    CVoiceManager* m_pVoiceManager;
    CTuner* m_pTuner;
    int32_t m_cOutputMap;
    MapEntry* m_prgOutputMap;
    int32_t m_cInputMap;
    MapEntry* m_prgInputMap;
    bool m_bRunning;
    float m_fSampleRate;
    int32_t m_iControlInterval;
    float* m_pZeroBuffer;
    CLoadMeter m_LoadMeter;
    // Requested from any thread (a program change), read and cleared by passes.
    std::atomic<bool> m_bJump;
    std::vector<ModuleListEntry> m_vBlockStartModules;
    std::vector<ModuleListEntry> m_vSampleRateModules;
    std::vector<PrivateQueue> m_vPrivateQueues;
    // A batch was committed since the last pass took the incoming events:
    // written and read under the main lock, so that a pass with nothing
    // committed takes no events lock.
    bool m_bCommitted = false;
    // The audio queue may hold events: false once a pass has left it empty,
    // until events are moved in, so that a pass without events locks no
    // queue.
    bool m_bAudioEvents = false;
    // Emptied queues of committed batches, kept for the next builders: a
    // batch built on the audio thread (automation, mapped controllers) then
    // allocates nothing.
    std::vector<CEventQueue*> m_vSpareQueues;
    int32_t m_iPrivateQueueCounter;
    // The open event group: its thread (none when no group is open), read
    // without a lock so that the group's own thread creates, posts to and
    // commits its batches without one; its batch (0 when none) and that
    // batch's queue, how deep it nests, and whether all its batches
    // supersede, which only the group's thread changes, under the lock.
    std::atomic<std::thread::id> m_GroupThread{};
    int32_t m_iGroupQueue = 0;
    CEventQueue* m_pGroupQueue = nullptr;
    int32_t m_cGroupDepth = 0;
    bool m_bGroupSupersedes = true;
    std::vector<ModuleListEntry> m_vAlwaysRunModules;
    // Set from construction, so the first sub-block marks the always-run
    // modules of a graph that maps no host output.
    bool m_bTopologyChanged;
    int32_t m_nLayers;
    int32_t m_cBlockLength;
    int32_t m_cLongestBlockLength;
    // Counts the passes' changes of output flags, and anything else that
    // makes every module prepare again (CModule::PrepareBlock).
    uint64_t m_uFlagsVersion = 0;
    int32_t m_cFirstTouches;
    // Of those, the touches kept for pages needed soon.
    int32_t m_cFirstTouchesKept;
    // The rate changed since the last pass.
    bool m_bRateChanged;

    static constexpr int kcSpareQueues = 16;
    // Due events taken from the queue at once before they are applied.
    static constexpr int kcDueEvents = 32;
    // A page of a line serves 1024 samples, so a touch kept for every 64
    // samples keeps up with sixteen lines.
    static constexpr int kcFirstTouchSamples = 64;
};
