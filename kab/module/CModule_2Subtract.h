#pragma once

#include "kab/module/CModule.h"

// Subtracts input 1 from input 0; an unconnected side is replaced by a constant.
class CModule_2Subtract : public CModule
{
public:
    CModule_2Subtract();
    ~CModule_2Subtract() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;
    bool TicksByBlock() const override;
    void TickBlock(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

private:
    typedef void (CModule_2Subtract::*BlockKernel)(int cCount);
    typedef void (CModule_2Subtract::*SampleKernel)();

    void SkipOutput(int cCount);
    void FillConstantMinusInput(int cCount);
    void FillInputMinusConstant(int cCount);
    void FillDifference(int cCount);
    void ConstantMinusInput(int cCount);
    void InputMinusConstant(int cCount);
    void CopyInput0(int cCount);
    void SubtractInputs(int cCount);
    void TickZero();
    void TickConstantMinusInput();
    void TickInputMinusConstant();
    void TickSubtractInputs();

    float* m_pIn0;
    float* m_pIn1;
    float m_fConstant;
    float* m_pOut;
    BlockKernel m_pfnBlock;
    SampleKernel m_pfnSample;
};

CModule* CreateModule_2Subtract();
