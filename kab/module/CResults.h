#pragma once

#include "kab/flow/CCriticalSection.h"

class IResultsFinishedCallback;

// A double buffer that carries values computed on the audio thread to readers
// on other threads: the audio thread fills one half without a lock while
// readers copy the last completed half under the lock.
class CResults
{
public:
    CResults();
    ~CResults();
    CResults(const CResults&) = delete;
    CResults& operator=(const CResults&) = delete;

    bool SetCallback(IResultsFinishedCallback* pCallback);
    // Discards every value and restarts at the first half; n values per half.
    bool Resize(int cValues);
    // Audio thread only.
    void Push(float fValue);
    // Copies the last completed half (padded with zeros up to cCount) unless it
    // was read already and bForce is false; reports whether it had been read.
    bool Read(int cCount, float* pValues, bool bForce, bool* pbAlreadyRead);

    int GetSize() const { return m_cValues; }

private:
    CCriticalSection m_Lock;
    int m_cValues;
    float* m_pValues;
    int m_iWritePosition;
    int m_iFullHalf;
    bool m_bRead;
    IResultsFinishedCallback* m_pCallback;
};
