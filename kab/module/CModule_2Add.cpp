/*
 * Sets the output flags of the two-input adder and chooses its kernel; the shared arithmetic
 * template for addition is instantiated here.
 */
#include "kab/module/CModule_2Add.h"

#include <new>

template class CTwoInputArithmetic<AddOperation>;

ArithmeticPlan AddOperation::Plan(const CInputManager& in, float fConstant, COutputManager& out)
{
    // The output is input 0 plus the constant, silent only when both are zero.
    if (!in.IsConnected(1))
    {
        SetOutputFlags(out, 0, in.IsZero(0) && IsNearZero(fConstant), in.IsStatic(0),
                       in.IsDynamic(0));
        return {af_inputConstant, ak_combine};
    }
    SetOutputFlags(out, 0, in.IsZero(0) && in.IsZero(1), in.IsStatic(0) && in.IsStatic(1),
                   in.IsDynamic(0) || in.IsDynamic(1));
    // Input 1 is tested first, so two silent inputs pick the copy of input 0.
    if (in.IsZero(1))
        return {af_inputs, ak_copyInput0};
    if (in.IsZero(0))
        return {af_inputs, ak_copyInput1};
    return {af_inputs, ak_combine};
}

CModule* CreateModule_2Add()
{
    return new (std::nothrow) CModule_2Add;
}
