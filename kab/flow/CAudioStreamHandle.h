/*
 * Declares the handle as the non-copyable owner of one CAudioStream, whose members it mirrors one
 * for one. Its comments group them into graph building, event queues, audio-thread calls, status
 * and sample callbacks. The handle only forwards, so the grouping describes the stream's rules,
 * not checks made here.
 */
#pragma once

#include "kab/flow/CEvent.h"
#include "kab/flow/CModuleRegistry.h"

class CAudioStream;
class IResultsFinishedCallback;
class IStreamCallback;

// The facade through which the rest of the system reaches the audio engine: it
// owns one CAudioStream and forwards every operation to it.
class CAudioStreamHandle
{
public:
    CAudioStreamHandle();
    ~CAudioStreamHandle();
    // Copying is deleted because the destructor deletes m_pStream. Two copies would delete the
    // same stream twice.
    CAudioStreamHandle(const CAudioStreamHandle&) = delete;
    CAudioStreamHandle& operator=(const CAudioStreamHandle&) = delete;

    // Graph.
    void RegisterModule(int iType, ModuleFactory pfnFactory);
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
    // CAudioStream::Settle: while no audio runs.
    void Settle();

    // Events.
    int CreatePrivateQueue();
    bool PostToPrivateQueue(const CEvent& event, int iQueue);
    // The default applies only to callers of the handle. CEventBuilder passes its own flag
    // explicitly.
    bool CommitPrivateQueue(int iQueue, bool bSupersede = false);
    bool OpenEventGroup();
    void CommitEventGroup();

    // Audio thread.
    void SetSampleRate(float fRate);
    void SetTempo(float fBeatsPerMinute);
    void SetTimeSignature(int iNumerator, int iDenominator);
    void SetPosition(double dQuarterNotes);
    void SetTransportState(bool bPlaying, bool bRecording);
    bool EnableInput(int iHostInput, bool bEnabled);
    bool EnableOutput(int iHostOutput, bool bEnabled);
    void RequestJump();
    // The input and output buffer arrays and cSamples reach the stream unchecked.
    void Process(float** prgpInputs, float** prgpOutputs, int cSamples, bool bAccumulate);

    // Status.
    float GetDSPLoad() const;
    int GetVoiceUsage();
    int GetQueuedEventCount();
    bool SetResultsCallback(int iChain, int iKey, IResultsFinishedCallback* pCallback);
    bool GetResults(int iChain, int iKey, int cCount, float* pValues, bool bForce,
                    bool* pbAlreadyRead);

    // Samples.
    void SetStreamCallback(IStreamCallback* pCallback);

    // The engine's version, "1.2.5".
    const char* GetVersion() const;

private:
    // Created by the constructor, deleted by the destructor, never reassigned in between.
    CAudioStream* m_pStream;
};
