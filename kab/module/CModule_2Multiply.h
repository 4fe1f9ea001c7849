#pragma once

#include "kab/module/CModule.h"

// Multiplies its two inputs, or input 0 by a constant while input 1 is
// unconnected.
class CModule_2Multiply : public CModule
{
public:
    CModule_2Multiply();
    ~CModule_2Multiply() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;
    bool TicksByBlock() const override;
    void TickBlock(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

private:
    typedef void (CModule_2Multiply::*BlockKernel)(int cCount);
    typedef void (CModule_2Multiply::*SampleKernel)();

    void SkipOutput(int cCount);
    void FillScaledByConstant(int cCount);
    void FillProduct(int cCount);
    void CopyInput0(int cCount);
    void ScaleByConstant(int cCount);
    void ScaleInput1ByInput0(int cCount);
    void ScaleInput0ByInput1(int cCount);
    void MultiplyInputs(int cCount);
    void Scale(const float* pSignal, float fFactor, int cCount);
    void TickZero();
    void TickScaleByConstant();
    void TickMultiplyInputs();

    BlockKernel m_pfnBlock;
    SampleKernel m_pfnSample;
    float* m_pIn0;
    float* m_pIn1;
    float m_fConstant;
    float* m_pOut;
};

CModule* CreateModule_2Multiply();
