/*
 * Filters input 0 through two cascaded state-variable sections. The second section takes the
 * chosen tap of the first, and its own tap, scaled by a resonance-dependent gain, is the output.
 * Prepare picks a block path and a tick path from the control inputs' flags. Each path calls
 * UpdateCoefficients, which turns the pitch into a cutoff through the tuner, clamps cutoff and
 * resonance and interpolates four tables, and then calls Step for each sample. Process and Tick
 * set m_bRan, so the next BlockStart repairs any non-finite state.
 */
#include "kab/module/CModule_DLFilter.h"

#include <cmath>
#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/module/DLFilterTables.h"
#include "kab/voice/CTuner.h"

// Bilinear interpolation in one table: fx and fy are the fractions between
// frequency column i and i + 1 and resonance row j and j + 1. Column i + 1 is
// not read when i is the last column (its weight is 0 there).
static float TableLookup(const DLFilterTable& table, int i, int j, float fx, float fy)
{
    const int iNext = i + 1 < kcDLFilterTableSide ? i + 1 : i;
    const int iRow = kcDLFilterTableSide * j;
    // Resonance is held at most 0.98, so y is at most 9.8, j at most 9, and row j + 1 at most 10.
    const int iNextRow = kcDLFilterTableSide * (j + 1);
    return (1.0f - fx) * (1.0f - fy) * table[i + iRow] + fx * (1.0f - fy) * table[iNext + iRow] +
           (1.0f - fx) * fy * table[i + iNextRow] + fx * fy * table[iNext + iNextRow];
}

// Starts in low-pass with m_bRan true, so the first BlockStart already checks the state.
CModule_DLFilter::CModule_DLFilter()
    : m_pIn0(nullptr),
      m_pIn1(nullptr),
      m_pIn2(nullptr),
      m_pOut(nullptr),
      m_fGain(0.0f),
      m_fG1(0.0f),
      m_fC1(0.0f),
      m_fG2(0.0f),
      m_fC2(0.0f),
      m_fPrevIn1(0.0f),
      m_fPrevIn2(0.0f),
      m_fLow1(0.0f),
      m_fBand1(0.0f),
      m_fHigh1(0.0f),
      m_pOut1(&m_fLow1),
      m_fLow2(0.0f),
      m_fBand2(0.0f),
      m_fHigh2(0.0f),
      m_pOut2(&m_fLow2),
      m_pTuner(nullptr),
      m_fLastFrequency(0.0f),
      m_fLastResonance(0.0f),
      m_iMode(fm_lowPass),
      m_bRan(true),
      m_pfnTick(&CModule_DLFilter::TickPerSample),
      m_iCountdown(0),
      m_iControlInterval(0),
      m_pfnProcess(&CModule_DLFilter::ProcessPerSample),
      m_bCoefficientsSet(false)
{
    m_cInputs = 3;
    m_cOutputs = 1;
    m_bWantsBlockStart = true;
}

CModule_DLFilter::~CModule_DLFilter() = default;

bool CModule_DLFilter::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_InputPorts.BindInput(2, &m_pIn2);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

void CModule_DLFilter::ClearState()
{
    m_fPrevIn1 = m_fPrevIn2 = 0.0f;
    m_fLow1 = m_fBand1 = m_fHigh1 = 0.0f;
    m_fLow2 = m_fBand2 = m_fHigh2 = 0.0f;
}

// A state that ran away (not a number, infinite) is cleared once per engine
// pass; sub-normal values are left to the +1e-8 of the sample step.
bool CModule_DLFilter::BlockStart()
{
    if (m_bRan)
    {
        // The high taps are left out because Step recomputes them from the other state before
        // reading them.
        for (float* pState : {&m_fPrevIn1, &m_fPrevIn2, &m_fLow1, &m_fBand1, &m_fLow2, &m_fBand2})
            if (!std::isfinite(*pState))
                *pState = 0.0f;
    }
    m_bRan = false;
    return true;
}

