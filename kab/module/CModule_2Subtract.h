#pragma once

#include "kab/module/TwoInputArithmetic.h"

// Difference of two operands. Subtracting a constant of nothing is a copy.
struct SubtractOperation
{
    static constexpr bool kbTicksByBlock = true;
    static ArithmeticPlan Plan(const CInputManager& in, float fConstant, COutputManager& out);
    static float Apply(float a, float b) { return a - b; }
    static float Tick(float a, float b) { return a - b + kfDenormalGuard; }
    static void Combine(float* pOut, const float* pA, const float* pB, int cCount)
    {
        WriteSamples(pOut, cCount, [=](int i) { return pA[i] - pB[i]; });
    }
};

extern template class CTwoInputArithmetic<SubtractOperation>;

// Subtracts input 1 from input 0; an unconnected side is replaced by a constant.
class CModule_2Subtract : public CTwoInputArithmetic<SubtractOperation>
{
};

CModule* CreateModule_2Subtract();
