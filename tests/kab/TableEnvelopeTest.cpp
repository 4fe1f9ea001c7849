#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "EnvelopeRig.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_Table.h"

namespace
{
using Points = std::vector<CEvent>;

// Points inserted one after the other from slot 0.
Points Table(const std::vector<CEvent>& vPoints)
{
    Points v;
    for (size_t i = 0; i < vPoints.size(); ++i)
    {
        CEvent event = vPoints[i];
        event.fValue = static_cast<float>(i);
        v.push_back(event);
    }
    return v;
}

CEvent Point(int iType, float fDuration, float fValue = 0.0f, float fCurve = 0.5f)
{
    return PointAt(0, et_insertTablePoint, 0, iType, fDuration, fValue, fCurve);
}

CEvent End()
{
    return Point(CModule_Table::pt_end, 0.0f);
}

class TableTest : public ::testing::Test
{
protected:
    void Build(float fRate)
    {
        m_pRig.reset(new ModuleRig(fRate));
        m_pTable = m_pRig->BuildSource<CModule_Table>(mt_table);
        ASSERT_NE(m_pTable, nullptr);
    }
    std::vector<float> Play(Points vEvents, long cTotal, int cPass)
    {
        return ::Play(*m_pRig, vEvents, cTotal, cPass);
    }
    static Points Then(Points v, const std::vector<CEvent>& vMore)
    {
        v.insert(v.end(), vMore.begin(), vMore.end());
        return v;
    }

    std::unique_ptr<ModuleRig> m_pRig;
    CModule_Table* m_pTable = nullptr;
};
}  // namespace

// Step to 1 for 10 ms, linear to 0 over 20 ms, end: every segment lasts its
// time in whole samples, the line falls by the same step each sample, and the
// envelope is the same however the host cuts its blocks. With voice control
// the end is reported at the next sub-block.
TEST_F(TableTest, SegmentsLastTheirTimesAcrossBlockCuts)
{
    for (const float fRate : {1000.0f, 44100.0f, 96000.0f})
    {
        SCOPED_TRACE(fRate);
        const long cStep = std::lround(fRate * 0.010f);
        const long cLine = std::lround(fRate * 0.020f);
        const long cTotal = cStep + cLine + 100;
        const Points vEvents =
            Then(Table({Point(CModule_Table::pt_step, 10.0f, 1.0f),
                        Point(CModule_Table::pt_linear, 20.0f, 0.0f), End()}),
                 {At(0, et_setVoiceControl, 0.0f, 1), At(0, et_setGate, 0.0f, 1)});
        std::vector<float> vWhole;
        for (const int cPass : {256, 1, 37, 100})
        {
            SCOPED_TRACE(cPass);
            Build(fRate);
            std::vector<float> v = Play(vEvents, cTotal, cPass);
            if (vWhole.empty())
            {
                vWhole = v;
                for (long i = 0; i < cStep; ++i)
                    ASSERT_EQ(v[i], 1.0f) << i;
                const double dStep = 1.0 / cLine;
                for (long i = 0; i < cLine; ++i)
                    ASSERT_NEAR(v[cStep + i], 1.0 - i * dStep, 5e-5) << i;
                for (long i = cStep + cLine; i < cTotal; ++i)
                    ASSERT_EQ(v[i], 0.0f) << i;
            }
            else
            {
                EXPECT_EQ(v, vWhole);
            }
            EXPECT_EQ(m_pTable->GetState(), CModule_Table::ts_off);
            m_pRig->Run(1);
            EXPECT_TRUE(m_pTable->IsFinished());
        }
    }
}

