#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "kab/module/CModule.h"

// Sums up to 32 inputs; the silent ones are left out once per sub-block, and
// one straight-line sum runs over exactly the others.
class CModule_Mixer : public CModule
{
public:
    static constexpr int kcInputs = 32;

    CModule_Mixer();
    ~CModule_Mixer() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;

private:
    typedef void (CModule_Mixer::*BlockKernel)(int cCount);

    void SkipOutput(int cCount);
    // The sum of the first kcActive entries of the active-input list.
    template <size_t kcActive>
    void SumActive(int cCount);
    // The sum kernel for cActive (1..32) inputs, from a table generated over
    // the index sequence 0..31.
    template <size_t... kiKernel>
    static BlockKernel SelectKernel(int cActive, std::index_sequence<kiKernel...>);

    float* m_prgpInputs[kcInputs];
    float* m_pOut;
    BlockKernel m_pfnBlock;
    // The addresses of the active inputs' cursors, not the cursors themselves:
    // inside a feedback run the engine re-points a cursor after the first
    // sample, and the sum must follow it.
    float** m_pActiveInputs[kcInputs];
    int32_t m_cActiveInputs;
};

CModule* CreateModule_Mixer();
