/*
 * Sums every non-silent input among 32 into output 0. Prepare rebuilds the active-input list each
 * time and picks a kernel pointer: SkipOutput when none are active, otherwise the SumActive
 * instance fixed at compile time to that count. Process is then one indirect call, and each kernel
 * reads through the stored cursor addresses and advances those cursors itself.
 */
#include "kab/module/CModule_Mixer.h"

#include <new>

#include "kab/module/SampleLoops.h"

CModule_Mixer::CModule_Mixer()
    : m_prgpInputs{}, m_pOut(nullptr), m_pfnBlock(nullptr), m_pActiveInputs{}, m_cActiveInputs(0)
{
    m_bStablePreparation = true;
    m_cInputs = kcInputs;
    m_cOutputs = 1;
}

CModule_Mixer::~CModule_Mixer() = default;

bool CModule_Mixer::Init()
{
    for (int i = 0; i < kcInputs; ++i)
        m_InputPorts.BindInput(i, &m_prgpInputs[i]);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

// The output is never flagged static, also when every active input is.
bool CModule_Mixer::Prepare()
{
    m_cActiveInputs = 0;
    for (int i = 0; i < kcInputs; ++i)
        if (!m_InputPorts.IsZero(i))
            m_pActiveInputs[m_cActiveInputs++] = &m_prgpInputs[i];
    if (m_cActiveInputs == 0)
        m_OutputPorts.SetZero(0);
    m_OutputPorts.SetDynamic(0);
    m_pfnBlock = m_cActiveInputs == 0
                     ? &CModule_Mixer::SkipOutput
                     : SelectKernel(m_cActiveInputs, std::make_index_sequence<kcInputs>());
    return true;
}

void CModule_Mixer::Process(int cCount)
{
    (this->*m_pfnBlock)(cCount);
}

template <size_t... kiKernel>
CModule_Mixer::BlockKernel CModule_Mixer::SelectKernel(int cActive,
                                                       std::index_sequence<kiKernel...>)
{
    static constexpr BlockKernel kprgKernels[] = {&CModule_Mixer::SumActive<kiKernel + 1>...};
    // cActive is 1..32 here, since zero takes SkipOutput; three active inputs take entry 2, which
    // is SumActive<3>.
    return kprgKernels[cActive - 1];
}

void CModule_Mixer::SkipOutput(int cCount)
{
    m_OutputPorts.Skip(0, cCount);
}

// Sums in list order; nothing is added against denormals.
template <size_t kcActive>
void CModule_Mixer::SumActive(int cCount)
{
    const float* prgIn[kcActive];
    for (size_t k = 0; k < kcActive; ++k)
        prgIn[k] = *m_pActiveInputs[k];
    WriteSamples(m_pOut, cCount, [&](int i) {
        float fSum = prgIn[0][i];
#pragma GCC unroll 16
        for (size_t k = 1; k < kcActive; ++k)
            fSum += prgIn[k][i];
        return fSum;
    });
    // Only the active cursors move; the cursors of silent inputs are not advanced here.
    for (size_t k = 0; k < kcActive; ++k)
        *m_pActiveInputs[k] += cCount;
}

CModule* CreateModule_Mixer()
{
    return new (std::nothrow) CModule_Mixer;
}
