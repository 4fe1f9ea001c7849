/*
 * Sets the output flags of the two-input multiplier and chooses its kernel, and holds its sample
 * loop; the shared template for multiplication is instantiated here. A silent factor marks the
 * output silent and never dynamic.
 */
#include "kab/module/CModule_2Multiply.h"

#include <new>

template class CTwoInputArithmetic<MultiplyOperation>;

ArithmeticPlan MultiplyOperation::Plan(const CInputManager& in, float fConstant,
                                       COutputManager& out)
{
    if (!in.IsConnected(1))
    {
        // For example, a constant of 0 sets the zero flag whatever input 0 holds and clears the
        // dynamic flag.
        const bool bConstantSilent = IsNearZero(fConstant);
        SetOutputFlags(out, 0, in.IsZero(0) || bConstantSilent, in.IsStatic(0),
                       in.IsDynamic(0) && !bConstantSilent);
        // A constant within 1e-6 of 1 makes the product a copy of input 0.
        return {af_inputConstant, IsNearOne(fConstant) ? ak_copyInput0 : ak_combine};
    }
    const bool bSilent = in.IsZero(0) || in.IsZero(1);
    SetOutputFlags(out, 0, bSilent, in.IsStatic(0) && in.IsStatic(1),
                   (in.IsDynamic(0) || in.IsDynamic(1)) && !bSilent);
    // Input 0 is tested first, so two static inputs scale input 1 by input 0.
    if (in.IsStatic(0))
        return {af_inputs, ak_scaleInput1ByInput0};
    if (in.IsStatic(1))
        return {af_inputs, ak_scaleInput0ByInput1};
    return {af_inputs, ak_combine};
}

void MultiplyOperation::Combine(float* pOut, const float* pA, const float* pB, int cCount)
{
    WriteSamples(pOut, cCount, [=](int i) { return Apply(pA[i], pB[i]); });
}

CModule* CreateModule_2Multiply()
{
    return new (std::nothrow) CModule_2Multiply;
}
