/*
 * Serves the engine's stream reads under one lock: it keeps one reader open and replaces it when a
 * different stream id is asked for, so consecutive blocks of one stream reuse one open file.
 */
#include "qel/stream/CStreamSink.h"

#include "kab/sample/StreamInfo.h"
#include "qel/stream/CWaveFileReader.h"

#include <algorithm>

namespace
{
const int kiFormatWave = 1;
const int kiKindFile = 0;
}

CStreamSink::CStreamSink() = default;

CStreamSink::~CStreamSink() = default;

void CStreamSink::ReadStream(int iSample, const StreamInfo* pInfo, int iFirst, int cCount, float* pDestination)
{
    const juce::ScopedLock lock(m_Lock);
    if (m_pReader == nullptr || m_pReader->GetStreamId() != iSample)
    {
        // The old reader and its file go before the new one opens, so the sink holds at most one
        // open reader.
        m_pReader.reset();
        m_pReader.reset(CreateReader(iSample, pInfo));
    }
    if (m_pReader != nullptr)
        m_pReader->ReadChannel(pInfo, iFirst, cCount, pDestination);
    else if (pDestination != nullptr && cCount > 0)
        std::fill(pDestination, pDestination + cCount, 0.0f);
}

ISampleReader* CStreamSink::CreateReader(int iSample, const StreamInfo* pInfo)
{
    if (pInfo == nullptr || pInfo->iFormat != kiFormatWave || pInfo->iKind != kiKindFile)
        return nullptr;
    auto pReader = std::make_unique<CWaveFileReader>();
    if (!pReader->Open(pInfo))
        return nullptr;
    pReader->SetStreamId(iSample);
    return pReader.release();
}
