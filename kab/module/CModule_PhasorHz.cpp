/*
 * Generates a phase ramp from a frequency in Hz. UpdateIncrement turns the frequency into a
 * per-sample increment and recomputes it only when the frequency or the sample period changes. The
 * ramp is written either a sub-block at a time by Process or one sample at a time through Tick.
 * Prepare must run first: it fixes the sample period, marks the increment output static when the
 * frequency input is static, and in Z mode picks the tick kernel. Process chooses between a
 * run-based path for a constant frequency and a per-sample path.
 */
#include "kab/module/CModule_PhasorHz.h"

#include <cmath>
#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/module/PhasorUtil.h"

CModule_PhasorHz::CModule_PhasorHz()
    : m_pfnTick(&CModule_PhasorHz::TickDynamic),
      m_fPhase(0.0f),
      m_fIncrement(0.0f),
      m_pIn(nullptr),
      m_pOut0(nullptr),
      m_pOut1(nullptr),
      m_fLastFrequency(kfNoControlValue),
      m_fSamplePeriod(0.0f)
{
    m_cInputs = 1;
    m_cOutputs = 2;
}

CModule_PhasorHz::~CModule_PhasorHz() = default;

bool CModule_PhasorHz::Init()
{
    m_InputPorts.BindInput(0, &m_pIn);
    m_OutputPorts.BindOutput(0, &m_pOut0);
    m_OutputPorts.BindOutput(1, &m_pOut1);
    return true;
}

void CModule_PhasorHz::UpdateIncrement(float fFrequency)
{
    // A frequency that is not a number is treated as 0 Hz, so the phase stands still instead of
    // becoming NaN.
    if (std::isnan(fFrequency))
        fFrequency = 0.0f;
    if (!ControlChanged(m_fLastFrequency, fFrequency))
        return;
    m_fLastFrequency = fFrequency;
    // The sign is dropped, so -441 Hz advances like 441 Hz. With a period of 1/44100 s, both give
    // 0.01 per sample before LimitIncrement.
    m_fIncrement = LimitIncrement(std::fabs(fFrequency) * m_fSamplePeriod);
}

bool CModule_PhasorHz::Prepare()
{
    const bool bStatic = m_InputPorts.IsStatic(0);
    if (bStatic)
        m_OutputPorts.SetStatic(1);
    if (m_bZMode)
        m_pfnTick = bStatic ? &CModule_PhasorHz::TickStaticFirst : &CModule_PhasorHz::TickDynamic;
    const float fPeriod = SamplePeriod(m_pStream->GetSampleRate());
    // Any change of the period, however small, needs a new increment.
    if (fPeriod != m_fSamplePeriod)
        m_fLastFrequency = kfNoControlValue;
    m_fSamplePeriod = fPeriod;
    m_OutputPorts.SetDynamic(0);
    return true;
}

void CModule_PhasorHz::Process(int cCount)
{
    if (m_InputPorts.IsStatic(0))
        ProcessStatic(cCount);
    else
        ProcessDynamic(cCount);
}

// A constant increment: phases are written as phase + j * increment in runs
// that each end at a wrap, so rounding does not pile up over a sub-block.
void CModule_PhasorHz::ProcessStatic(int cCount)
{
    UpdateIncrement(*m_pIn);
    // Only the first input sample is read, but the pointer still moves past the whole sub-block to
    // stay aligned with the stream.
    m_pIn += cCount;
    m_OutputPorts.FillStatic(1, cCount, m_fIncrement);
    // This fast path is taken when the ramp cannot reach 1 within this sub-block. The check after
    // the loop catches float accumulation that still lands on 1.
    if (static_cast<float>(cCount) * m_fIncrement + m_fPhase < 1.0f)
    {
        for (int i = 0; i < cCount; ++i)
        {
            *m_pOut0++ = m_fPhase;
            m_fPhase += m_fIncrement;
        }
        if (m_fPhase >= 1.0f)
            m_fPhase -= 1.0f;
        return;
    }
    int cLeft = cCount;
    while (cLeft > 0)
    {
        // Samples up to and including the last one before the wrap; the
        // increment is above 0 here, since count x increment reached 1.
        float fRun = std::trunc((1.0f - m_fPhase) / m_fIncrement);
        if (m_fPhase + fRun * m_fIncrement < 1.0f)
            fRun += 1.0f;
        const int cRun = fRun < static_cast<float>(cLeft) ? static_cast<int>(fRun) : cLeft;
        for (int j = 0; j < cRun; ++j)
            *m_pOut0++ = m_fPhase + static_cast<float>(j) * m_fIncrement;
        // The phase is rebuilt as start plus run times increment, not by repeated adding, so each
        // run starts from one rounding.
        m_fPhase = m_fPhase + static_cast<float>(cRun) * m_fIncrement;
        if (m_fPhase >= 1.0f)
            m_fPhase -= 1.0f;
        cLeft -= cRun;
    }
}

void CModule_PhasorHz::ProcessDynamic(int cCount)
{
    UpdateIncrement(*m_pIn);
    for (int i = 0; i < cCount; ++i)
        TickDynamic();
}

void CModule_PhasorHz::Tick()
{
    (this->*m_pfnTick)();
}

void CModule_PhasorHz::TickStaticFirst()
{
    UpdateIncrement(*m_pIn);
    // After the first sample the kernel switches to TickStatic, which only steps the input
    // pointer.
    m_pfnTick = &CModule_PhasorHz::TickStatic;
    TickStatic();
}

void CModule_PhasorHz::TickStatic()
{
    ++m_pIn;
    *m_pOut0++ = m_fPhase;
    *m_pOut1++ = m_fIncrement;
    AdvancePhase(m_fPhase, m_fIncrement);
}

void CModule_PhasorHz::TickDynamic()
{
    UpdateIncrement(*m_pIn++);
    *m_pOut0++ = m_fPhase;
    *m_pOut1++ = m_fIncrement;
    AdvancePhase(m_fPhase, m_fIncrement);
}

CModule* CreateModule_PhasorHz()
{
    return new (std::nothrow) CModule_PhasorHz;
}