// Loop from point 1 to point 2 while the gate is held; the gate off continues
// at point 3.
TEST_F(TableTest, LoopsWhileTheGateIsHeldAndReleasesAfterTheLoop)
{
    Build(1000.0f);
    const Points vEvents = Then(
        Table({Point(CModule_Table::pt_step, 5.0f, 0.1f), Point(CModule_Table::pt_step, 5.0f, 0.2f),
               Point(CModule_Table::pt_step, 5.0f, 0.3f), Point(CModule_Table::pt_step, 5.0f, 0.4f),
               End()}),
        {At(0, et_setTableLoop, 1.0f, 0), At(0, et_setTableLoop, 2.0f, 1),
         At(0, et_setGate, 0.0f, 1), At(42, et_setGate, 0.0f, 0)});
    std::vector<float> v = Play(vEvents, 60, 7);
    const float prgfLoop[] = {0.2f, 0.3f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v[i], 0.1f) << i;
    for (int i = 5; i < 42; ++i)
        ASSERT_EQ(v[i], prgfLoop[(i - 5) / 5 % 2]) << i;
    for (int i = 42; i < 47; ++i)
        EXPECT_EQ(v[i], 0.4f) << i;
    for (int i = 47; i < 60; ++i)
        EXPECT_EQ(v[i], 0.0f) << i;
}

// A curve of 0.5 is a straight line, evaluated every 16 samples and joined in
// equal steps; the curve's far ends still give finite values.
TEST_F(TableTest, CurvedSegmentsFollowTheirShape)
{
    struct Case
    {
        float fCurve;
        float fAtHalf;  // the value at 32 ms, a chunk boundary; below 0: not checked
    };
    const float kfNaN = std::numeric_limits<float>::quiet_NaN();
    const Case prgCases[] = {{0.5f, 0.5f},
                             {0.8f, std::pow(0.5f, std::log(0.8f) / std::log(0.2f))},
                             {0.0f, -1.0f},
                             {1.0f, -1.0f},
                             {kfNaN, 0.5f}};
    for (const Case& c : prgCases)
    {
        SCOPED_TRACE(c.fCurve);
        Build(1000.0f);
        std::vector<float> v = Play(
            Then(Table({Point(CModule_Table::pt_curved, 64.0f, 1.0f, c.fCurve), End()}),
                 {At(0, et_setGate, 0.0f, 1)}),
            80, 29);
        for (int i = 0; i < 80; ++i)
            ASSERT_TRUE(std::isfinite(v[i])) << i;
        EXPECT_EQ(v[0], 0.0f);
        if (c.fCurve == 0.5f)
        {
            for (int i = 0; i < 64; ++i)
                ASSERT_NEAR(v[i], i / 64.0f, 1e-6f) << i;
        }
        if (c.fAtHalf >= 0.0f)
        {
            EXPECT_NEAR(v[32], c.fAtHalf, 1e-5f);
        }
        EXPECT_EQ(v[64], 0.0f);
    }
}

// With tempo sync, 1000 units are one beat: half a second at 120 bpm.
TEST_F(TableTest, TempoSyncCountsBeats)
{
    Build(1000.0f);
    m_pRig->Stream().SetTempo(120.0f);
    std::vector<float> v = Play(
        Then(Table({Point(CModule_Table::pt_step, 1000.0f, 0.5f), End()}),
             {At(0, et_setTableTempoSync, 0.0f, 1), At(0, et_setGate, 0.0f, 1)}),
        600, 256);
    EXPECT_EQ(v[499], 0.5f);
    EXPECT_EQ(v[500], 0.0f);
}

// Deleting the point being played moves the index back by one and the time back
// by its duration, neither below 0.
TEST_F(TableTest, DeletingThePlayedPointStepsBack)
{
    Build(1000.0f);
    const Points vTable = Table({Point(CModule_Table::pt_step, 10.0f, 0.1f),
                                 Point(CModule_Table::pt_step, 10.0f, 0.2f),
                                 Point(CModule_Table::pt_step, 10.0f, 0.3f), End()});
    Play(Then(vTable, {At(0, et_setGate, 0.0f, 1)}), 15, 15);
    ASSERT_EQ(m_pTable->GetIndex(), 1);
    m_pRig->Rig().Post({PointAt(0, et_deleteTablePoint, 1, 0, 0.0f)});
    m_pRig->Run(1);
    EXPECT_EQ(m_pTable->GetIndex(), 0);
    EXPECT_NEAR(m_pTable->GetTime(), 6.0, 1e-9);

    m_pRig->Rig().Post({PointAt(0, et_deleteTablePoint, 0, 0, 0.0f)});
    m_pRig->Run(1);
    EXPECT_EQ(m_pTable->GetIndex(), 0);
    EXPECT_NEAR(m_pTable->GetTime(), 1.0, 1e-9);
}

