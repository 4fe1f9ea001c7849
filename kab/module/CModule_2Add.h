#pragma once

#include "kab/module/TwoInputArithmetic.h"

// Sum of two operands. Adding silence to a signal is a copy of the signal.
struct AddOperation
{
    static constexpr bool kbTicksByBlock = true;
    static ArithmeticPlan Plan(const CInputManager& in, float fConstant, COutputManager& out);
    static float Apply(float a, float b) { return a + b; }
    static float Tick(float a, float b) { return a + b + kfDenormalGuard; }
    static void Combine(float* pOut, const float* pA, const float* pB, int cCount)
    {
        WriteSamples(pOut, cCount, [=](int i) { return pA[i] + pB[i]; });
    }
};

extern template class CTwoInputArithmetic<AddOperation>;

// Adds its two inputs, or input 0 and a constant while input 1 is unconnected.
class CModule_2Add : public CTwoInputArithmetic<AddOperation>
{
};

CModule* CreateModule_2Add();
