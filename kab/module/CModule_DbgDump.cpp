#include "kab/module/CModule_DbgDump.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/voice/CVoiceManager.h"

namespace
{
// Numbers the recordings of the process: 1, 2, ... A failed open uses up its
// number too.
std::atomic<int> g_iNextRecording{1};

const int kcHeaderBytes = 44;
const int32_t kiRecordingRate = 44100;
const int16_t kiMarkLevel = 10000;

void PutLittleEndian(uint8_t* pTo, uint32_t uValue, int cBytes)
{
    for (int i = 0; i < cBytes; ++i)
        pTo[i] = static_cast<uint8_t>(uValue >> (8 * i));
}

// The RIFF header of a 16-bit mono PCM file with cDataBytes of samples.
void FormHeader(uint8_t* pHeader, uint32_t cDataBytes)
{
    std::memcpy(pHeader, "RIFF", 4);
    PutLittleEndian(pHeader + 4, 36 + cDataBytes, 4);
    std::memcpy(pHeader + 8, "WAVEfmt ", 8);
    PutLittleEndian(pHeader + 16, 16, 4);
    PutLittleEndian(pHeader + 20, 1, 2);  // PCM
    PutLittleEndian(pHeader + 22, 1, 2);  // channels
    PutLittleEndian(pHeader + 24, kiRecordingRate, 4);
    PutLittleEndian(pHeader + 28, kiRecordingRate * 2, 4);
    PutLittleEndian(pHeader + 32, 2, 2);   // block align
    PutLittleEndian(pHeader + 34, 16, 2);  // bits
    std::memcpy(pHeader + 36, "data", 4);
    PutLittleEndian(pHeader + 40, cDataBytes, 4);
}
}  // namespace

CModule_DbgDump::CModule_DbgDump()
    : m_pIn(nullptr), m_pFile(nullptr), m_cSamples(0), m_fGain(1.0f), m_iMode(dm_signal),
      m_bMark(true)
{
    m_cInputs = 1;
    m_cOutputs = 0;
    m_bMarked = true;
    m_bWantsBlockStart = true;
    m_bAlwaysRun = true;
}

CModule_DbgDump::~CModule_DbgDump()
{
    if (m_pFile == nullptr)
        return;
    uint8_t prgHeader[kcHeaderBytes];
    FormHeader(prgHeader, 2u * static_cast<uint32_t>(m_cSamples));
    if (std::fseek(m_pFile, 0, SEEK_SET) == 0)
        std::fwrite(prgHeader, 1, sizeof prgHeader, m_pFile);
    std::fclose(m_pFile);
}

bool CModule_DbgDump::Init()
{
    m_InputPorts.BindInput(0, &m_pIn);
    return true;
}

bool CModule_DbgDump::BlockStart()
{
    m_bMark = true;
    return true;
}

// The file is opened at the first sub-block; while it cannot be created the
// module sits the sub-block out (false) and tries the next number next time.
bool CModule_DbgDump::Prepare()
{
    if (m_iMode == dm_subBlockMarks)
        m_bMark = true;
    if (m_pFile != nullptr)
        return true;
    char szName[32];
    std::snprintf(szName, sizeof szName, "dbgdump%i.wav", g_iNextRecording.fetch_add(1));
    m_pFile = std::fopen(szName, "wb");
    if (m_pFile == nullptr)
        return false;
    const uint8_t prgPlaceholder[kcHeaderBytes] = {};
    std::fwrite(prgPlaceholder, 1, sizeof prgPlaceholder, m_pFile);
    return true;
}

// int(32767 × input × gain) truncated and kept to its low 16 bits, so loud
// values wrap as they always have; not-a-number records 0 and values beyond
// the 32-bit range are held at its ends before the wrap.
int16_t CModule_DbgDump::SignalSample(float fInput) const
{
    const double dValue = static_cast<double>(32767.0f * fInput * m_fGain);
    int32_t iValue = 0;
    if (dValue >= 2147483647.0)
        iValue = INT32_MAX;
    else if (dValue <= -2147483648.0)
        iValue = INT32_MIN;
    else if (!std::isnan(dValue))
        iValue = static_cast<int32_t>(dValue);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(iValue) & 0xFFFFu));
}

// The share of the voice chains in use, of 32767; 0 without voices.
int16_t CModule_DbgDump::VoiceShare() const
{
    const CVoiceManager* pVoices = m_pStream->GetVoiceManager();
    const int cVoices = pVoices != nullptr ? pVoices->GetVoiceCount() : 0;
    if (cVoices <= 0)
        return 0;
    int cActive = 0;
    for (int i = 0; i < cVoices; ++i)
        if (pVoices->IsActive(ct_dynamic + i))
            ++cActive;
    return static_cast<int16_t>(cActive * 32767 / cVoices);
}

void CModule_DbgDump::Process(int cCount)
{
    if (m_pFile == nullptr)
        return;
    m_cSamples += cCount;
    uint8_t prgBytes[2 * CAudioStream::kcMaxBlock];
    const int16_t iShare = m_iMode == dm_voiceShare ? VoiceShare() : 0;
    for (int i = 0; i < cCount; ++i)
    {
        int16_t iSample = 0;
        switch (m_iMode)
        {
        case dm_signal:
            iSample = SignalSample(m_pIn[i]);
            break;
        case dm_blockMarks:
        case dm_subBlockMarks:
            iSample = m_bMark ? kiMarkLevel : -kiMarkLevel;
            m_bMark = false;
            break;
        case dm_voiceShare:
            iSample = iShare;
            break;
        default:
            break;
        }
        PutLittleEndian(prgBytes + 2 * i, static_cast<uint16_t>(iSample), 2);
    }
    std::fwrite(prgBytes, 2, static_cast<size_t>(cCount), m_pFile);
    m_pIn += cCount;
}

bool CModule_DbgDump::HandleEvent(const CEvent& event)
{
    switch (event.etType)
    {
    case et_setValue:
        m_fGain = event.fValue;
        return true;
    case et_setDebugDumpMode:
        m_iMode = event.iValue;
        return true;
    default:
        return false;
    }
}

CModule* CreateModule_DbgDump()
{
    return new (std::nothrow) CModule_DbgDump;
}