// Indices outside the table are refused; a release point past the last slot,
// a full table played to its end and segments without samples all end or pass
// within the table and the sub-block.
TEST_F(TableTest, PointIndicesStayInsideTheTable)
{
    Build(1000.0f);
    for (const float fIndex : {-1.0f, 128.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()})
        for (const int etType : {et_deleteTablePoint, et_insertTablePoint, et_modifyTablePoint,
                                 et_setTableLoop})
        {
            CEvent event = PointAt(0, etType, 0, CModule_Table::pt_step, 1.0f, 1.0f);
            event.fValue = fIndex;
            EXPECT_FALSE(m_pTable->HandleEvent(event)) << fIndex << " " << etType;
        }

    // Loop end at the last slot: the gate off goes to the end behind it.
    std::vector<float> v =
        Play(Then(Table({Point(CModule_Table::pt_step, 5.0f, 0.5f)}),
                  {At(0, et_setTableLoop, 127.0f, 1), At(0, et_setGate, 0.0f, 1),
                   At(3, et_setGate, 0.0f, 0)}),
             8, 8);
    EXPECT_EQ(v[2], 0.5f);
    EXPECT_EQ(v[3], 0.0f);
    EXPECT_EQ(m_pTable->GetState(), CModule_Table::ts_off);

    // 128 points of one sample each, released after the loop: playback runs
    // past the last slot into the end behind it.
    Build(1000.0f);
    Points vFull;
    for (int i = 0; i < CModule_Table::kcPoints; ++i)
        vFull.push_back(PointAt(0, et_insertTablePoint, i, CModule_Table::pt_step, 1.0f,
                                static_cast<float>(i + 1)));
    vFull.push_back(At(0, et_setTableLoop, 5.0f, 1));
    vFull.push_back(At(0, et_setGate, 0.0f, 1));
    vFull.push_back(At(3, et_setGate, 0.0f, 0));
    v = Play(vFull, 140, 50);
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_EQ(v[3], 7.0f);
    EXPECT_EQ(v[124], 128.0f);
    EXPECT_EQ(v[125], 0.0f);

    // Zero-length line and curve are passed over; a loop of them holds the
    // value instead of spinning.
    Build(1000.0f);
    v = Play(Then(Table({Point(CModule_Table::pt_step, 3.0f, 1.0f),
                         Point(CModule_Table::pt_linear, 0.0f, 0.5f),
                         Point(CModule_Table::pt_curved, 0.0f, 0.7f),
                         Point(CModule_Table::pt_step, 3.0f, 0.25f),
                         Point(CModule_Table::pt_linear, 0.0f, 0.5f), End()}),
                  {At(0, et_setTableLoop, 4.0f, 0), At(0, et_setTableLoop, 4.0f, 1),
                   At(0, et_setGate, 0.0f, 1)}),
         64, 64);
    const std::vector<float> vExpected = {1.0f, 1.0f, 1.0f, 0.25f, 0.25f, 0.25f, 0.25f};
    EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 7), vExpected);
    EXPECT_EQ(v[63], 0.25f);
}

// Deactivation ends the envelope at the start value, which the next gate's
// first line starts from.
TEST_F(TableTest, DeactivationHoldsTheStartValue)
{
    Build(1000.0f);
    Play(Then(Table({Point(CModule_Table::pt_linear, 4.0f, 1.0f), End()}),
              {At(0, et_setValue, 0.6f), At(0, et_setVoiceControl, 0.0f, 1),
               At(0, et_setGate, 0.0f, 1)}),
         2, 2);
    m_pTable->ActivityChanged(ar_chainDisabled);
    EXPECT_TRUE(m_pTable->IsFinished());
    EXPECT_EQ(m_pTable->GetState(), CModule_Table::ts_off);
    m_pRig->Send(et_setGate, 0.0f, 1);
    const std::vector<float>& v = m_pRig->Run(4);
    EXPECT_FALSE(m_pTable->IsFinished());
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[1], 0.7f);
}
