// A results listener that counts the halves its buffer hands over, and the
// size of the last one.
#pragma once

#include "kab/module/IResultsFinishedCallback.h"

class CHalfCounter : public IResultsFinishedCallback
{
public:
    void ResultsFinished(int cCount, const float*) override
    {
        ++m_cHalves;
        m_cLastCount = cCount;
    }
    int m_cHalves = 0;
    int m_cLastCount = 0;
};
