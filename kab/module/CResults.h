#pragma once

#include "kab/platform/CCriticalSection.h"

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
    // Allocates only when the storage is smaller than the new size needs.
    bool Resize(int cValues);
    // Makes storage for up to n values per half, keeping the values, so that
    // a later resize up to n (an event on the audio thread) allocates
    // nothing.
    bool Reserve(int cValues);
    // Audio thread only.
    void Push(float fValue);
    // The values in order, as that many single pushes: a block is copied up
    // to each half's end, where the half is handed over.
    void Push(const float* pValues, int cCount);
    // Copies the last completed half (padded with zeros up to cCount) unless it
    // was read already and bForce is false; reports whether it had been read.
    bool Read(int cCount, float* pValues, bool bForce, bool* pbAlreadyRead);

    int GetSize() const { return m_cValues; }

private:
    // A half has just been filled: it becomes the readers' half and goes to
    // the listener; after the second the next value goes to index 0.
    void HalfFilled();

    CCriticalSection m_Lock;
    int m_cValues;
    float* m_pValues;
    // Floats of m_pValues, at least 2 × m_cValues.
    int m_cCapacity;
    int m_iWritePosition;
    int m_iFullHalf;
    bool m_bRead;
    IResultsFinishedCallback* m_pCallback;
};
