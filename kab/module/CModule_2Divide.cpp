#include "kab/module/CModule_2Divide.h"

#include <new>

template class CTwoInputArithmetic<DivideOperation>;

ArithmeticPlan DivideOperation::Plan(const CInputManager& in, float fConstant, COutputManager& out)
{
    if (!in.IsConnected(0))
    {
        SetOutputFlags(out, 0, in.IsZero(1), in.IsStatic(1), in.IsDynamic(1));
        return {af_constantInput, ak_combine};
    }
    if (!in.IsConnected(1))
    {
        // A constant divisor near 0 silences the output, so the quotient by
        // the constant is never guarded in vain.
        SetOutputFlags(out, 0, IsNearZero(fConstant) || in.IsZero(0), in.IsStatic(0),
                       in.IsDynamic(0));
        return {af_inputConstant, ak_combine};
    }
    SetOutputFlags(out, 0, in.IsZero(0) || in.IsZero(1), in.IsStatic(0) && in.IsStatic(1),
                   in.IsDynamic(0) || in.IsDynamic(1));
    return {af_inputs, ak_combine};
}

CModule* CreateModule_2Divide()
{
    return new (std::nothrow) CModule_2Divide;
}
