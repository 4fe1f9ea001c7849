#pragma once

#include "kab/flow/CEvent.h"

class CAudioStreamHandle;

// Collects one batch of engine events in a private queue of the stream and
// hands the batch over whole when the builder is destroyed. Each setter
// overwrites only its own fields of the current event and posts a copy, so
// the target and delta set earlier ride along.
class CEventBuilder
{
public:
    CEventBuilder();
    ~CEventBuilder();
    CEventBuilder(const CEventBuilder&) = delete;
    CEventBuilder& operator=(const CEventBuilder&) = delete;

    // Must precede the first post; refused while a batch is open, since the
    // open batch belongs to the first stream.
    bool SetStream(CAudioStreamHandle* pStream);
    void SetTarget(int iChain, int iModule);
    void SetDelta(int iDelta);
    // False without a stream or when the stream refuses the event.
    bool Post();
    // The batch, when committed, makes void the queued events it replaces
    // (CAudioStream::CommitPrivateQueue): for batches of settings, whose
    // latest value is all that counts.
    void SetSupersedes(bool bSupersedes) { m_bSupersedes = bSupersedes; }

    bool Connect(int iSourceChain, int iSourceKey, int iSourceOutput, int iInput);
    bool SetValue(float fValue);
    bool SetSlewUpTime(float fMilliseconds);
    bool SetSlewDownTime(float fMilliseconds);
    bool SetSize(int iSize);
    bool SetChainEnabled(bool bEnabled);
    bool SetNumerator(int iNumerator);
    bool SetDenominator(int iDenominator);
    bool SetLowerBound(float fBound);
    bool SetUpperBound(float fBound);
    bool SetLag(float fLag);
    bool Reset();
    bool ClearOutputs();
    // Any other type whose arguments fit the integer and float fields.
    bool Send(int etType, int iValue, float fValue);

private:
    bool PostFloat(int etType, float fValue);
    bool PostInt(int etType, int iValue);

    CAudioStreamHandle* m_pStream;
    CEvent m_Event;
    int m_iQueue;
    bool m_bOpen;
    bool m_bSupersedes;
};
