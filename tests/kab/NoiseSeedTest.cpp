// The noise modules take their seeds from one process-wide counter, so these
// tests run in a program of their own: no other test may create a noise
// module before them. The first test must run first in its process (CTest
// starts one process per test).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "SignalSources.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_Noise.h"

TEST(NoiseSeeds, FirstInstanceTakesTheInitialSeedAndTheNextOneFollows)
{
    ModuleRig rigA(44100.0f);
    ModuleRig rigB(44100.0f);
    CModule_Noise* pFirst = rigA.BuildSource<CModule_Noise>(mt_noise);
    CModule_Noise* pSecond = rigB.BuildSource<CModule_Noise>(mt_noise);
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_EQ(pFirst->GetState(), 0x001922F4u);
    EXPECT_EQ(pSecond->GetState(), 0x001922F5u) << "the counter runs on across streams";
    EXPECT_NE(rigA.Run(16), rigB.Run(16));
}

// Each sample is the next state read as a signed number, times 2^-31.
TEST(NoiseSeeds, OutputFollowsTheGenerator)
{
    ModuleRig rig(44100.0f);
    CModule_Noise* pNoise = rig.BuildSource<CModule_Noise>(mt_noise);
    ASSERT_NE(pNoise, nullptr);
    uint32_t uState = pNoise->GetState();
    const std::vector<float> vOut = rig.RunBlocks(4, 300);
    for (float fOut : vOut)
    {
        uState = uState * 69069u + 1u;
        ASSERT_EQ(fOut, static_cast<float>(static_cast<int32_t>(uState)) / 2147483648.0f);
        ASSERT_GE(fOut, -1.0f);
        ASSERT_LE(fOut, 1.0f);
    }
    EXPECT_EQ(pNoise->GetState(), uState);
    EXPECT_FALSE(pNoise->GetOutputPort(0).bStatic);
}

TEST(NoiseSeeds, StateThatWouldBeAllOnesBecomesZero)
{
    EXPECT_EQ(0xB43AB1F6u * 69069u + 1u, 0xFFFFFFFFu);
    EXPECT_EQ(CModule_Noise::NextState(0xB43AB1F6u), 0u);
    EXPECT_EQ(CModule_Noise::NextState(0u), 1u);
    EXPECT_EQ(CModule_Noise::NextState(1u), 69070u);
}

// Instances built on several threads at once never share a seed.
TEST(NoiseSeeds, ConcurrentInstancesGetDistinctSeeds)
{
    const int kcThreads = 8;
    const int kcPerThread = 500;
    std::vector<std::vector<uint32_t>> vSeeds(kcThreads);
    std::vector<std::thread> vThreads;
    for (int t = 0; t < kcThreads; ++t)
        vThreads.emplace_back([&vSeeds, t]() {
            for (int i = 0; i < kcPerThread; ++i)
            {
                std::unique_ptr<CModule_Noise> pNoise(new CModule_Noise);
                vSeeds[t].push_back(pNoise->GetState());
            }
        });
    for (std::thread& thread : vThreads)
        thread.join();
    std::vector<uint32_t> vAll;
    for (const std::vector<uint32_t>& v : vSeeds)
        vAll.insert(vAll.end(), v.begin(), v.end());
    std::sort(vAll.begin(), vAll.end());
    for (size_t i = 1; i < vAll.size(); ++i)
        ASSERT_EQ(vAll[i], vAll[i - 1] + 1u) << "seeds are distinct and consecutive";
}
