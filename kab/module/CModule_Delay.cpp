#include "kab/module/CModule_Delay.h"

#include <cmath>
#include <cstring>
#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/flow/FastCopy.h"
#include "kab/flow/TrackedMalloc.h"
#include "kab/sample/CInterpolator.h"
#include "kab/sample/CInterpolator_4SampleCubic.h"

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
      m_fSamplesPerMs(0.0f),
      m_pCubic(nullptr)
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
    SetInterpolator(CreateInterpolator(kiCubicInterpolator));
    return m_pInterpolator != nullptr;
}

void CModule_Delay::SetInterpolator(CInterpolator* pInterpolator)
{
    delete m_pInterpolator;
    m_pInterpolator = pInterpolator;
    m_pCubic = dynamic_cast<CInterpolator_4SampleCubic*>(pInterpolator);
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

// The line's write position and its samples, held in locals while a block
// runs: stores into the line may not then alias the module's own floats, which
// would otherwise be read back from memory at every sample.
struct CModule_Delay::Line
{
    float* pSamples;
    float fLength;
    float fWritePosition;

    // The input is written before the read, so a delay of 0 returns it
    // unchanged; every delay is taken modulo the line's length.
    template <class TInterpolator>
    float Step(TInterpolator& interpolator, float fInput, float fDelaySamples)
    {
        pSamples[static_cast<int>(fWritePosition)] = fInput;
        float fRead = fWritePosition - fDelaySamples;
        if (!(fRead >= 0.0f && fRead < fLength))
            fRead = WrapReadPosition(fRead, fLength);
        const float fOutput = std::isnan(fRead) ? 0.0f : interpolator.ReadWrapped(fRead);
        fWritePosition += 1.0f;
        if (fWritePosition >= fLength)
            fWritePosition -= fLength;
        return fOutput;
    }
};

template <class TInterpolator>
void CModule_Delay::ProcessLine(TInterpolator& interpolator, int cCount)
{
    Line line = {m_pBuffer, m_fLength, m_fWritePosition};
    const float* pIn0 = m_pIn0;
    const float* pIn1 = m_pIn1;
    float* pOut = m_pOut;
    const float fTime = m_fTime;
    const float fSamplesPerMs = m_fSamplesPerMs;
    if (m_InputPorts.IsStatic(1))
    {
        const float fDelay = (fTime + *pIn1) * fSamplesPerMs;
        for (int i = 0; i < cCount; ++i)
            pOut[i] = line.Step(interpolator, pIn0[i], fDelay);
    }
    else
    {
        for (int i = 0; i < cCount; ++i)
            pOut[i] = line.Step(interpolator, pIn0[i], (fTime + pIn1[i]) * fSamplesPerMs);
        m_pIn1 += cCount;
    }
    m_fWritePosition = line.fWritePosition;
    m_pIn0 += cCount;
    m_pOut += cCount;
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
    if (m_pCubic != nullptr)
        ProcessLine(*m_pCubic, cCount);
    else
        ProcessLine(*m_pInterpolator, cCount);
}

void CModule_Delay::Tick()
{
    if (m_pBuffer == nullptr)
    {
        *m_pOut++ = 0.0f;
    }
    else
    {
        Line line = {m_pBuffer, m_fLength, m_fWritePosition};
        const float fDelay = (m_fTime + *m_pIn1) * m_fSamplesPerMs;
        const float fOutput = m_pCubic != nullptr ? line.Step(*m_pCubic, *m_pIn0, fDelay)
                                                  : line.Step(*m_pInterpolator, *m_pIn0, fDelay);
        m_fWritePosition = line.fWritePosition;
        *m_pOut++ = fOutput + 1e-8f;
    }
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
            SetInterpolator(pInterpolator);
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
