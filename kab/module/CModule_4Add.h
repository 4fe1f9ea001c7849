#pragma once

#include <cstddef>
#include <utility>

#include "kab/module/CModule.h"

// Sums four inputs; the inputs that are constant in a sub-block are summed once
// and only the others sample by sample.
class CModule_4Add : public CModule
{
public:
    CModule_4Add();
    ~CModule_4Add() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;

private:
    typedef void (CModule_4Add::*BlockKernel)(int cCount);

    static constexpr int kcInputs = 4;
    static constexpr int kmAllStatic = (1 << kcInputs) - 1;

    // Bit i of kmStatic set: input i is summed once for the sub-block.
    template <size_t kmStatic>
    void AddPattern(int cCount);
    template <size_t... kmStatic>
    static BlockKernel PatternKernel(int mStatic, std::index_sequence<kmStatic...>);

    void SkipOutput(int cCount);
    void FillSum(int cCount);

    float* m_pIn0;
    float* m_pIn1;
    float* m_pIn2;
    float* m_pIn3;
    float* m_pOut;
    BlockKernel m_pfnBlock;
};

CModule* CreateModule_4Add();
