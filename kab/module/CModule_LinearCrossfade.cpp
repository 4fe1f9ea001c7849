/*
 * Crossfades inputs 0 and 1 under a position on input 2, shifted by a bias taken from et_setValue
 * events, and writes the result to output 0. Prepare flags the output zero only when both sides
 * are silent. Process then takes one of three paths for each sub-block: skip, a single blend
 * factor from a static position, or a factor computed per sample. Whichever path runs, Process
 * then advances all three input cursors by the sub-block length.
 */
#include "kab/module/CModule_LinearCrossfade.h"

#include <new>

#include "kab/flow/CEvent.h"
#include "kab/module/SampleLoops.h"

CModule_LinearCrossfade::CModule_LinearCrossfade()
    : m_pA(nullptr), m_pB(nullptr), m_pPosition(nullptr), m_pOut(nullptr), m_fBias(0.5f)
{
    m_bStablePreparation = true;
    m_cInputs = 3;
    m_cOutputs = 1;
}

CModule_LinearCrossfade::~CModule_LinearCrossfade() = default;

bool CModule_LinearCrossfade::Init()
{
    m_InputPorts.BindInput(0, &m_pA);
    m_InputPorts.BindInput(1, &m_pB);
    m_InputPorts.BindInput(2, &m_pPosition);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

// The output is never flagged static: a constant blend of two constants is
// still computed per sample.
bool CModule_LinearCrossfade::Prepare()
{
    const CInputManager& in = m_InputPorts;
    // The zero flag needs both sides silent, since with only a silent the output is still p × b.
    SetOutputFlags(m_OutputPorts, 0, in.IsZero(0) && in.IsZero(1), false,
                   in.IsDynamic(0) || in.IsDynamic(1) || in.IsDynamic(2));
    return true;
}

void CModule_LinearCrossfade::Process(int cCount)
{
    if (m_OutputPorts.IsZero(0))
    {
        m_OutputPorts.Skip(0, cCount);
    }
    else if (m_InputPorts.IsStatic(2))
    {
        // A static position means one blend factor serves the whole sub-block.
        BlendFixed(cCount);
    }
    else
    {
        const float* pA = m_pA;
        const float* pB = m_pB;
        const float* pPosition = m_pPosition;
        const float fBias = m_fBias;
        WriteSamples(m_pOut, cCount, [=](int i) {
            // With bias 0.5 and position -0.2, p = 0.3 and the output is 0.7a + 0.3b; sums below 0
            // or above 1 clamp to the ends.
            const float p = Clamp01(pPosition[i] + fBias);
            return (1.0f - p) * pA[i] + p * pB[i];
        });
    }
    m_pA += cCount;
    m_pB += cCount;
    m_pPosition += cCount;
}

bool CModule_LinearCrossfade::HandleEvent(const CEvent& event)
{
    if (event.etType != et_setValue)
        return false;
    // The bias is kept unclamped; only the sum with the position is clamped where it is used.
    m_fBias = event.fValue;
    return true;
}

// One blend factor for the sub-block: a silent side leaves a single product
// per sample, and an end position a copy of that side.
void CModule_LinearCrossfade::BlendFixed(int cCount)
{
    // Only the first position sample is read, which holds for the sub-block because the port is
    // static.
    const float p = Clamp01(*m_pPosition + m_fBias);
    const float q = 1.0f - p;
    const float* pA = m_pA;
    const float* pB = m_pB;
    if (m_InputPorts.IsZero(1))
        WriteSamples(m_pOut, cCount, [=](int i) { return q * pA[i]; });
    else if (m_InputPorts.IsZero(0))
        WriteSamples(m_pOut, cCount, [=](int i) { return p * pB[i]; });
    else if (IsNearZero(p))
        CopySamples(m_pOut, pA, cCount);
    else if (IsNearOne(p))
        CopySamples(m_pOut, pB, cCount);
    else
        WriteSamples(m_pOut, cCount, [=](int i) { return q * pA[i] + p * pB[i]; });
}

CModule* CreateModule_LinearCrossfade()
{
    return new (std::nothrow) CModule_LinearCrossfade;
}
