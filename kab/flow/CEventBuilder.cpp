/*
 * Builds CEvents for one target and posts them through a CAudioStreamHandle into a private queue.
 * The queue is opened on the first successful post and committed when the builder is destroyed.
 * Target and delta persist across posts, and each post sends m_Event as it stands. Value fields
 * set by one call therefore ride along on later events unless overwritten. SetStream must come
 * before posting; it is refused once the queue is open.
 */
#include "kab/flow/CEventBuilder.h"

#include "kab/flow/CAudioStreamHandle.h"

CEventBuilder::CEventBuilder() : m_pStream(nullptr), m_Event(), m_iQueue(0), m_bOpen(false), m_bSupersedes(false)
{
}

CEventBuilder::~CEventBuilder()
{
    // Nothing was posted, so there is no queue to commit. When m_bOpen is true, m_pStream is
    // non-null, because Post opens a queue only after checking it.
    if (!m_bOpen)
        return;
    m_pStream->CommitPrivateQueue(m_iQueue, m_bSupersedes);
    m_bOpen = false;
    m_iQueue = 0;
}

bool CEventBuilder::SetStream(CAudioStreamHandle* pStream)
{
    // Switching streams with a queue open would make the destructor commit that queue number on a
    // different stream.
    if (m_bOpen)
        return false;
    m_pStream = pStream;
    return true;
}

void CEventBuilder::SetTarget(int iChain, int iModule)
{
    m_Event.iChain = iChain;
    m_Event.iModule = iModule;
}

void CEventBuilder::SetDelta(int iDelta)
{
    m_Event.iDelta = iDelta;
}

bool CEventBuilder::Post()
{
    if (m_pStream == nullptr)
        return false;
    if (!m_bOpen)
    {
        const int iQueue = m_pStream->CreatePrivateQueue();
        // A zero queue means creation failed. m_bOpen stays false, so the next Post tries to
        // create one again.
        if (iQueue == 0)
            return false;
        m_iQueue = iQueue;
        m_bOpen = true;
    }
    // The whole m_Event is posted, leftovers included. For example, after SetSize(4) a following
    // Reset still carries iValue 4.
    return m_pStream->PostToPrivateQueue(m_Event, m_iQueue);
}

bool CEventBuilder::PostFloat(int etType, float fValue)
{
    m_Event.etType = etType;
    m_Event.fValue = fValue;
    return Post();
}

bool CEventBuilder::PostInt(int etType, int iValue)
{
    m_Event.etType = etType;
    m_Event.iValue = iValue;
    return Post();
}

bool CEventBuilder::Connect(int iSourceChain, int iSourceKey, int iSourceOutput, int iInput)
{
    m_Event.etType = et_connect;
    m_Event.SetSourceChain(iSourceChain);
    // iValue, iExtra0 and iExtra1 stay set after this post and travel with any later event that
    // does not overwrite them.
    m_Event.iValue = iSourceKey;
    m_Event.iExtra0 = iSourceOutput;
    m_Event.iExtra1 = iInput;
    return Post();
}

bool CEventBuilder::SetValue(float fValue)
{
    return PostFloat(et_setValue, fValue);
}

bool CEventBuilder::SetSlewUpTime(float fMilliseconds)
{
    return PostFloat(et_setSlewUpTime, fMilliseconds);
}

bool CEventBuilder::SetSlewDownTime(float fMilliseconds)
{
    return PostFloat(et_setSlewDownTime, fMilliseconds);
}

bool CEventBuilder::SetSize(int iSize)
{
    return PostInt(et_setSize, iSize);
}

bool CEventBuilder::SetChainEnabled(bool bEnabled)
{
    // The bool becomes 1 or 0. CChain::HandleEvent reads any non-zero iValue as enabled.
    return PostInt(et_setChainEnabled, bEnabled ? 1 : 0);
}

bool CEventBuilder::SetNumerator(int iNumerator)
{
    return PostInt(et_setNumerator, iNumerator);
}

bool CEventBuilder::SetDenominator(int iDenominator)
{
    return PostInt(et_setDenominator, iDenominator);
}

bool CEventBuilder::SetLowerBound(float fBound)
{
    return PostFloat(et_setLowerBound, fBound);
}

bool CEventBuilder::SetUpperBound(float fBound)
{
    return PostFloat(et_setUpperBound, fBound);
}

bool CEventBuilder::SetLag(float fLag)
{
    return PostFloat(et_setLag, fLag);
}

bool CEventBuilder::Reset()
{
    // Only etType changes, so the value fields from the previous post are sent unchanged.
    m_Event.etType = et_reset;
    return Post();
}

bool CEventBuilder::ClearOutputs()
{
    m_Event.etType = et_clearOutputs;
    return Post();
}

bool CEventBuilder::Send(int etType, int iValue, float fValue)
{
    m_Event.etType = etType;
    m_Event.iValue = iValue;
    // Both value fields are set, so neither carries over from an earlier post. The extra fields
    // still do.
    m_Event.fValue = fValue;
    return Post();
}
