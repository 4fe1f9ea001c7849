/*
 * Parses a RIFF/WAVE header chunk by chunk into the format and the offset of the samples, then
 * fills one channel's floats from frames read in buffer-sized pieces. The sample width comes from
 * the block alignment over the channel count, which IsFormatSane ties to the stated bits per
 * sample. The remembered file position lets a read that continues the last one skip its seek.
 */
#include "qel/stream/CWaveFileReader.h"

#include "kab/sample/StreamInfo.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
uint16_t ReadUInt16LE(const unsigned char* pb)
{
    return static_cast<uint16_t>(pb[0] | (pb[1] << 8));
}

uint32_t ReadUInt32LE(const unsigned char* pb)
{
    return static_cast<uint32_t>(pb[0]) | (static_cast<uint32_t>(pb[1]) << 8) | (static_cast<uint32_t>(pb[2]) << 16)
         | (static_cast<uint32_t>(pb[3]) << 24);
}

void Zero(float* pDestination, int cCount)
{
    if (cCount > 0)
        std::fill(pDestination, pDestination + cCount, 0.0f);
}

float Convert16(const unsigned char* pb)
{
    // Scales by 1/32768, so the bytes 00 80 (0x8000) read as -1.0 and 0x7fff reads just under 1.0.
    return static_cast<float>(static_cast<int16_t>(ReadUInt16LE(pb))) * 0.000030517578125f;
}

float Convert24(const unsigned char* pb)
{
    // Three little-endian bytes with bit 23 as the sign, so 0xffffff becomes 0xffffff - 0x1000000
    // = -1, then scaled by 2^-23.
    int32_t iValue = static_cast<int32_t>(pb[0] | (pb[1] << 8) | (pb[2] << 16));
    if (iValue & 0x800000)
        iValue -= 0x1000000;
    return static_cast<float>(iValue) * 1.1920929e-7f;
}

float Convert32(const unsigned char* pb)
{
    const uint32_t uBits = ReadUInt32LE(pb);
    float fValue;
    std::memcpy(&fValue, &uBits, sizeof fValue);
    return fValue;
}
}

CWaveFileReader::CWaveFileReader() : m_pReadBuffer(static_cast<unsigned char*>(std::malloc(kcbReadBuffer)))
{
}

CWaveFileReader::~CWaveFileReader()
{
    Close();
    std::free(m_pReadBuffer);
}

bool CWaveFileReader::Open(const StreamInfo* pInfo)
{
    Close();
    if (pInfo == nullptr || m_pReadBuffer == nullptr)
        return false;
    // One byte longer than the field and zero-filled, so the path is terminated even when it fills
    // the whole field.
    char szPath[sizeof pInfo->szPath + 1] = {};
    std::memcpy(szPath, pInfo->szPath, sizeof pInfo->szPath);
    m_pFile = std::fopen(szPath, "rb");
    if (m_pFile == nullptr)
        return false;

    unsigned char rgbRiff[12];
    if (std::fread(rgbRiff, 1, sizeof rgbRiff, m_pFile) != sizeof rgbRiff)
        return false;
    std::memcpy(m_RiffHeader.rgchChunkId, rgbRiff, 4);
    m_RiffHeader.cbSize = ReadUInt32LE(rgbRiff + 4);
    std::memcpy(m_RiffHeader.rgchFormType, rgbRiff + 8, 4);
    if (std::memcmp(m_RiffHeader.rgchFormType, "WAVE", 4) != 0)
        return false;

    bool bFormat = false;
    bool bData = false;
    for (;;)
    {
        unsigned char rgbChunk[8];
        if (std::fread(rgbChunk, 1, sizeof rgbChunk, m_pFile) != sizeof rgbChunk)
            return false;
        // Widened to 64 bits so that adding the pad byte to 0xffffffff cannot wrap; a 7-byte chunk
        // pads to 8.
        const uint64_t cbChunk = ReadUInt32LE(rgbChunk + 4);
        // Chunks of odd size are followed by a pad byte.
        const uint64_t cbPadded = cbChunk + (cbChunk & 1);
        if (std::memcmp(rgbChunk, "fmt ", 4) == 0)
        {
            unsigned char rgbFormat[16];
            // Only the first 16 bytes are read: a longer chunk's extension is skipped below, and a
            // shorter chunk refuses the file.
            if (cbChunk < sizeof rgbFormat || std::fread(rgbFormat, 1, sizeof rgbFormat, m_pFile) != sizeof rgbFormat)
                return false;
            m_Format.nFormatTag = ReadUInt16LE(rgbFormat);
            m_Format.cChannels = ReadUInt16LE(rgbFormat + 2);
            m_Format.nSampleRate = ReadUInt32LE(rgbFormat + 4);
            m_Format.cbByteRate = ReadUInt32LE(rgbFormat + 8);
            m_Format.cbBlockAlign = ReadUInt16LE(rgbFormat + 12);
            m_Format.cBitsPerSample = ReadUInt16LE(rgbFormat + 14);
            bFormat = true;
            // Skips the rest of the padded chunk; an 18-byte chunk leaves 2 bytes.
            if (!Skip(cbPadded - sizeof rgbFormat))
                return false;
        }
        else if (std::memcmp(rgbChunk, "data", 4) == 0)
        {
            // The samples start right after this chunk header, where the file now stands.
            const off_t iPosition = ftello(m_pFile);
            if (iPosition < 0)
                return false;
            m_iDataOffset = iPosition;
            bData = true;
            // With the format known the samples start here; otherwise the
            // format may still follow the samples.
            if (!bFormat && !Skip(cbPadded))
                return false;
        }
        else if (!Skip(cbPadded))
        {
            return false;
        }
        // The file stands after whichever of the two chunks came last; the first ReadChannel seeks
        // whenever this is not the data offset.
        if (bFormat && bData)
        {
            m_iFilePosition = ftello(m_pFile);
            if (IsFormatSane())
                return true;
            Close();
            return false;
        }
    }
}

