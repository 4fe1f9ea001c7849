#pragma once

// Two variants of the two-input add for feedback-loop tests: one counts the
// stretches it computes in a row, the other refuses to tick in a row, so that
// a loop holding it ticks whole, sample by sample: the reference.

#include "TestModules.h"
#include "kab/module/CModule_2Add.h"

class CCountingAdd : public CModule_2Add
{
public:
    void TickBlock(int cCount) override
    {
        ++m_cBlocks;
        CModule_2Add::TickBlock(cCount);
    }
    int m_cBlocks = 0;
};

class CTickedAdd : public CModule_2Add
{
public:
    bool TicksByBlock() const override { return false; }
};

inline void RegisterLoopAdds(CAudioStream& stream)
{
    stream.RegisterModule(tm_countingAdd, CreateTestModule<CCountingAdd>);
    stream.RegisterModule(tm_tickedAdd, CreateTestModule<CTickedAdd>);
}

// The stretches a counting add has computed in a row; 0 for any other module.
inline int BlocksOf(const CModule* pAdd)
{
    const CCountingAdd* pCounting = dynamic_cast<const CCountingAdd*>(pAdd);
    return pCounting != nullptr ? pCounting->m_cBlocks : 0;
}
