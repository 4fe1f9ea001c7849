/*
 * Compares input 0 with input 1, or with a constant while input 1 is unconnected, and writes 1.0
 * or 0.0 for each sample. Prepare folds the output's static flag, the operator and input 1's
 * connection into one of 24 template kernels and stores it. Process calls that kernel and then
 * advances both input cursors. An operator event is only stored, so a new relation takes effect at
 * the next Prepare. A new constant is read when the kernel next runs.
 */
#include "kab/module/CModule_Compare.h"

#include <cmath>
#include <new>

#include "kab/flow/CEvent.h"
#include "kab/module/SampleLoops.h"

// Static output or not, times the relations, times input 1 connected or not.
static constexpr int kcKernels = 2 * CModule_Compare::cr_count * 2;

// 1.0 when the relation holds. Not-a-number on either side fails every
// relation, so "not equal" is true for it.
template <int kiRelation>
static float Relate(float a, float b)
{
    bool bHolds;
    switch (kiRelation)
    {
    case CModule_Compare::cr_notEqual:
        bHolds = !(std::fabs(a - b) <= kfNearZero);
        break;
    case CModule_Compare::cr_less:
        bHolds = a < b;
        break;
    case CModule_Compare::cr_greater:
        bHolds = a > b;
        break;
    case CModule_Compare::cr_lessOrEqual:
        bHolds = a <= b;
        break;
    case CModule_Compare::cr_greaterOrEqual:
        bHolds = a >= b;
        break;
    default:
        bHolds = std::fabs(a - b) <= kfNearZero;
        break;
    }
    return bHolds ? 1.0f : 0.0f;
}

CModule_Compare::CModule_Compare()
    : m_pIn0(nullptr),
      m_pIn1(nullptr),
      m_fConstant(0.0f),
      m_pOut(nullptr),
      m_pfnBlock(nullptr),
      m_iOperator(cr_equal)
{
    m_bStablePreparation = true;
    m_cInputs = 2;
    m_cOutputs = 1;
}

CModule_Compare::~CModule_Compare() = default;

bool CModule_Compare::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

// The output is never flagged zero, also when every sample is 0.0.
bool CModule_Compare::Prepare()
{
    const CInputManager& in = m_InputPorts;
    const bool bStatic = in.IsStatic(0) && in.IsStatic(1);
    SetOutputFlags(m_OutputPorts, 0, false, bStatic, in.IsDynamic(0) || in.IsDynamic(1));
    // Out-of-range operators fall back to equality, which also keeps iKernel inside the 24-entry
    // table.
    const int iRelation = m_iOperator >= 0 && m_iOperator < cr_count ? m_iOperator : cr_equal;
    const int iKernel = ((bStatic ? 1 : 0) * cr_count + iRelation) * 2 + (in.IsConnected(1) ? 1 : 0);
    m_pfnBlock = SelectKernel(iKernel, std::make_index_sequence<kcKernels>());
    return true;
}

void CModule_Compare::Process(int cCount)
{
    (this->*m_pfnBlock)(cCount);
    m_pIn0 += cCount;
    m_pIn1 += cCount;
}

bool CModule_Compare::HandleEvent(const CEvent& event)
{
    if (event.etType == et_setValue)
    {
        m_fConstant = event.fValue;
        return true;
    }
    if (event.etType == et_setComparisonOperator)
    {
        m_iOperator = event.iValue;
        return true;
    }
    return false;
}

template <size_t... kiKernel>
CModule_Compare::BlockKernel CModule_Compare::SelectKernel(int iKernel,
                                                           std::index_sequence<kiKernel...>)
{
    // The table holds one member pointer for each index from 0 to 23, built from the index
    // sequence; iKernel is not range-checked here.
    static constexpr BlockKernel kprgKernels[] = {&CModule_Compare::CompareKernel<kiKernel>...};
    return kprgKernels[iKernel];
}

template <size_t kiKernel>
void CModule_Compare::CompareKernel(int cCount)
{
    // Decodes the index Prepare formed. For static output, cr_less (2) and input 1 connected,
    // Prepare gives (1 · 6 + 2) · 2 + 1 = 17. Here 17 / 12 = 1 means static, (17 / 2) % 6 = 2
    // means less, and 17 being odd means connected.
    constexpr bool kbStatic = kiKernel / 12 == 1;
    constexpr int kiRelation = static_cast<int>((kiKernel / 2) % cr_count);
    constexpr bool kbConnected = kiKernel % 2 == 1;
    const float* pA = m_pIn0;
    const float* pB = m_pIn1;
    const float fConstant = m_fConstant;
    if (kbStatic)
    {
        // With static inputs, one comparison of the first samples fills the whole block.
        FillConstant(m_OutputPorts, 0, m_pOut, cCount,
                     Relate<kiRelation>(*pA, kbConnected ? *pB : fConstant));
        return;
    }
    if (kbConnected)
        WriteSamples(m_pOut, cCount, [=](int i) { return Relate<kiRelation>(pA[i], pB[i]); });
    else
        WriteSamples(m_pOut, cCount, [=](int i) { return Relate<kiRelation>(pA[i], fConstant); });
}

CModule* CreateModule_Compare()
{
    return new (std::nothrow) CModule_Compare;
}
