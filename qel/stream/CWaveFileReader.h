// Reads one channel of a RIFF/WAVE file of 16-bit, 24-bit or 32-bit float
// samples through the C library's buffered files, trusting nothing the file
// claims about itself.
#pragma once

#include "qel/stream/ISampleReader.h"

#include <cstdint>
#include <cstdio>

class CWaveFileReader : public ISampleReader
{
public:
    CWaveFileReader();
    ~CWaveFileReader() override;
    CWaveFileReader(const CWaveFileReader&) = delete;
    CWaveFileReader& operator=(const CWaveFileReader&) = delete;

    // Opens the descriptor's path; true once both a sane "fmt " chunk and a
    // "data" chunk have been found.
    bool Open(const StreamInfo* pInfo);
    void ReadChannel(const StreamInfo* pInfo, int iFirst, int cCount, float* pDestination) override;

    static const int kcbReadBuffer = 131072;

private:
    struct RiffHeader
    {
        char rgchChunkId[4];
        uint32_t cbSize;
        char rgchFormType[4];
    };

    struct WaveFormat
    {
        uint16_t nFormatTag;
        uint16_t cChannels;
        uint32_t nSampleRate;
        uint32_t cbByteRate;
        uint16_t cbBlockAlign;
        uint16_t cBitsPerSample;
    };

    void Close();
    bool IsFormatSane() const;
    bool Skip(uint64_t cbSkip);

    FILE* m_pFile = nullptr;
    RiffHeader m_RiffHeader = {};
    WaveFormat m_Format = {};
    const int m_cbReadBuffer = kcbReadBuffer;
    int64_t m_iDataOffset = 0;
    // Where the file stands, so that a read that continues the last one
    // needs no seek; -1 when unknown.
    int64_t m_iFilePosition = -1;
    unsigned char* m_pReadBuffer = nullptr;
};