bool CModule_DLFilter::Prepare()
{
    m_pTuner = m_pStream->GetTuner();
    m_OutputPorts.SetDynamic(0);
    // A countdown of 0 makes the first sample after each Prepare compute coefficients on the
    // countdown paths.
    m_iCountdown = 0;
    m_iControlInterval = m_pStream->GetControlInterval();
    const bool bDynamic = m_InputPorts.IsDynamic(1) || m_InputPorts.IsDynamic(2);
    const bool bStatic = m_InputPorts.IsStatic(1) && m_InputPorts.IsStatic(2);
    if (bDynamic)
    {
        m_pfnProcess = &CModule_DLFilter::ProcessPerSample;
        m_pfnTick = &CModule_DLFilter::TickPerSample;
    }
    else if (bStatic)
    {
        m_pfnProcess = &CModule_DLFilter::ProcessOnce;
        m_pfnTick = &CModule_DLFilter::TickOnceFirst;
    }
    else
    {
        m_pfnProcess = &CModule_DLFilter::ProcessCountdown;
        m_pfnTick = &CModule_DLFilter::TickCountdown;
    }
    return true;
}

void CModule_DLFilter::UpdateCoefficients(float fPitch, float fResonance)
{
    const float fFrequency = m_pTuner != nullptr ? m_pTuner->PitchToFrequency(fPitch) : 0.0f;
    // e is the cutoff as a share of half the sample rate: 11025 Hz at 44100 Hz gives 0.5.
    float e = 2.0f * fFrequency / m_pStream->GetSampleRate();
    // The negated test also sends not-a-number to 0; in the same way, a not-a-number resonance
    // becomes 0.00001.
    if (!(e > 0.0f))
        e = 0.0f;
    else if (e > 1.0f)
        e = 1.0f;
    float q = fResonance;
    if (!(q > 0.00001f))
        q = 0.00001f;
    else if (q > 0.98f)
        q = 0.98f;
    // When both clamped values lie within 0.00004 of the last computed ones, every coefficient and
    // the gain stay unchanged.
    if (m_bCoefficientsSet && std::fabs(e - m_fLastFrequency) <= 0.00004f &&
        std::fabs(q - m_fLastResonance) <= 0.00004f)
        return;
    m_bCoefficientsSet = true;
    m_fLastFrequency = e;
    m_fLastResonance = q;
    // Example: resonance 0.5 gives 0.24 / (4 · 0.5 + 1) = 0.08 in low-pass and 0.24 / 2 = 0.12 in
    // the other modes.
    m_fGain = 0.24f / ((m_iMode == fm_lowPass ? 4.0f : 2.0f) * q + 1.0f);
    // Table coordinates: e = 0.37 gives x = 3.7, which is column 3 with fraction 0.7.
    const float x = 10.0f * e;
    const float y = 10.0f * q;
    const int i = static_cast<int>(x);
    const int j = static_cast<int>(y);
    const float fx = x - static_cast<float>(i);
    const float fy = y - static_cast<float>(j);
    m_fG1 = TableLookup(DLFilterTableG1, i, j, fx, fy);
    m_fC1 = TableLookup(DLFilterTableC1, i, j, fx, fy);
    m_fG2 = TableLookup(DLFilterTableG2, i, j, fx, fy);
    m_fC2 = TableLookup(DLFilterTableC2, i, j, fx, fy);
}

float CModule_DLFilter::Step(float fInput)
{
    // Each section adds its input to the previous input, then updates high, band and low from the
    // band and low of the step before.
    const float u1 = fInput + m_fPrevIn1;
    m_fPrevIn1 = fInput;
    m_fHigh1 = u1 - (m_fC1 * m_fBand1 + m_fLow1) + 1e-8f;
    m_fBand1 += m_fG1 * m_fHigh1;
    m_fLow1 += m_fG1 * m_fBand1;

    // The second section takes whichever tap of the first section the mode selected.
    const float y = *m_pOut1;
    const float u2 = y + m_fPrevIn2;
    m_fPrevIn2 = y;
    m_fHigh2 = u2 - (m_fC2 * m_fBand2 + m_fLow2);
    m_fBand2 += m_fG2 * m_fHigh2;
    m_fLow2 += m_fG2 * m_fBand2;
    return *m_pOut2 * m_fGain;
}

