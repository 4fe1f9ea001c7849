/*
 * Forwards every call to one CAudioStream that the handle creates in its constructor and deletes
 * in its destructor. The handle keeps no state beyond that pointer and adds no checks. Every
 * result, precondition and threading rule therefore belongs to the stream. Return values are
 * passed back unchanged.
 */
#include "kab/flow/CAudioStreamHandle.h"

#include "kab/flow/CAudioStream.h"

// The stream is created here and nothing reassigns m_pStream until the destructor. That keeps the
// pointer non-null for every forwarding method below, none of which tests it.
CAudioStreamHandle::CAudioStreamHandle() : m_pStream(new CAudioStream)
{
}

CAudioStreamHandle::~CAudioStreamHandle()
{
    // The handle is the stream's only owner, because copying is deleted in the header. No second
    // handle can delete the same stream.
    delete m_pStream;
    m_pStream = nullptr;
}

void CAudioStreamHandle::RegisterModule(int iType, ModuleFactory pfnFactory)
{
    m_pStream->RegisterModule(iType, pfnFactory);
}

void CAudioStreamHandle::SetVoiceManagerType(int iType)
{
    m_pStream->SetVoiceManagerType(iType);
}

bool CAudioStreamHandle::SetDynamicChainCount(int cChains)
{
    return m_pStream->SetDynamicChainCount(cChains);
}

bool CAudioStreamHandle::AddModule(int iType, int iChain, int iKey)
{
    return m_pStream->AddModule(iType, iChain, iKey);
}

bool CAudioStreamHandle::Connect(int iSourceChain, int iSourceKey, int iSourceOutput, int iChain,
                                 int iKey, int iInput)
{
    return m_pStream->Connect(iSourceChain, iSourceKey, iSourceOutput, iChain, iKey, iInput);
}

bool CAudioStreamHandle::SetOutputCount(int cOutputs)
{
    return m_pStream->SetOutputCount(cOutputs);
}

bool CAudioStreamHandle::SetInputCount(int cInputs)
{
    return m_pStream->SetInputCount(cInputs);
}

bool CAudioStreamHandle::MapOutput(int iHostOutput, int iKey, int iOutput)
{
    return m_pStream->MapOutput(iHostOutput, iKey, iOutput);
}

bool CAudioStreamHandle::MapInput(int iHostInput, int iKey, int iOutput)
{
    return m_pStream->MapInput(iHostInput, iKey, iOutput);
}

void CAudioStreamHandle::SendMessage(int iChain, int iKey, void* pData)
{
    m_pStream->SendMessage(iChain, iKey, pData);
}

bool CAudioStreamHandle::Start()
{
    return m_pStream->Start();
}

void CAudioStreamHandle::Settle()
{
    m_pStream->Settle();
}

int CAudioStreamHandle::CreatePrivateQueue()
{
    return m_pStream->CreatePrivateQueue();
}

bool CAudioStreamHandle::PostToPrivateQueue(const CEvent& event, int iQueue)
{
    // Events reach the stream only through a queue number from CreatePrivateQueue. CEventBuilder
    // treats 0 from that call as failure and never posts with it.
    return m_pStream->PostToPrivateQueue(event, iQueue);
}

bool CAudioStreamHandle::CommitPrivateQueue(int iQueue, bool bSupersede)
{
    // bSupersede defaults to false in the header's declaration, so callers that leave it out pass
    // false here.
    return m_pStream->CommitPrivateQueue(iQueue, bSupersede);
}

bool CAudioStreamHandle::OpenEventGroup()
{
    return m_pStream->OpenEventGroup();
}

void CAudioStreamHandle::CommitEventGroup()
{
    m_pStream->CommitEventGroup();
}

void CAudioStreamHandle::SetSampleRate(float fRate)
{
    m_pStream->SetSampleRate(fRate);
}

void CAudioStreamHandle::SetTempo(float fBeatsPerMinute)
{
    m_pStream->SetTempo(fBeatsPerMinute);
}

void CAudioStreamHandle::SetTimeSignature(int iNumerator, int iDenominator)
{
    m_pStream->SetTimeSignature(iNumerator, iDenominator);
}

void CAudioStreamHandle::SetPosition(double dQuarterNotes)
{
    m_pStream->SetPosition(dQuarterNotes);
}

void CAudioStreamHandle::SetTransportState(bool bPlaying, bool bRecording)
{
    m_pStream->SetTransportState(bPlaying, bRecording);
}

bool CAudioStreamHandle::EnableInput(int iHostInput, bool bEnabled)
{
    return m_pStream->EnableInput(iHostInput, bEnabled);
}

bool CAudioStreamHandle::EnableOutput(int iHostOutput, bool bEnabled)
{
    return m_pStream->EnableOutput(iHostOutput, bEnabled);
}

void CAudioStreamHandle::RequestJump()
{
    m_pStream->RequestJump();
}

void CAudioStreamHandle::Process(float** prgpInputs, float** prgpOutputs, int cSamples, bool bAccumulate)
{
    // Neither the buffer arrays nor cSamples are checked here. Any limit on them is the stream's.
    m_pStream->Process(prgpInputs, prgpOutputs, cSamples, bAccumulate);
}

// const on this method does not reach the stream, because constness does not pass through the
// pointer. The call runs on a non-const CAudioStream.
float CAudioStreamHandle::GetDSPLoad() const
{
    return m_pStream->GetDSPLoad();
}

int CAudioStreamHandle::GetVoiceUsage()
{
    return m_pStream->GetVoiceUsage();
}

int CAudioStreamHandle::GetQueuedEventCount()
{
    return m_pStream->GetQueuedEventCount();
}

bool CAudioStreamHandle::SetResultsCallback(int iChain, int iKey, IResultsFinishedCallback* pCallback)
{
    return m_pStream->SetResultsCallback(iChain, iKey, pCallback);
}

bool CAudioStreamHandle::GetResults(int iChain, int iKey, int cCount, float* pValues, bool bForce,
                                    bool* pbAlreadyRead)
{
    // pValues and pbAlreadyRead go to the stream as they are. Their sizes and what is written to
    // them are decided there.
    return m_pStream->GetResults(iChain, iKey, cCount, pValues, bForce, pbAlreadyRead);
}

void CAudioStreamHandle::SetStreamCallback(IStreamCallback* pCallback)
{
    m_pStream->SetStreamCallback(pCallback);
}

const char* CAudioStreamHandle::GetVersion() const
{
    // A string literal has static storage, so the pointer stays valid for the whole program.
    // Callers must not free it or write to it.
    return "1.2.5";
}
