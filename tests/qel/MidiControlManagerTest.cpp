/*
 * Checks CMidiControlManager, which maps each parameter index to at most one controller number
 * and, once given a parameter manager, sends a controller's value to every parameter mapped to it
 * at the given sample offset. The tests cover assigning, reassigning and removing mappings,
 * dispatch to several parameters, dispatch with no parameter manager, and learning a controller
 * while the caller holds the map's lock.
 */
#include "TestProduct.h"

#include "qel/state/CMidiControlManager.h"

#include <gtest/gtest.h>

TEST(MidiControlManager, AParameterFollowsOneController)
{
    CMidiControlManager map;
    EXPECT_EQ(map.GetController(3), -1);
    EXPECT_TRUE(map.Assign(7, 3));
    // Assigning the same controller to the same parameter again changes nothing, so it reports
    // false.
    EXPECT_FALSE(map.Assign(7, 3));
    EXPECT_EQ(map.GetController(3), 7);

    EXPECT_TRUE(map.Assign(9, 3));
    EXPECT_EQ(map.GetController(3), 9);

    EXPECT_TRUE(map.RemoveParameter(3));
    EXPECT_FALSE(map.RemoveParameter(3));
    EXPECT_EQ(map.GetController(3), -1);

    map.Assign(1, 0);
    map.Assign(2, 1);
    map.Clear();
    EXPECT_EQ(map.GetController(0), -1);
    EXPECT_EQ(map.GetController(1), -1);
}

TEST(MidiControlManager, AControllerMovesEveryParameterMappedToIt)
{
    CTestHost host;
    CMidiControlManager map;
    map.SetParameterManager(&host.m_Parameters);
    map.Assign(7, tp_gain);
    map.Assign(7, tp_mix);
    map.Assign(9, tp_time);
    map.Assign(9, tp_gain); // takes Gain away from 7

    // Gain was taken over by controller 9, so controller 7 now reaches only tp_mix, and the change
    // carries the dispatch offset 32.
    map.Dispatch(32, 7, 0.5f);
    ASSERT_EQ(host.m_vChanges.size(), 1u);
    EXPECT_EQ(host.m_vChanges[0].iIndex, tp_mix);
    EXPECT_EQ(host.m_vChanges[0].iSampleOffset, 32);

    host.m_vChanges.clear();
    map.Dispatch(64, 9, 1.0f);
    ASSERT_EQ(host.m_vChanges.size(), 2u);
    EXPECT_EQ(host.m_vChanges[0].iIndex, tp_time);
    EXPECT_EQ(host.m_vChanges[1].iIndex, tp_gain);
    EXPECT_EQ(host.m_vChanges[1].iSampleOffset, 64);
    EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_gain), 1.0f);

    host.m_vChanges.clear();
    // No parameter is mapped to controller 11, so nothing is announced.
    map.Dispatch(0, 11, 1.0f);
    EXPECT_TRUE(host.m_vChanges.empty());
}

TEST(MidiControlManager, NothingMovesWithoutAParameterManager)
{
    CTestHost host;
    CMidiControlManager map;
    map.Assign(7, tp_gain);
    // With no parameter manager the dispatch is dropped, and it is not replayed once one is set:
    // only the second dispatch gives a change.
    map.Dispatch(0, 7, 0.5f);
    EXPECT_TRUE(host.m_vChanges.empty());
    map.SetParameterManager(&host.m_Parameters);
    map.Dispatch(0, 7, 0.5f);
    EXPECT_EQ(host.m_vChanges.size(), 1u);
}

TEST(MidiControlManager, LearnWhileHeldLockedByTheCaller)
{
    CTestHost host;
    CMidiControlManager map;
    map.SetParameterManager(&host.m_Parameters);
    map.Lock();
    // Learn first, then the map: the learned controller moves its new parameter at once.
    EXPECT_TRUE(map.Assign(20, tp_mix));
    map.Dispatch(8, 20, 0.25f);
    map.Unlock();
    EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_mix), 0.25f);
}
