#include "kab/module/CModule_Delay.h"

#include <cmath>
#include <cstring>
#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/flow/FastCopy.h"
#include "kab/flow/TrackedMalloc.h"
#include "kab/sample/CInterpolator.h"

static const int kiCubicInterpolator = 2;

// Brings a read position that lies outside [0, length) back into the line, as
// a floored modulo of the length; a position that is not finite gives NaN,
// which the caller turns into silence. fmod is exact, so this never loses
// precision that the position still has.
static float WrapReadPosition(float fPosition, float fLength)
{
    if (fPosition < 0.0f && fPosition > -fLength)
        return fPosition + fLength;
    if (!std::isfinite(fPosition))
        return NAN;
    double dWrapped = std::fmod(static_cast<double>(fPosition), static_cast<double>(fLength));
    if (dWrapped < 0.0)
        dWrapped += fLength;
    const float fWrapped = static_cast<float>(dWrapped);
    return fWrapped < fLength ? fWrapped : 0.0f;
}

// Samples of a line of fMaxTime ms at fRate, truncated; 0 when that is not a
// whole sample, and never more than the line may hold.
static int LengthFor(float fMaxTime, float fRate)
{
    const double dSamples = static_cast<double>(fMaxTime) * fRate / 1000.0;
    if (!(dSamples >= 1.0))
        return 0;
    if (dSamples >= CModule_Delay::kcMaxLength)
        return CModule_Delay::kcMaxLength;
    return static_cast<int>(dSamples);
}

CModule_Delay::CModule_Delay()
    : m_pInterpolator(nullptr),
      m_fWritePosition(0.0f),
      m_fTime(0.0f),
      m_fMaxTime(-1.0f),
      m_pBuffer(nullptr),
      m_fLength(0.0f),
      m_pIn0(nullptr),
      m_pIn1(nullptr),
      m_pOut(nullptr),
      m_fSamplesPerMs(0.0f)
{
    m_cInputs = 2;
    m_cOutputs = 1;
    m_bWantsBlockStart = true;
    m_bWantsSampleRate = true;
}

CModule_Delay::~CModule_Delay()
{
    delete m_pInterpolator;
    TrackedFree(m_pBuffer);
}

bool CModule_Delay::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_OutputPorts.BindOutput(0, &m_pOut);
    m_pInterpolator = CreateInterpolator(kiCubicInterpolator);
    return m_pInterpolator != nullptr;
}

void CModule_Delay::Message(void* pData)
{
    if (pData == nullptr)
        return;
    int32_t prgiMessage[2];
    std::memcpy(prgiMessage, pData, sizeof prgiMessage);
    // The line follows at the next sample-rate change.
    if (prgiMessage[0] == mk_maxTime)
        m_fMaxTime = static_cast<float>(prgiMessage[1]);
}

void CModule_Delay::SetSampleRate(float fRate)
{
    if (!(m_fMaxTime > 0.0f))
        return;
    const float fNewLength = static_cast<float>(LengthFor(m_fMaxTime, fRate));
    // A rate that keeps the length keeps the line and what it holds.
    if (std::fabs(m_fLength - fNewLength) > 1e-6f)
        Allocate(fRate);
}

bool CModule_Delay::Allocate(float fRate)
{
    TrackedFree(m_pBuffer);
    m_pBuffer = nullptr;
    m_fLength = 0.0f;
    const int cLength = LengthFor(m_fMaxTime, fRate);
    if (cLength > 0)
        m_pBuffer = static_cast<float*>(
            TrackedMalloc(cLength * static_cast<int>(sizeof(float)), "kab_module_delay", __LINE__));
    if (m_pBuffer != nullptr)
    {
        m_fLength = static_cast<float>(cLength);
        FastFill(m_pBuffer, 0.0f, cLength);
    }
    m_fWritePosition = 0.0f;
    // The interpolator must never keep the freed line.
    m_pInterpolator->SetBuffer(static_cast<int>(m_fLength), m_pBuffer);
    return m_pBuffer != nullptr;
}

void CModule_Delay::Clear()
{
    if (m_pBuffer != nullptr)
        FastFill(m_pBuffer, 0.0f, static_cast<int>(m_fLength));
}

bool CModule_Delay::BlockStart()
{
    m_OutputPorts.SetDynamic(0);
    return true;
}

bool CModule_Delay::Prepare()
{
    m_pInterpolator->SetBuffer(static_cast<int>(m_fLength), m_pBuffer);
    m_fSamplesPerMs = m_pStream->GetSampleRate() / 1000.0f;
    m_OutputPorts.SetDynamic(0);
    return true;
}

// The input is written before the read, so a delay of 0 returns it unchanged;
// every delay is taken modulo the line's length.
float CModule_Delay::Step(float fInput, float fDelaySamples)
{
    m_pBuffer[static_cast<int>(m_fWritePosition)] = fInput;
    float fRead = m_fWritePosition - fDelaySamples;
    if (!(fRead >= 0.0f && fRead < m_fLength))
        fRead = WrapReadPosition(fRead, m_fLength);
    const float fOutput = std::isnan(fRead) ? 0.0f : m_pInterpolator->ReadWrapped(fRead);
    m_fWritePosition += 1.0f;
    if (m_fWritePosition >= m_fLength)
        m_fWritePosition -= m_fLength;
    return fOutput;
}

void CModule_Delay::Process(int cCount)
{
    // Without a line there is nowhere to write: silence.
    if (m_pBuffer == nullptr)
    {
        for (int i = 0; i < cCount; ++i)
            *m_pOut++ = 0.0f;
        m_pIn0 += cCount;
        return;
    }
    if (m_InputPorts.IsStatic(1))
    {
        const float fDelay = (m_fTime + *m_pIn1) * m_fSamplesPerMs;
        for (int i = 0; i < cCount; ++i)
            *m_pOut++ = Step(*m_pIn0++, fDelay);
        return;
    }
    for (int i = 0; i < cCount; ++i)
        *m_pOut++ = Step(*m_pIn0++, (m_fTime + *m_pIn1++) * m_fSamplesPerMs);
}

void CModule_Delay::Tick()
{
    if (m_pBuffer == nullptr)
        *m_pOut++ = 0.0f;
    else
        *m_pOut++ = Step(*m_pIn0, (m_fTime + *m_pIn1) * m_fSamplesPerMs) + 1e-8f;
    ++m_pIn0;
    ++m_pIn1;
}

bool CModule_Delay::HandleEvent(const CEvent& event)
{
    switch (event.etType)
    {
    case et_setValue:
        m_fTime = event.fValue;
        return true;
    case et_setInterpolator:
    {
        // A type that names no interpolator keeps the current one.
        CInterpolator* pInterpolator = CreateInterpolator(event.iValue);
        if (pInterpolator != nullptr)
        {
            delete m_pInterpolator;
            m_pInterpolator = pInterpolator;
            m_pInterpolator->SetBuffer(static_cast<int>(m_fLength), m_pBuffer);
        }
        return true;
    }
    case et_reset:
        Clear();
        m_fWritePosition = 0.0f;
        return true;
    default:
        return false;
    }
}

void CModule_Delay::ActivityChanged(int iReason)
{
    if (iReason == ar_marked || iReason == ar_chainEnabled)
        Clear();
}

CModule* CreateModule_Delay()
{
    return new (std::nothrow) CModule_Delay;
}
