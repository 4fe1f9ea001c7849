#pragma once

#include "kab/module/TwoInputArithmetic.h"

// Quotient of two operands; a divisor within 1e-6 of 0 gives 0, one that is
// not a number gives not-a-number.
struct DivideOperation
{
    static constexpr bool kbTicksByBlock = false;
    static ArithmeticPlan Plan(const CInputManager& in, float fConstant, COutputManager& out);
    static float Apply(float a, float b) { return IsNearZero(b) ? 0.0f : a / b; }
    // The guarded 0 stays exact, a quotient gets the denormal guard.
    static float Tick(float a, float b) { return IsNearZero(b) ? 0.0f : a / b + kfDenormalGuard; }
    static void Combine(float* pOut, const float* pA, const float* pB, int cCount)
    {
        WriteSamples(pOut, cCount, [=](int i) { return Apply(pA[i], pB[i]); });
    }
};

extern template class CTwoInputArithmetic<DivideOperation>;

// Divides input 0 by input 1; an unconnected side is replaced by a constant,
// and a divisor within 1e-6 of 0 gives 0.
class CModule_2Divide : public CTwoInputArithmetic<DivideOperation>
{
};

CModule* CreateModule_2Divide();