void CModule_DLFilter::Process(int cCount)
{
    m_bRan = true;
    (this->*m_pfnProcess)(cCount);
}

void CModule_DLFilter::ProcessPerSample(int cCount)
{
    for (int i = 0; i < cCount; ++i)
        TickPerSample();
}

void CModule_DLFilter::ProcessOnce(int cCount)
{
    // The coefficients come from the first control samples and the raw pitch, computed once for
    // the whole call.
    SlewJump(m_Slew, *m_pIn1);
    UpdateCoefficients(*m_pIn1, *m_pIn2);
    for (int i = 0; i < cCount; ++i)
        *m_pOut++ = Step(*m_pIn0++);
}

// The control cursors move by one interval per update, while the countdown
// restarts at the interval and runs down to 0 before the next one.
void CModule_DLFilter::ProcessCountdown(int cCount)
{
    for (int k = 0; k < cCount; ++k)
    {
        if (m_iCountdown == 0)
        {
            m_iCountdown = m_iControlInterval;
            SlewJump(m_Slew, *m_pIn1);
            UpdateCoefficients(*m_pIn1, *m_pIn2);
            // Example with interval 16 and cCount 64: updates fall on samples 0, 17, 34 and 51 and
            // read control samples 0, 16, 32 and 48. At sample 51 only 12 samples remain, so the
            // cursors stay where they are.
            if (cCount - 1 - k >= m_iControlInterval)
            {
                m_pIn1 += m_iControlInterval;
                m_pIn2 += m_iControlInterval;
            }
        }
        else
        {
            --m_iCountdown;
        }
        *m_pOut++ = Step(*m_pIn0++);
    }
}

void CModule_DLFilter::Tick()
{
    m_bRan = true;
    (this->*m_pfnTick)();
}

void CModule_DLFilter::TickPerSample()
{
    const float fResonance = *m_pIn2++;
    UpdateCoefficients(SlewTowards(m_Slew, *m_pIn1++), fResonance);
    *m_pOut++ = Step(*m_pIn0++);
}

void CModule_DLFilter::TickOnceFirst()
{
    // Switches itself out first, so later ticks only step the cursors until the next Prepare picks
    // a path again.
    m_pfnTick = &CModule_DLFilter::TickPlain;
    TickPerSample();
}

void CModule_DLFilter::TickPlain()
{
    ++m_pIn1;
    ++m_pIn2;
    *m_pOut++ = Step(*m_pIn0++);
}

void CModule_DLFilter::TickCountdown()
{
    // Unlike ProcessCountdown, this moves the control cursors every sample, so each update reads
    // the current control sample through SlewTowards.
    if (m_iCountdown == 0)
    {
        m_iCountdown = m_iControlInterval;
        UpdateCoefficients(SlewTowards(m_Slew, *m_pIn1), *m_pIn2);
    }
    else
    {
        --m_iCountdown;
    }
    ++m_pIn1;
    ++m_pIn2;
    *m_pOut++ = Step(*m_pIn0++);
}

bool CModule_DLFilter::HandleEvent(const CEvent& event)
{
    switch (event.etType)
    {
    case et_setFilterType:
        // The taps change at once; the gain follows at the next coefficient
        // computation.
        switch (event.iValue)
        {
        case fm_lowPass:
            m_pOut1 = &m_fLow1;
            m_pOut2 = &m_fLow2;
            break;
        case fm_highPass:
            m_pOut1 = &m_fHigh1;
            m_pOut2 = &m_fHigh2;
            break;
        case fm_bandPass:
            m_pOut1 = &m_fBand1;
            m_pOut2 = &m_fBand2;
            break;
        default:
            break;
        }
        // An unknown value keeps the previous taps but is still stored, and the gain then uses the
        // non-low-pass formula.
        m_iMode = event.iValue;
        return true;
    case et_reset:
        ClearState();
        return true;
    default:
        return false;
    }
}

void CModule_DLFilter::ActivityChanged(int iReason)
{
    if (iReason == ar_marked || iReason == ar_chainEnabled)
        ClearState();
}

CModule* CreateModule_DLFilter()
{
    return new (std::nothrow) CModule_DLFilter;
}
