/*
 * Sets the output flags of the two-input subtracter and chooses its kernel; the shared template
 * for subtraction is instantiated here.
 */
#include "kab/module/CModule_2Subtract.h"

#include <new>

template class CTwoInputArithmetic<SubtractOperation>;

ArithmeticPlan SubtractOperation::Plan(const CInputManager& in, float fConstant,
                                       COutputManager& out)
{
    // Computed once, for both unconnected cases.
    const bool bConstantSilent = IsNearZero(fConstant);
    if (!in.IsConnected(0))
    {
        // The constant minus input 1 is silent only when both are.
        SetOutputFlags(out, 0, in.IsZero(1) && bConstantSilent, in.IsStatic(1), in.IsDynamic(1));
        return {af_constantInput, ak_combine};
    }
    if (!in.IsConnected(1))
    {
        SetOutputFlags(out, 0, in.IsZero(0) && bConstantSilent, in.IsStatic(0), in.IsDynamic(0));
        // Subtracting a constant of about 0 leaves input 0 as it is, so the output is copied.
        return {af_inputConstant, bConstantSilent ? ak_copyInput0 : ak_combine};
    }
    SetOutputFlags(out, 0, in.IsZero(0) && in.IsZero(1), in.IsStatic(0) && in.IsStatic(1),
                   in.IsDynamic(0) || in.IsDynamic(1));
    return {af_inputs, ak_combine};
}

CModule* CreateModule_2Subtract()
{
    return new (std::nothrow) CModule_2Subtract;
}
