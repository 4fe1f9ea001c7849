// The audio engine's status for the editor's meters: its load, the result
// buffers of metering modules and the voice usage.
#pragma once

class IResultsFinishedCallback;

class IKABStatus
{
public:
    virtual ~IKABStatus() = default;
    // The engine's average load in percent.
    virtual float GetDSPLoad() = 0;
    virtual bool SetResultsCallback(int iChain, int iKey, IResultsFinishedCallback* pCallback) = 0;
    virtual bool GetResults(int iChain, int iKey, int cCount, float* pValues, bool bForce, bool* pbAlreadyRead) = 0;
    // Active or released voices in the low 16 bits, the voice count in the
    // high 16 bits; 0 without a voice manager.
    virtual int GetVoiceUsage() = 0;
};