void CWaveFileReader::ReadChannel(const StreamInfo* pInfo, int iFirst, int cCount, float* pDestination)
{
    if (pDestination == nullptr || cCount <= 0)
        return;
    if (m_pFile == nullptr || pInfo == nullptr || pInfo->nChannel < 0 || pInfo->nChannel >= m_Format.cChannels)
    {
        Zero(pDestination, cCount);
        return;
    }
    const int cbFrame = m_Format.cbBlockAlign;
    float (*pfnConvert)(const unsigned char*) = nullptr;
    // Derives bits per sample from the frame size: 6-byte stereo frames give 6*8/2 = 24. The
    // channel check above guarantees that cChannels is at least 1.
    switch (cbFrame * 8 / m_Format.cChannels)
    {
    case 16: pfnConvert = &Convert16; break;
    case 24: pfnConvert = &Convert24; break;
    case 32: pfnConvert = &Convert32; break;
    default: Zero(pDestination, cCount); return;
    }
    const int cbSample = cbFrame / m_Format.cChannels;
    // The channel's byte offset within each frame, for example 2 for channel 1 of 16-bit stereo.
    const int cbChannelOffset = pInfo->nChannel * cbSample;

    // Samples before the stream are silence.
    int iFilled = 0;
    if (iFirst < 0)
    {
        // With iFirst -3 and cCount 10, 3 zeros are written, then 7 frames are read from frame 0;
        // the 64-bit negation keeps the most negative int from overflowing.
        iFilled = static_cast<int>(std::min<int64_t>(cCount, -static_cast<int64_t>(iFirst)));
        Zero(pDestination, iFilled);
        iFirst = 0;
    }

    const int64_t iPosition = m_iDataOffset + static_cast<int64_t>(iFirst) * cbFrame;
    if (iPosition != m_iFilePosition)
    {
        // A failed seek leaves the position unknown (-1), so the next call seeks again.
        m_iFilePosition = fseeko(m_pFile, static_cast<off_t>(iPosition), SEEK_SET) == 0 ? iPosition : -1;
        if (m_iFilePosition < 0)
        {
            Zero(pDestination + iFilled, cCount - iFilled);
            return;
        }
    }

    while (iFilled < cCount)
    {
        // IsFormatSane caps a frame at the buffer size, so each piece holds at least one frame;
        // with 6-byte frames a full 131072-byte buffer is cut to 131070 bytes, which is 21845
        // frames.
        const int64_t cbWanted = std::min<int64_t>(static_cast<int64_t>(cCount - iFilled) * cbFrame, m_cbReadBuffer);
        const size_t cbPiece = static_cast<size_t>(cbWanted - cbWanted % cbFrame);
        const size_t cbRead = std::fread(m_pReadBuffer, 1, cbPiece, m_pFile);
        m_iFilePosition += static_cast<int64_t>(cbRead);
        const size_t cFrames = cbRead / static_cast<size_t>(cbFrame);
        const unsigned char* pb = m_pReadBuffer + cbChannelOffset;
        for (size_t i = 0; i < cFrames; ++i, pb += cbFrame)
            pDestination[iFilled++] = pfnConvert(pb);
        // A short read is the end of the file (or an error): what follows is silence.
        if (cbRead < cbPiece)
            break;
    }
    Zero(pDestination + iFilled, cCount - iFilled);
}

void CWaveFileReader::Close()
{
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_iFilePosition = -1;
    m_Format = {};
    m_iDataOffset = 0;
}

bool CWaveFileReader::IsFormatSane() const
{
    // Bytes per sample are rounded up, so 20 bits take 3 and 20-bit stereo needs a block alignment
    // of 6. A nonzero channel count keeps ReadChannel's divisions defined.
    const int cbSample = (m_Format.cBitsPerSample + 7) / 8;
    return m_Format.cChannels >= 1 && m_Format.cbBlockAlign >= 1 && m_Format.cbBlockAlign == m_Format.cChannels * cbSample
        && m_Format.cbBlockAlign <= kcbReadBuffer;
}

bool CWaveFileReader::Skip(uint64_t cbSkip)
{
    if (cbSkip == 0)
        return true;
    // Moves forward from the current position with an absolute seek; a seek past the end succeeds,
    // and the next fread then comes up short.
    const off_t iHere = ftello(m_pFile);
    if (iHere < 0)
        return false;
    return fseeko(m_pFile, static_cast<off_t>(iHere + static_cast<int64_t>(cbSkip)), SEEK_SET) == 0;
}
