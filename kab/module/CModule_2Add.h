#pragma once

#include "kab/module/CModule.h"

// Adds its two inputs, or input 0 and a constant while input 1 is unconnected.
class CModule_2Add : public CModule
{
public:
    CModule_2Add();
    ~CModule_2Add() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;
    bool TicksByBlock() const override;
    void TickBlock(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

private:
    typedef void (CModule_2Add::*BlockKernel)(int cCount);
    typedef void (CModule_2Add::*SampleKernel)();

    void SkipOutput(int cCount);
    void FillConstantSum(int cCount);
    void FillInputSum(int cCount);
    void AddConstant(int cCount);
    void CopyInput0(int cCount);
    void CopyInput1(int cCount);
    void AddInputs(int cCount);
    void TickZero();
    void TickAddConstant();
    void TickAddInputs();

    float* m_pIn0;
    float* m_pIn1;
    float m_fConstant;
    float* m_pOut;
    BlockKernel m_pfnBlock;
    SampleKernel m_pfnSample;
};

CModule* CreateModule_2Add();
