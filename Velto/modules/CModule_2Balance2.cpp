/*
 * Pans a pair of signals by a third, position signal, either block by block through Process or
 * sample by sample through Tick, both reading and writing through the port pointers bound in Init.
 * Process moves each input pointer past the block, and Tick moves all five pointers by one.
 */
#include "Velto/modules/CModule_2Balance2.h"

#include <new>

#include "Velto/dsp/PowerAndBalance.h"
#include "kab/module/SampleLoops.h"

CModule_2Balance2::CModule_2Balance2()
    : m_pIn0(nullptr), m_pIn1(nullptr), m_pIn2(nullptr), m_pOut0(nullptr), m_pOut1(nullptr)
{
    m_bStablePreparation = true;
    m_cInputs = 3;
    m_cOutputs = 2;
}

bool CModule_2Balance2::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_InputPorts.BindInput(2, &m_pIn2);
    m_OutputPorts.BindOutput(0, &m_pOut0);
    m_OutputPorts.BindOutput(1, &m_pOut1);
    return true;
}

bool CModule_2Balance2::Prepare()
{
    // Both outputs stay dynamic, since even a static position scales audio that changes per
    // sample.
    m_OutputPorts.SetDynamic(0);
    m_OutputPorts.SetDynamic(1);
    return true;
}

void CModule_2Balance2::Process(int cCount)
{
    const float* pLeft = m_pIn0;
    const float* pRight = m_pIn1;
    const float* pPosition = m_pIn2;
    if (m_InputPorts.IsStatic(2))
    {
        // A static position is read once for the block.
        const float fLeft = BalanceLeftGain(*pPosition);
        const float fRight = BalanceRightGain(*pPosition);
        // The lambdas hold copies of the local pointers and gains, so moving the members
        // afterwards does not change what they read.
        WriteSamples(m_pOut0, cCount, [=](int i) { return pLeft[i] * fLeft; });
        WriteSamples(m_pOut1, cCount, [=](int i) { return pRight[i] * fRight; });
    }
    else
    {
        WriteSamples(m_pOut0, cCount, [=](int i) { return pLeft[i] * BalanceLeftGain(pPosition[i]); });
        WriteSamples(m_pOut1, cCount, [=](int i) { return pRight[i] * BalanceRightGain(pPosition[i]); });
    }
    m_pIn0 += cCount;
    m_pIn1 += cCount;
    m_pIn2 += cCount;
}

void CModule_2Balance2::Tick()
{
    // One position sample serves both channels' gains.
    const float p = *m_pIn2++;
    *m_pOut0++ = *m_pIn0++ * BalanceLeftGain(p);
    *m_pOut1++ = *m_pIn1++ * BalanceRightGain(p);
}

CModule* CreateModule_2Balance2()
{
    return new (std::nothrow) CModule_2Balance2;
}
