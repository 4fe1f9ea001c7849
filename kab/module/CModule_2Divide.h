#pragma once

#include "kab/module/CModule.h"

// Divides input 0 by input 1; an unconnected side is replaced by a constant,
// and a divisor within 1e-6 of 0 gives 0.
class CModule_2Divide : public CModule
{
public:
    CModule_2Divide();
    ~CModule_2Divide() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;
    bool HandleEvent(const CEvent& event) override;

private:
    typedef void (CModule_2Divide::*BlockKernel)(int cCount);
    typedef void (CModule_2Divide::*SampleKernel)();

    void SkipOutput(int cCount);
    void FillConstantOverInput(int cCount);
    void FillInputOverConstant(int cCount);
    void FillQuotient(int cCount);
    void ConstantOverInput(int cCount);
    void InputOverConstant(int cCount);
    void DivideInputs(int cCount);
    void TickZero();
    void TickConstantOverInput();
    void TickInputOverConstant();
    void TickDivideInputs();

    float* m_pIn0;
    float* m_pIn1;
    float m_fConstant;
    float* m_pOut;
    BlockKernel m_pfnBlock;
    SampleKernel m_pfnSample;
};

CModule* CreateModule_2Divide();
