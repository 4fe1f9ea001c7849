#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "kab/module/CModule.h"

// Writes 1.0 where a relation between input 0 and input 1 (or a constant while
// input 1 is unconnected) holds, else 0.0.
class CModule_Compare : public CModule
{
public:
    // The relations by operator value; any other value compares for equality.
    enum Relation
    {
        cr_equal = 0,
        cr_notEqual = 1,
        cr_less = 2,
        cr_greater = 3,
        cr_lessOrEqual = 4,
        cr_greaterOrEqual = 5,
        cr_count = 6
    };

    CModule_Compare();
    ~CModule_Compare() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

private:
    typedef void (CModule_Compare::*BlockKernel)(int cCount);

    // Kernel k: static output when k / 12 is 1, relation (k / 2) % 6, input 1
    // connected when k is odd.
    template <size_t kiKernel>
    void CompareKernel(int cCount);
    template <size_t... kiKernel>
    static BlockKernel SelectKernel(int iKernel, std::index_sequence<kiKernel...>);

    float* m_pIn0;
    float* m_pIn1;
    float m_fConstant;
    float* m_pOut;
    BlockKernel m_pfnBlock;
    int32_t m_iOperator;
};

CModule* CreateModule_Compare();
