/*
 * Sums four inputs through a kernel that Prepare chooses from the inputs' flags. All-silent inputs
 * skip the output, all-static ones fill it with one sum, and any other mix picks the AddPattern
 * instance indexed by the mask of static inputs. Process runs that kernel and then advances the
 * input cursors. Tick adds one sample of each input.
 */
#include "kab/module/CModule_4Add.h"

#include <new>

#include "kab/module/SampleLoops.h"

CModule_4Add::CModule_4Add()
    : m_pIn0(nullptr),
      m_pIn1(nullptr),
      m_pIn2(nullptr),
      m_pIn3(nullptr),
      m_pOut(nullptr),
      m_pfnBlock(nullptr)
{
    // Prepare reads only input flags and always returns true, so a kept preparation stays valid.
    m_bStablePreparation = true;
    m_cInputs = kcInputs;
    m_cOutputs = 1;
}

CModule_4Add::~CModule_4Add() = default;

bool CModule_4Add::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_InputPorts.BindInput(2, &m_pIn2);
    m_InputPorts.BindInput(3, &m_pIn3);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

// A silent input counts as constant: its value is 0.
bool CModule_4Add::Prepare()
{
    bool bAllZero = true;
    bool bAnyDynamic = false;
    // Bit i is set for each static input. For example, inputs 0 and 2 static give 0b0101 = 5.
    int mStatic = 0;
    for (int i = 0; i < kcInputs; ++i)
    {
        bAllZero = bAllZero && m_InputPorts.IsZero(i);
        bAnyDynamic = bAnyDynamic || m_InputPorts.IsDynamic(i);
        if (m_InputPorts.IsStatic(i))
            mStatic |= 1 << i;
    }
    SetOutputFlags(m_OutputPorts, 0, bAllZero, mStatic == kmAllStatic, bAnyDynamic);
    // Silence is tested first, so inputs that are both silent and static still skip.
    if (bAllZero)
        m_pfnBlock = &CModule_4Add::SkipOutput;
    else if (mStatic == kmAllStatic)
        m_pfnBlock = &CModule_4Add::FillSum;
    else
        m_pfnBlock = PatternKernel(mStatic, std::make_index_sequence<kmAllStatic>());
    return true;
}

void CModule_4Add::Process(int cCount)
{
    (this->*m_pfnBlock)(cCount);
    // The kernels read through copies or the first sample only and never move these pointers, so
    // they advance here.
    m_pIn0 += cCount;
    m_pIn1 += cCount;
    m_pIn2 += cCount;
    m_pIn3 += cCount;
}

void CModule_4Add::Tick()
{
    *m_pOut++ = *m_pIn0++ + *m_pIn1++ + *m_pIn2++ + *m_pIn3++ + kfDenormalGuard;
}

template <size_t... kmStatic>
CModule_4Add::BlockKernel CModule_4Add::PatternKernel(int mStatic,
                                                      std::index_sequence<kmStatic...>)
{
    // The table is built once, with entry k being AddPattern<k> for k from 0 to 14, so the mask
    // indexes it directly.
    static constexpr BlockKernel kprgKernels[] = {&CModule_4Add::AddPattern<kmStatic>...};
    return kprgKernels[mStatic];
}

// The constant inputs are summed first, in input order, then the changing
// inputs are added to that sum sample by sample, in input order.
template <size_t kmStatic>
void CModule_4Add::AddPattern(int cCount)
{
    const float* prgIn[kcInputs] = {m_pIn0, m_pIn1, m_pIn2, m_pIn3};
    // Static inputs are constant over the sub-block, so only their first sample is read.
    float fStaticSum = 0.0f;
    for (int k = 0; k < kcInputs; ++k)
        if ((kmStatic >> k) & 1)
            fStaticSum += *prgIn[k];
    // Unrolled, the pattern's test folds away and the loop runs on vectors.
    WriteSamples(m_pOut, cCount, [&](int i) {
        float fSum = fStaticSum;
#pragma GCC unroll 4
        for (int k = 0; k < kcInputs; ++k)
            if (!((kmStatic >> k) & 1))
                fSum += prgIn[k][i];
        return fSum;
    });
}

void CModule_4Add::SkipOutput(int cCount)
{
    m_OutputPorts.Skip(0, cCount);
}

void CModule_4Add::FillSum(int cCount)
{
    // Each input is static, so its first sample stands for the whole sub-block.
    m_OutputPorts.FillStatic(0, cCount, *m_pIn0 + *m_pIn1 + *m_pIn2 + *m_pIn3);
}

CModule* CreateModule_4Add()
{
    return new (std::nothrow) CModule_4Add;
}
