// The engine's sample-stream callback: finds a reader for each requested
// stream and keeps the last one open, so that consecutive blocks of one
// stream come from one open file.
#pragma once

#include "kab/sample/IStreamCallback.h"

#include <juce_core/juce_core.h>

#include <memory>

class ISampleReader;

class CStreamSink : public IStreamCallback
{
public:
    CStreamSink();
    ~CStreamSink() override;

    void ReadStream(int iSample, const StreamInfo* pInfo, int iFirst, int cCount, float* pDestination) override;

    // A new open reader for the stream (the caller owns it), or null for a
    // format, kind or file that cannot be read.
    ISampleReader* CreateReader(int iSample, const StreamInfo* pInfo);

private:
    juce::CriticalSection m_Lock;
    std::unique_ptr<ISampleReader> m_pReader;
};
