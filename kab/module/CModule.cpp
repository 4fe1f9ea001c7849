/*
 * Default behaviour of every module, plus the setup that Create performs. Create stores the
 * stream, chain id and key. It sizes the output and input ports and an optional results store from
 * counts that a subclass's constructor has already set. It caches the module's own, pre and post
 * chains and then hands over to the subclass's Init. Most virtual hooks do nothing and succeed;
 * HandleEvent declines every event, and a plain Tick is a one-sample Process. TakeMark feeds
 * UpdateActivity, which calls ActivityChanged only when the mark changes.
 */
#include "kab/module/CModule.h"

#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CChain.h"
#include "kab/module/CResults.h"

// Counts start at 0, so a subclass constructor must set m_cInputs, m_cOutputs and m_cResults
// before Create reads them. An index of -1 means the module is not yet placed in a chain.
CModule::CModule()
    : m_iOrder(0),
      m_bZMode(false),
      m_cInputs(0),
      m_cOutputs(0),
      m_cResults(0),
      m_pStream(nullptr),
      m_iChain(0),
      m_iKey(0),
      m_pResults(nullptr),
      m_bMarked(false),
      m_bMarkNotified(false),
      m_bVoiceControl(false),
      m_bFinished(false),
      m_bWantsBlockStart(false),
      m_bWantsSampleRate(false),
      m_pChain(nullptr),
      m_pPostChain(nullptr),
      m_pPreChain(nullptr),
      m_bAlwaysRun(false),
      m_iChainIndex(-1)
{
}

CModule::~CModule()
{
    // m_pResults is owned here. Create makes it only when m_cResults > 0; otherwise it stays null,
    // and deleting null does nothing.
    delete m_pResults;
}

bool CModule::Init()
{
    return true;
}

bool CModule::BlockStart()
{
    return true;
}

bool CModule::Prepare()
{
    return true;
}

void CModule::Process(int cCount)
{
}

void CModule::Tick()
{
    // A module without its own Tick still runs in a feedback run: one sample of Process per call.
    Process(1);
}

void CModule::SetSampleRate(float fRate)
{
}

bool CModule::HandleEvent(const CEvent& event)
{
    return false;
}

void CModule::ActivityChanged(int iReason)
{
}

void CModule::Message(void* pData)
{
}

bool CModule::TicksByBlock() const
{
    return false;
}

void CModule::TickBlock(int cCount)
{
    // cCount separate Tick calls; a module can override this with a tighter loop.
    for (int i = 0; i < cCount; ++i)
        Tick();
}

uint32_t CModule::WriteRunOutputsAhead(int cCount, uint32_t uCompleteInputs)
{
    // No bits are set, so no output counts as written ahead.
    return 0;
}

bool CModule::Create(CAudioStream* pStream, CChain* pChain, int iChain, int iKey)
{
    m_pStream = pStream;
    m_iChain = iChain;
    m_iKey = iKey;
    // Ports come before Init, which binds cursors to them. A failure here returns at once, and the
    // destructor frees any results store already made.
    if (!m_OutputPorts.Allocate(m_cOutputs))
        return false;
    if (!m_InputPorts.Allocate(pStream, m_cInputs))
        return false;
    // With no results, m_pResults stays null, so SetResultsCallback and GetResults return false.
    if (m_cResults > 0)
    {
        m_pResults = new (std::nothrow) CResults;
        // The nothrow new gives null instead of throwing, so a failed allocation and a failed
        // Resize both make Create fail.
        if (m_pResults == nullptr || !m_pResults->Resize(m_cResults))
            return false;
    }
    // Cached so that later lookups of these three chains need not go through the stream.
    m_pChain = pStream->GetChain(iChain);
    m_pPostChain = pStream->GetChain(ct_post);
    m_pPreChain = pStream->GetChain(ct_pre);
    // Init runs last, with ports, stream and chains in place, and its result is Create's.
    return Init();
}

bool CModule::Connect(int iInput, int iSourceChain, int iSourceKey, int iSourceOutput)
{
    return m_InputPorts.Connect(iInput, iSourceChain, iSourceKey, iSourceOutput);
}

bool CModule::GetConnection(int iInput, int* piChain, int* piKey, int* piOutput) const
{
    return m_InputPorts.GetConnection(iInput, piChain, piKey, piOutput);
}

void CModule::InvalidateInputs()
{
    m_InputPorts.Invalidate();
}

void CModule::ZeroProcess(int cCount)
{
    // Advances each output by cCount samples without computing anything.
    for (int i = 0; i < m_cOutputs; ++i)
        m_OutputPorts.Skip(i, cCount);
}

void CModule::RebindFeedbackInputs()
{
    m_InputPorts.RebindFeedback();
}

float* CModule::GetOutputBuffer(int iOutput) const
{
    return m_OutputPorts.GetBuffer(iOutput);
}

const OutputPort& CModule::GetOutputPort(int iOutput) const
{
    return m_OutputPorts.GetPort(iOutput);
}

// Nothing reads an unmarked module's outputs, which are held (TakeMark):
// their clear waits until the module is marked again. A module left out
// through many resets, whose buffers have long left the cache, is cleared
// once, in the block that marks it, where its run writes those buffers anyway.
void CModule::ClearOutputs(int cWritten)
{
    m_OutputPorts.Clear(cWritten);
}

bool CModule::SetResultsCallback(IResultsFinishedCallback* pCallback)
{
    if (m_pResults == nullptr)
        return false;
    return m_pResults->SetCallback(pCallback);
}

bool CModule::GetResults(int cCount, float* pValues, bool bForce, bool* pbAlreadyRead)
{
    if (m_pResults == nullptr)
        return false;
    return m_pResults->Read(cCount, pValues, bForce, pbAlreadyRead);
}

CChain* CModule::FindSourceChain(int iChain) const
{
    // Tests run in order, so a module whose own chain is ct_pre is answered by the first test. A
    // null cached pointer falls through to the stream, and a missing stream gives null.
    if (iChain == m_iChain && m_pChain != nullptr)
        return m_pChain;
    if (iChain == ct_pre && m_pPreChain != nullptr)
        return m_pPreChain;
    if (iChain == ct_post && m_pPostChain != nullptr)
        return m_pPostChain;
    return m_pStream != nullptr ? m_pStream->GetChainHeld(iChain) : nullptr;
}

void CModule::Reach()
{
    // Does nothing for a module without a chain or not yet given an index.
    if (m_pChain != nullptr && m_iChainIndex >= 0)
        m_pChain->Reach(m_iChainIndex);
}

void CModule::UpdateActivity()
{
    // Only a change notifies: marking a marked module twice calls ActivityChanged once.
    if (m_bMarked == m_bMarkNotified)
        return;
    m_bMarkNotified = m_bMarked;
    ActivityChanged(m_bMarked ? ar_marked : ar_unmarked);
}
