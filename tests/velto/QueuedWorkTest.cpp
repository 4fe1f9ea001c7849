// Program changes and parameter changes made while the host runs no blocks
// (suspended, transport off) queue engine work for the first block after.
#include "ProductRig.h"

#include "Velto/data/FactoryBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
const float kfRate = 48000.0f;

// The bank loaded and its first program applied, and all of that taken by
// the engine.
std::unique_ptr<CProductRig> Running()
{
    auto rig = std::make_unique<CProductRig>(kfRate);
    rig->LoadBankText(g_szFactoryBank, g_cchFactoryBank, nullptr);
    rig->RunSilence(256);
    return rig;
}

// A program change as the core makes it: the program applied, then the
// process told.
void ChangeProgram(CProductRig& rig, int iProgram)
{
    rig.m_Programs.SelectProgram(iProgram);
    rig.m_Programs.ApplyCurrentProgram(true);
    rig.m_Process.ProgramChanged(nullptr);
}

Rendering Render(CProductRig& rig)
{
    std::srand(7);
    return rig.Run(static_cast<int>(kfRate), [](int iChannel, int i) {
        return 0.3f * std::sin(0.02f * static_cast<float>(i) + static_cast<float>(iChannel));
    });
}
}

// Later work voids what it replaces: the queue stops growing once every
// program has been through it, however many changes follow, so the first
// block does about one change's work and memory stays flat.
TEST(QueuedWork, ChangesWhileNoAudioRunsStopGrowing)
{
    auto rig = Running();
    int cMost = 0;
    for (int i = 0; i < 48; ++i)
    {
        ChangeProgram(*rig, i % 24);
        cMost = std::max(cMost, rig->m_Stream.GetQueuedEventCount());
    }
    ASSERT_GT(cMost, 0);
    for (int i = 0; i < 1000; ++i)
    {
        ChangeProgram(*rig, (7 * i) % 24);
        rig->Set(LineParameterIndex(i % kcLines, lp_time), 100.0f + static_cast<float>(i));
        rig->Set(pi_diatonicKey, static_cast<float>(i % 12));
        ASSERT_LE(rig->m_Stream.GetQueuedEventCount(), cMost) << "change " << i;
    }
}

// The first block after many queued changes sounds as after the last of
// them alone, sample for sample.
TEST(QueuedWork, ManyQueuedChangesSoundAsTheLastAlone)
{
    for (int iLast : {3, 12})
    {
        auto many = Running();
        auto last = Running();
        for (int i = 0; i < 60; ++i)
            ChangeProgram(*many, (5 * i + 1) % 24);
        many->Set(LineParameterIndex(0, lp_time), 333.0f);
        ChangeProgram(*many, iLast);
        ChangeProgram(*last, iLast);
        const Rendering manyOut = Render(*many);
        const Rendering lastOut = Render(*last);
        ASSERT_GT(Rms(lastOut.vLeft), 0.01f);
        for (size_t i = 0; i < lastOut.vLeft.size(); ++i)
        {
            ASSERT_EQ(manyOut.vLeft[i], lastOut.vLeft[i]) << "program " << iLast << " sample " << i;
            ASSERT_EQ(manyOut.vRight[i], lastOut.vRight[i]) << "program " << iLast << " sample " << i;
        }
    }
}
