#pragma once

#include "kab/module/TwoInputArithmetic.h"

// Product of two operands. A factor within 1e-6 of 1 leaves the signal as it
// is, and a silent factor silences the output.
struct MultiplyOperation
{
    static constexpr bool kbTicksByBlock = true;
    static ArithmeticPlan Plan(const CInputManager& in, float fConstant, COutputManager& out);
    static float Apply(float a, float b) { return a * b; }
    static float Tick(float a, float b) { return a * b + kfDenormalGuard; }
    // Each lane of the sample loop is Apply.
    static void Combine(float* pOut, const float* pA, const float* pB, int cCount);
};

extern template class CTwoInputArithmetic<MultiplyOperation>;

// Multiplies its two inputs, or input 0 by a constant while input 1 is
// unconnected.
class CModule_2Multiply : public CTwoInputArithmetic<MultiplyOperation>
{
};

CModule* CreateModule_2Multiply();
