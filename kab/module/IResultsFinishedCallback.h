#pragma once

// Listener of a result buffer: told on the audio thread about each completed
// half. The values are valid only during the call.
class IResultsFinishedCallback
{
public:
    virtual ~IResultsFinishedCallback() = default;
    virtual void ResultsFinished(int cCount, const float* pValues) = 0;
};
