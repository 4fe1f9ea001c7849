/*
 * Exercises CParameterManager: display curves and their inverses, clamping and announcing stored
 * values to a change listener, batches of values, display texts and reading typed texts back,
 * internal blocks of fixed size, and locking across threads. Most tests use CTestHost, whose
 * listener collects changes in m_vChanges. The randomized test runs the manager beside
 * CParameterStoreReference, a model with one record per parameter, and expects the same stored
 * values and the same announcements in the same order.
 */
#include "ParameterStoreReference.h"
#include "TestProduct.h"

#include "qel/core/IParameterChangeListener.h"
#include "qel/core/IParameterValueDescriber.h"
#include "qel/state/CParameterManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Quiet NaN, fed to setters and text readers to check that it is ignored or refused.
const float kfNaN = std::numeric_limits<float>::quiet_NaN();

// The buffer starts as "untouched", so a call that writes nothing, such as one with an
// out-of-range index or a null curve, shows up in the result.
std::string Text(CParameterManager& parameters, int iIndex)
{
    char sz[16] = "untouched";
    parameters.GetParameterText(iIndex, sz);
    return sz;
}

// Same check as Text, for the curve name, with a 32-byte buffer.
std::string CurveName(CParameterManager& parameters, int iIndex)
{
    char sz[32] = "untouched";
    parameters.GetParameterCurveName(iIndex, sz);
    return sz;
}

// One exposed parameter with the given display curve.
struct CurveCase
{
    // A display curve, its display range, a normalised value and the display value that value must
    // map to.
    ScaleType st;
    float fMin, fMax, fValue, fDisplay;
};

// Worked rows: squared over 0 to 10 maps 0.5 to 0.25 × 10 = 2.5; squareroot maps 0.25 to 0.5 × 10
// = 5; cubed over 0 to 8 maps 0.5 to 0.125 × 8 = 1; logarithm over 20 to 20000 expects 10010 at
// 0.5; the reversed squared row maps 0.5 to 100 + 0.25 × (0 − 100) = 75.
const CurveCase krgCurves[] = {
    {st_linear, 0.0f, 10.0f, 0.25f, 2.5f},
    {st_squared, 0.0f, 10.0f, 0.5f, 2.5f},
    {st_squareroot, 0.0f, 10.0f, 0.25f, 5.0f},
    {st_cubed, 0.0f, 8.0f, 0.5f, 1.0f},
    {st_cuberoot, 0.0f, 1.0f, 0.125f, 0.5f},
    {st_enum, 0.0f, 18.0f, 0.5f, 9.0f},
    {st_logarithm, 20.0f, 20000.0f, 0.5f, 10010.0f},
    {st_described, 0.0f, 4.0f, 0.5f, 2.0f},
    {st_squared, 100.0f, 0.0f, 0.5f, 75.0f},
};
}

TEST(ParameterManager, DisplayCurvesAndTheirInverse)
{
    for (const CurveCase& c : krgCurves)
    {
        SCOPED_TRACE(CParameterManager::GetCurveName(c.st));
        CParameterManager parameters;
        ASSERT_TRUE(parameters.Initialise(1, 0));
        parameters.SetParameterDisplay(0, c.st, c.fMin, c.fMax, 0, nullptr);
        parameters.SetDefaultValue(0, c.fValue);
        parameters.SetParameterValue(0, 0, c.fValue);
        EXPECT_FLOAT_EQ(parameters.GetDisplayValue(0), c.fDisplay);
        EXPECT_FLOAT_EQ(parameters.GetDefaultDisplayValue(0), c.fDisplay);

        parameters.SetParameterValue(0, 0, 0.9f);
        // Moving to 0.9 first means SetDisplayValue has to bring the value back; it is compared
        // within 1e-6 because the inverse curves round.
        parameters.SetDisplayValue(0, 0, c.fDisplay);
        EXPECT_NEAR(parameters.GetNormalisedValue(0), c.fValue, 1e-6f);
    }
}

TEST(ParameterManager, CubeRootIsExactAtAnEighth)
{
    CParameterManager parameters;
    parameters.Initialise(1, 0);
    // The 4 is the number of decimals, which gives the text "0.5000".
    parameters.SetParameterDisplay(0, st_cuberoot, 0.0f, 1.0f, 4, nullptr);
    parameters.SetDefaultValue(0, 0.125f);
    parameters.SetParameterValue(0, 0, 0.125f);
    // Compared exactly: the cube root of 0.125 must come out as 0.5 with no rounding error, and
    // its inverse must return exactly 0.125.
    EXPECT_EQ(parameters.GetDisplayValue(0), 0.5f);
    EXPECT_EQ(parameters.GetDefaultDisplayValue(0), 0.5f);
    EXPECT_EQ(Text(parameters, 0), "0.5000");
    parameters.SetParameterValue(0, 0, 1.0f);
    parameters.SetDisplayValue(0, 0, 0.5f);
    EXPECT_EQ(parameters.GetNormalisedValue(0), 0.125f);
}

TEST(ParameterManager, NullCurveHasNoValue)
{
    CParameterManager parameters;
    parameters.Initialise(1, 0);
    // A null curve shows 0 and writes no text, and the unknown curve number 99 behaves the same
    // way and is named "null".
    parameters.SetParameterDisplay(0, st_null, 0.0f, 10.0f, 0, nullptr);
    parameters.SetParameterValue(0, 0, 0.5f);
    EXPECT_EQ(parameters.GetDisplayValue(0), 0.0f);
    EXPECT_EQ(Text(parameters, 0), "untouched");
    parameters.SetParameterDisplay(0, static_cast<ScaleType>(99), 0.0f, 10.0f, 0, nullptr);
    EXPECT_EQ(parameters.GetDisplayValue(0), 0.0f);
    EXPECT_EQ(CurveName(parameters, 0), "null");
}

TEST(ParameterManager, DisplayValuesOutsideTheRangeClampAndNeverStoreNaN)
{
    const ScaleType rgCurves[] = {st_linear, st_squared, st_squareroot, st_cubed, st_cuberoot, st_enum, st_logarithm};
    for (ScaleType st : rgCurves)
    {
        SCOPED_TRACE(CParameterManager::GetCurveName(st));
        CParameterManager parameters;
        parameters.Initialise(1, 0);
        // Every curve gets the display range 10 to 20, so 5 lies below it and 25 above it.
        parameters.SetParameterDisplay(0, st, 10.0f, 20.0f, 0, nullptr);
        parameters.SetParameterValue(0, 0, 0.5f);

        // NaN leaves the stored 0.5 alone; values out of range, minus infinity among them, clamp
        // to 0 or 1.
        parameters.SetDisplayValue(0, 0, kfNaN);
        EXPECT_EQ(parameters.GetNormalisedValue(0), 0.5f);
        parameters.SetDisplayValue(0, 0, 5.0f);
        EXPECT_EQ(parameters.GetNormalisedValue(0), 0.0f);
        parameters.SetDisplayValue(0, 0, 25.0f);
        EXPECT_EQ(parameters.GetNormalisedValue(0), 1.0f);
        parameters.SetDisplayValue(0, 0, -std::numeric_limits<float>::infinity());
        EXPECT_EQ(parameters.GetNormalisedValue(0), 0.0f);
    }

    CParameterManager empty;
    empty.Initialise(1, 0);
    // When both ends of the range are 3, a display value cannot place the value, so the 0.25
    // stays.
    empty.SetParameterDisplay(0, st_linear, 3.0f, 3.0f, 0, nullptr);
    empty.SetParameterValue(0, 0, 0.25f);
    empty.SetDisplayValue(0, 0, 3.0f);
    EXPECT_EQ(empty.GetNormalisedValue(0), 0.25f);
}

TEST(ParameterManager, SetValueClampsAndAnnouncesOnlyChanges)
{
    CTestHost host;
    CParameterManager& parameters = host.m_Parameters;

    // The first store announces even the zero the value started with.
    parameters.SetParameterValue(16, tp_gain, 0.0f);
    ASSERT_EQ(host.m_vChanges.size(), 1u);
    EXPECT_EQ(host.m_vChanges[0].iSampleOffset, 16);
    // A change carries the plain value as well as the normalised one: normalised 0 of gain is
    // announced as -60.
    EXPECT_EQ(host.m_vChanges[0].fPlain, -60.0f);

    // Storing the same value again announces nothing.
    parameters.SetParameterValue(0, tp_gain, 0.0f);
    EXPECT_EQ(host.m_vChanges.size(), 1u);

    parameters.SetParameterValue(0, tp_gain, 1.5f);
    EXPECT_EQ(parameters.GetNormalisedValue(tp_gain), 1.0f);
    parameters.SetParameterValue(0, tp_gain, -0.2f);
    EXPECT_EQ(parameters.GetNormalisedValue(tp_gain), 0.0f);
    // NaN is ignored and the value stays 0. That makes three announcements: the first store, the
    // 1.0 clamped from 1.5 and the 0.0 clamped from -0.2.
    parameters.SetParameterValue(0, tp_gain, kfNaN);
    EXPECT_EQ(parameters.GetNormalisedValue(tp_gain), 0.0f);
    ASSERT_EQ(host.m_vChanges.size(), 3u);
    EXPECT_EQ(host.m_vChanges[1].fPlain, 12.0f);
    EXPECT_EQ(host.m_vChanges[1].fNormalised, 1.0f);

    // Within one step of a stepped parameter the new position is kept silently.
    host.m_vChanges.clear();
    // 0.35 is announced as step 1. 0.40 is stored but not announced because it lands on the same
    // step. 0.9 moves to step 2 and is announced.
    parameters.SetParameterValue(0, tp_mode, 0.35f);
    parameters.SetParameterValue(0, tp_mode, 0.40f);
    EXPECT_EQ(parameters.GetNormalisedValue(tp_mode), 0.40f);
    parameters.SetParameterValue(0, tp_mode, 0.9f);
    ASSERT_EQ(host.m_vChanges.size(), 2u);
    EXPECT_EQ(host.m_vChanges[0].fPlain, 1.0f);
    EXPECT_EQ(host.m_vChanges[1].fPlain, 2.0f);

    host.m_vChanges.clear();
    parameters.SetParameterValue(0, tp_time, 0.125f);
    ASSERT_EQ(host.m_vChanges.size(), 1u);
    EXPECT_EQ(host.m_vChanges[0].fPlain, 500.0f);
}

// A batch of values stores and announces what setting them one after another
// does: the first store, clamping, NaN, unchanged values, a move within one
// step of a stepped parameter and a parameter without a process value.
TEST(ParameterManager, BatchesSetAsTheirValuesOneByOne)
{
    // Each row holds one value per exposed parameter and is set after the rows before it, so the
    // unchanged, clamped, NaN and same-step cases arise against the previous row.
    const float krgBatches[][kcTestExposed] = {
        {0.0f, 0.0f, 0.0f, 0.0f},       {0.0f, 0.35f, 0.125f, 0.5f}, {1.5f, 0.40f, 0.125f, kfNaN},
        {-0.2f, 0.9f, kfNaN, 0.25f},    {kfNaN, kfNaN, kfNaN, kfNaN}, {0.5f, 0.0f, 1.0f, 1.0f},
        {0.5f, 0.01f, 1.0f, 0.999999f},
    };
    // Fewer values than parameters set only those; more set only the parameters.
    const int krgCounts[] = {kcTestExposed, kcTestExposed - 1, kcTestExposed + 2, 0};
    for (const int cValues : krgCounts)
    {
        SCOPED_TRACE(cValues);
        CTestHost batched;
        CTestHost plain;
        for (CTestHost* pHost : {&batched, &plain})
            ASSERT_TRUE(pHost->m_Parameters.SetParameterProcess(tp_mix, st_null, 0.0f, 1.0f));
        for (const auto& rgBatch : krgBatches)
        {
            float rgValues[kcTestExposed + 2];
            std::copy(rgBatch, rgBatch + kcTestExposed, rgValues);
            // Two extra values past the exposed count, which a batch that reaches them must
            // ignore.
            rgValues[kcTestExposed] = rgValues[kcTestExposed + 1] = 0.75f;
            // The batch goes in as one call at offset 8. The plain host gets the same values as
            // separate calls, at the same offset and for the same count.
            batched.m_Parameters.SetParameterValues(8, rgValues, cValues);
            // For counts above the exposed count this also sets indices past the end, which the
            // manager ignores.
            for (int i = 0; i < cValues; ++i)
                plain.m_Parameters.SetParameterValue(8, i, rgValues[i]);
            for (int i = 0; i < kcTestExposed; ++i)
                EXPECT_EQ(batched.m_Parameters.GetNormalisedValue(i), plain.m_Parameters.GetNormalisedValue(i)) << i;
            ASSERT_EQ(batched.m_vChanges.size(), plain.m_vChanges.size());
            for (size_t i = 0; i < plain.m_vChanges.size(); ++i)
            {
                EXPECT_EQ(batched.m_vChanges[i].iSampleOffset, plain.m_vChanges[i].iSampleOffset);
                EXPECT_EQ(batched.m_vChanges[i].iIndex, plain.m_vChanges[i].iIndex);
                EXPECT_EQ(batched.m_vChanges[i].fPlain, plain.m_vChanges[i].fPlain);
                EXPECT_EQ(batched.m_vChanges[i].fNormalised, plain.m_vChanges[i].fNormalised);
            }
        }
        // With a count of zero nothing is ever stored, so nothing is announced. Any other count
        // announces at least the first store.
        EXPECT_EQ(batched.m_vChanges.empty(), cValues == 0);
    }
}

TEST(ParameterManager, ParametersWithoutAProcessValueAreStoredSilently)
{
    CTestHost host;
    // st_described is refused as a process curve; st_null is accepted and makes the value silent.
    EXPECT_FALSE(host.m_Parameters.SetParameterProcess(tp_gain, st_described, 0.0f, 1.0f));
    ASSERT_TRUE(host.m_Parameters.SetParameterProcess(tp_gain, st_null, 0.0f, 1.0f));
    host.m_Parameters.SetParameterValue(0, tp_gain, 0.7f);
    EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_gain), 0.7f);
    EXPECT_TRUE(host.m_vChanges.empty());
}

TEST(ParameterManager, DisplayTexts)
{
    CTestHost host;
    CParameterManager& parameters = host.m_Parameters;
    struct Case
    {
        int iIndex;
        float fDisplay;
        const char* szText;
    };
    // Texts round to the format's decimals, so -0.004 dB shows as "0.00dB" with no minus sign
    // while -0.01 keeps it. 435.9 ms shows as "435ms", not rounded up. The mode's steps show their
    // names.
    const Case rgCases[] = {
        {tp_gain, -0.004f, "0.00dB"},  {tp_gain, -0.01f, "-0.01dB"}, {tp_gain, 12.0f, "12.00dB"},
        {tp_gain, -60.0f, "-60.00dB"}, {tp_time, 435.9f, "435ms"},   {tp_time, 0.0f, "0ms"},
        {tp_mix, 25.0f, "25.0%"},      {tp_mode, 0.0f, "Chromatic"}, {tp_mode, 1.0f, "Recursive"},
        {tp_mode, 2.0f, "Diatonic"},
    };
    for (const Case& c : rgCases)
    {
        parameters.SetDisplayValue(0, c.iIndex, c.fDisplay);
        EXPECT_EQ(Text(parameters, c.iIndex), c.szText) << c.fDisplay;
    }
}

TEST(ParameterManager, DescribedAndLongTexts)
{
    CTestHost host;
    CParameterManager& parameters = host.m_Parameters;
    parameters.SetParameterDisplay(tp_mode, st_described, 0.0f, 4.0f, 0, nullptr);
    parameters.SetParameterValue(0, tp_mode, 0.3f); // 1.2 truncates to 1
    EXPECT_EQ(Text(parameters, tp_mode), "Recursive");

    // A billion with 3 decimals plus the unit fills all 16 bytes of the text, and the unit
    // "seconds" appears as "s".
    parameters.SetParameterDisplay(tp_gain, st_linear, 0.0f, 1e9f, 3, "seconds");
    parameters.SetParameterValue(0, tp_gain, 1.0f);
    EXPECT_EQ(Text(parameters, tp_gain), "1000000000.000s");
}

// The text of any value reads back to a value that shows the same text;
// typed numbers may lack the unit or have other decimals and are held within
// the range; a text that names no value is refused and changes nothing.
TEST(ParameterManager, ValueTextsReadBackToTheValuesTheyName)
{
    CTestHost host;
    CParameterManager& parameters = host.m_Parameters;
    // Mode is set to 0.9 (Diatonic) so that the check after the loop can show reading texts never
    // changes the stored value.
    parameters.SetParameterValue(0, tp_mode, 0.9f);
    // For every exposed parameter and 1001 evenly spaced values, going from text to read value and
    // back to text must give the same text.
    for (int iIndex = 0; iIndex < kcTestExposed; ++iIndex)
        for (int i = 0; i <= 1000; ++i)
        {
            char szText[16] = {};
            parameters.GetValueText(iIndex, static_cast<float>(i) / 1000.0f, szText);
            float fRead = -1.0f;
            ASSERT_TRUE(parameters.ReadValueText(iIndex, szText, &fRead)) << iIndex << " " << szText;
            char szAgain[16] = {};
            parameters.GetValueText(iIndex, fRead, szAgain);
            ASSERT_STREQ(szText, szAgain) << iIndex << " at " << i;
        }
    // Texts of other values leave the current one alone.
    EXPECT_EQ(Text(parameters, tp_mode), "Diatonic");

    struct Case
    {
        int iIndex;
        const char* szTyped;
        const char* szShown;
    };
    // Typed texts may have spaces, a plus sign, no unit or a unit in any case. They round to the
    // shown decimals (+3.456 gives 3.46dB), -0.00 shows as 0.00dB, and 99 or -1e9 clamp to the
    // ends 12 and -60. Step names match in any case.
    const Case rgCases[] = {
        {tp_gain, "-2.00dB", "-2.00dB"}, {tp_gain, " -2 dB ", "-2.00dB"}, {tp_gain, "+3.456", "3.46dB"},
        {tp_gain, "-0.00dB", "0.00dB"},   {tp_gain, "99dB", "12.00dB"},    {tp_gain, "-1e9", "-60.00dB"},
        {tp_mode, "Recursive", "Recursive"}, {tp_mode, " Diatonic", "Diatonic"}, {tp_mode, "chromatic", "Chromatic"},
        {tp_mode, "RECURSIVE ", "Recursive"}, {tp_gain, "-2 DB", "-2.00dB"},
        {tp_time, "343ms", "343ms"},      {tp_time, "512.9", "512ms"},    {tp_mix, "12.3%", "12.3%"},
    };
    for (const Case& c : rgCases)
    {
        float fRead = -1.0f;
        ASSERT_TRUE(parameters.ReadValueText(c.iIndex, c.szTyped, &fRead)) << c.szTyped;
        parameters.SetParameterValue(0, c.iIndex, fRead);
        EXPECT_EQ(Text(parameters, c.iIndex), c.szShown) << c.szTyped;
    }

    // Refused: empty, blank, a word, a bare unit, the wrong unit, trailing junk, two numbers, NaN,
    // infinity and hex. fRead must keep its -1.
    for (const char* szTyped : {"", "  ", "loud", "dB", "3.00ms", "3dBx", "3 3dB", "nan", "inf", "0x10"})
    {
        float fRead = -1.0f;
        EXPECT_FALSE(parameters.ReadValueText(tp_gain, szTyped, &fRead)) << szTyped;
        EXPECT_EQ(fRead, -1.0f);
    }
    float fUnread = -1.0f;
    // A mode name must match a whole name: a prefix, a bare number and a name with a suffix are
    // all refused.
    for (const char* szTyped : {"Chroma", "1", "Recursive1"})
        EXPECT_FALSE(parameters.ReadValueText(tp_mode, szTyped, &fUnread)) << szTyped;
    EXPECT_EQ(fUnread, -1.0f);
}

namespace
{
// Steps named by numbers, -12 to 12 over steps 0 to 24, with a unit the texts
// lack; and steps whose names are not numbers.
class CNumberedSteps : public IParameterValueDescriber
{
public:
    // Every parameter reports 25 values, steps 0 to 24.
    int GetValueCount(int) override { return 25; }
    // Parameter 0 names step n by the number n − 12, so step 0 is "-12" and step 24 is "12". Other
    // parameters name it "Step n".
    void DescribeValue(int iIndex, int iValue, char szText[16]) override
    {
        if (iIndex == 0)
            std::snprintf(szText, 16, "%d", iValue - 12);
        else
            std::snprintf(szText, 16, "Step %d", iValue);
    }
    void DescribeDisplayValue(int iIndex, int iValue, char szText[16]) override { DescribeValue(iIndex, iValue, szText); }
};
}

// A stepped value named by a number takes a typed number, with or without its
// sign and unit, as the nearest step, the ends beyond the range; steps named
// otherwise take no numbers.
TEST(ParameterManager, NumberedStepsTakeTheNearestNumber)
{
    CParameterManager parameters;
    CNumberedSteps describer;
    ASSERT_TRUE(parameters.Initialise(2, 0));
    parameters.SetParameterValueDescriber(&describer);
    for (int i = 0; i < 2; ++i)
    {
        parameters.SetParameterProcess(i, st_enum, 0.0f, 24.0f);
        // The display unit is "st", but the describer's texts leave it out.
        parameters.SetParameterDisplay(i, st_enum, 0.0f, 24.0f, 0, "st");
    }
    const struct
    {
        const char* szTyped;
        const char* szShown;
    } rgCases[] = {
        {"-12st", "-12"}, {"-12 st", "-12"}, {"+7", "7"},    {"7st", "7"},    {"7 ST", "7"},   {"12.4", "12"},
        {"-3.6", "-4"},   {"0.4", "0"},      {"-0.4", "0"},  {"99", "12"},    {"-1e9st", "-12"}, {" 3 ", "3"},
    };
    for (const auto& c : rgCases)
    {
        float fRead = -1.0f;
        ASSERT_TRUE(parameters.ReadValueText(0, c.szTyped, &fRead)) << c.szTyped;
        parameters.SetParameterValue(0, 0, fRead);
        EXPECT_EQ(Text(parameters, 0), c.szShown) << c.szTyped;
    }
    // Refused: a bare unit, another unit, digits after the unit, empty, a word and NaN.
    for (const char* szTyped : {"st", "7 cents", "7st7", "", "seven", "nan"})
    {
        float fRead = -1.0f;
        EXPECT_FALSE(parameters.ReadValueText(0, szTyped, &fRead)) << szTyped;
        EXPECT_EQ(fRead, -1.0f);
    }
    float fRead = -1.0f;
    // Parameter 1's steps are not named by numbers, so a bare 3 is refused. "step 3" matches "Step
    // 3" in any case and reads as step 3 of 0 to 24.
    EXPECT_FALSE(parameters.ReadValueText(1, "3", &fRead));
    ASSERT_TRUE(parameters.ReadValueText(1, "step 3", &fRead));
    EXPECT_EQ(fRead, StepToNormalised(3, 0, 24));

    // The texts lack the unit: hosts show it after them.
    char szLabel[8] = "x";
    parameters.GetParameterLabel(0, szLabel);
    EXPECT_STREQ(szLabel, "st");
}

TEST(ParameterManager, NamesUnitsCurveNamesAndCounts)
{
    // This host has four exposed parameters and two internal ones, as the counts below check.
    CTestHost host(4, true);
    CParameterManager& parameters = host.m_Parameters;
    EXPECT_EQ(parameters.GetExposedParameterCount(), 4);
    EXPECT_EQ(parameters.GetInternalParameterCount(), 2);

    EXPECT_EQ(CurveName(parameters, tp_gain), "linear");
    EXPECT_EQ(CurveName(parameters, tp_mix), "squared");
    EXPECT_EQ(CurveName(parameters, tp_key), "null");
    // An index past every parameter leaves the curve name unwritten.
    EXPECT_EQ(CurveName(parameters, 99), "untouched");
    const ScaleType rgAll[] = {st_null,   st_linear, st_squared,   st_squareroot, st_cubed,
                               st_cuberoot, st_enum, st_logarithm, st_described};
    const char* rgszNames[] = {"null", "linear", "squared", "squareroot", "cubed", "cuberoot", "enum", "logarithm", "described"};
    for (int i = 0; i < 9; ++i)
        EXPECT_STREQ(CParameterManager::GetCurveName(rgAll[i]), rgszNames[i]);

    char szUnit[8] = "x";
    parameters.GetParameterUnit(tp_gain, szUnit);
    EXPECT_STREQ(szUnit, "dB");
    // The gain's texts carry its unit: hosts get no label to repeat it.
    std::strcpy(szUnit, "x");
    // The label is empty because gain's texts already end in "dB". The mode test above shows the
    // label carrying the unit when the texts lack it.
    parameters.GetParameterLabel(tp_gain, szUnit);
    EXPECT_STREQ(szUnit, "");
    std::strcpy(szUnit, "x");
    parameters.GetParameterUnit(tp_key, szUnit);
    EXPECT_STREQ(szUnit, "");

    char szName[16] = "x";
    parameters.GetParameterName(tp_tag, szName);
    EXPECT_STREQ(szName, "Tag");
    // With -1 the buffer still holds the "Tag" left by the call above.
    parameters.GetParameterName(-1, szName);
    EXPECT_STREQ(szName, "Tag");

    // A stepped display reports its step count and a continuous one reports 0. Showing mode as an
    // enum over 0 to 18 gives 19 steps, both ends included.
    EXPECT_EQ(parameters.GetEnumValueCount(tp_mode), 3);
    EXPECT_EQ(parameters.GetEnumValueCount(tp_gain), 0);
    parameters.SetParameterDisplay(tp_mode, st_enum, 0.0f, 18.0f, 0, nullptr);
    EXPECT_EQ(parameters.GetEnumValueCount(tp_mode), 19);

    EXPECT_EQ(parameters.GetDisplayMinimum(tp_gain), -60.0f);
    EXPECT_EQ(parameters.GetDisplayMaximum(tp_gain), 12.0f);
    EXPECT_EQ(parameters.GetDefaultValue(tp_mix), 1.0f);
}

TEST(ParameterManager, ParameterNamesAreLettersAndDigits)
{
    // Names are 1 to 15 letters or digits. Sixteen characters, an empty name, a space or an
    // underscore fail.
    EXPECT_TRUE(CParameterManager::ValidateParameterName("Delay1Time"));
    EXPECT_TRUE(CParameterManager::ValidateParameterName("ABCDEFGHIJKLMNO"));
    EXPECT_FALSE(CParameterManager::ValidateParameterName("ABCDEFGHIJKLMNOP"));
    EXPECT_FALSE(CParameterManager::ValidateParameterName(""));
    EXPECT_FALSE(CParameterManager::ValidateParameterName("Delay 1"));
    EXPECT_FALSE(CParameterManager::ValidateParameterName("Gain_CC"));
}

TEST(ParameterManager, IndicesOutsideTheirRangeAreIgnored)
{
    CTestHost host(4, true);
    CParameterManager& parameters = host.m_Parameters;
    // For exposed values -1, tp_key (an internal parameter) and 99 are all out of range. Setters
    // do nothing, getters read 0 and no text is written.
    for (int iIndex : {-1, static_cast<int>(tp_key), 99})
    {
        parameters.SetParameterValue(0, iIndex, 0.5f);
        parameters.SetDisplayValue(0, iIndex, 0.5f);
        EXPECT_EQ(parameters.GetNormalisedValue(iIndex), 0.0f);
        EXPECT_EQ(parameters.GetParameterValue(iIndex), 0.0f);
        EXPECT_EQ(parameters.GetDisplayValue(iIndex), 0.0f);
        EXPECT_FALSE(parameters.SetDefaultValue(iIndex, 0.5f));
        EXPECT_EQ(Text(parameters, iIndex), "untouched");
    }
    EXPECT_TRUE(host.m_vChanges.empty());
    // An exposed index has no internal block: its size is 0 and its data is null.
    EXPECT_EQ(parameters.GetInternalParameterSize(tp_gain), 0);
    EXPECT_EQ(parameters.GetInternalParameterData(tp_gain), nullptr);

    // Before Initialise there are no parameters. The first Initialise succeeds and a second one is
    // refused.
    CParameterManager uninitialised;
    EXPECT_EQ(uninitialised.GetExposedParameterCount(), 0);
    uninitialised.SetParameterValue(0, 0, 0.5f);
    EXPECT_EQ(uninitialised.GetNormalisedValue(0), 0.0f);
    EXPECT_TRUE(uninitialised.Initialise(2, 0));
    EXPECT_FALSE(uninitialised.Initialise(3, 0));
}

TEST(ParameterManager, InternalBlocksKeepTheirSize)
{
    CTestHost host(4, true);
    CParameterManager& parameters = host.m_Parameters;

    int32_t iKey = 0;
    // tp_key's block is 4 bytes and holds 7 here. Asking with any other size, such as 2, fails.
    EXPECT_TRUE(parameters.GetInternalParameterValue(tp_key, 4, &iKey));
    EXPECT_EQ(iKey, 7);
    EXPECT_FALSE(parameters.GetInternalParameterValue(tp_key, 2, &iKey));

    unsigned char rgTag[6];
    // Filling the buffer with 0xee first shows that the zeros read back come from tp_tag's
    // default.
    std::memset(rgTag, 0xee, sizeof rgTag);
    EXPECT_TRUE(parameters.GetInternalParameterDefault(tp_tag, 6, rgTag));
    EXPECT_EQ(rgTag[0], 0);
    EXPECT_EQ(rgTag[5], 0);
    EXPECT_FALSE(parameters.GetInternalParameterDefault(tp_key, 6, rgTag));

    const unsigned char rgNew[6] = {1, 2, 3, 4, 5, 6};
    // A write must match the block's size of 6 exactly, so 5 and 0 are refused.
    EXPECT_FALSE(parameters.SetInternalParameterValue(tp_tag, 5, rgNew));
    EXPECT_FALSE(parameters.SetInternalParameterValue(tp_tag, 0, rgNew));
    EXPECT_TRUE(parameters.SetInternalParameterValue(tp_tag, 6, rgNew));
    EXPECT_EQ(parameters.GetInternalParameterSize(tp_tag), 6);
    EXPECT_EQ(std::memcmp(parameters.GetInternalParameterData(tp_tag), rgNew, 6), 0);
    // Writes to internal blocks are not announced to the listener.
    EXPECT_TRUE(host.m_vChanges.empty());
}

namespace
{
// From inside the listener, asks for a value on another thread: that thread
// must wait until the listener has returned.
class CLockProbe : public IParameterChangeListener
{
public:
    explicit CLockProbe(CParameterManager& parameters) : m_Parameters(parameters) {}

    // Starts a reader on another thread and waits up to 50 ms for it. A timeout means the reader
    // was blocked, so the manager still held its lock while it called the listener.
    void ParameterChanged(int, int iIndex, float, float) override
    {
        m_Reader = std::async(std::launch::async, [this, iIndex] { return m_Parameters.GetNormalisedValue(iIndex); });
        m_bReaderWaited = m_Reader.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
    }

    CParameterManager& m_Parameters;
    std::future<float> m_Reader;
    bool m_bReaderWaited = false;
};
}

TEST(ParameterManager, TheListenerRunsUnderTheLock)
{
    CParameterManager parameters;
    parameters.Initialise(1, 0);
    CLockProbe probe(parameters);
    parameters.SetParameterChangeListener(&probe);
    parameters.SetParameterValue(0, 0, 0.75f);
    // The reader was blocked while the listener ran, and once the listener returned it read the
    // new 0.75.
    EXPECT_TRUE(probe.m_bReaderWaited);
    EXPECT_EQ(probe.m_Reader.get(), 0.75f);
}

namespace
{
// Records every change, whether it arrives alone or in a batch.
class CChangeRecorder : public IParameterChangeListener
{
public:
    void ParameterChanged(int iSampleOffset, int iIndex, float fPlainValue, float fNormalisedValue) override
    {
        m_vOffsets.push_back(iSampleOffset);
        m_vChanges.push_back({iIndex, fPlainValue, fNormalisedValue});
    }

    // Breaks a batch into single records at the batch's shared offset, so batched and single
    // deliveries compare alike.
    void ParametersChanged(int iSampleOffset, const ChangedParameter* prgChanges, int cChanges) override
    {
        for (int i = 0; i < cChanges; ++i)
            ParameterChanged(iSampleOffset, prgChanges[i].iIndex, prgChanges[i].fPlainValue,
                             prgChanges[i].fNormalisedValue);
    }

    // Offsets are kept apart from the changes so the test can compare them as one vector.
    std::vector<int> m_vOffsets;
    std::vector<ChangedParameter> m_vChanges;
};

// A random process curve: every kind, unknown numbers, enumerations over
// short, long and reversed ranges.
void SetRandomProcess(std::mt19937& random, CParameterManager& parameters, CParameterStoreReference& reference,
                      int iIndex)
{
    // Includes curve number 42, which has no name, so the manager must treat an unknown curve as
    // the reference does.
    const ScaleType krgCurves[] = {st_null,    st_linear, st_squared,   st_squareroot,           st_cubed,
                                   st_cuberoot, st_enum,  st_logarithm, static_cast<ScaleType>(42)};
    const ScaleType st = krgCurves[random() % std::size(krgCurves)];
    std::uniform_real_distribution<float> bound(-100.0f, 100.0f);
    float fMin = bound(random);
    float fMax = bound(random);
    if (st == st_enum)
    {
        // Enumeration bounds are whole numbers: the minimum runs from -1 to 3 and the maximum from
        // min − 2 to min + 17. A range can therefore be a single value, reversed, or up to 17
        // steps long.
        fMin = static_cast<float>(static_cast<int>(random() % 5) - 1);
        fMax = fMin + static_cast<float>(static_cast<int>(random() % 20) - 2);
    }
    // The manager must accept every curve in this list, and the reference gets the same curve.
    ASSERT_TRUE(parameters.SetParameterProcess(iIndex, st, fMin, fMax));
    reference.SetProcess(iIndex, st, fMin, fMax);
}

// A value for a parameter now at fCurrent: unchanged, nearly unchanged (within
// one step of an enumeration), anywhere, outside [0, 1], NaN or an end.
float RandomValue(std::mt19937& random, float fCurrent)
{
    std::uniform_real_distribution<float> anywhere(0.0f, 1.0f);
    // The eight cases: unchanged twice, the next float up, 0.01 up (often within one enum step),
    // anywhere in -0.3 to 1.3, NaN, exactly 0 or 1, or anywhere in 0 to 1.
    switch (random() % 8)
    {
    case 0:
    case 1: return fCurrent;
    case 2: return std::nextafter(fCurrent, 2.0f);
    case 3: return fCurrent + 0.01f;
    case 4: return anywhere(random) * 1.6f - 0.3f;
    case 5: return kfNaN;
    case 6: return static_cast<float>(random() % 2);
    default: return anywhere(random);
    }
}
}

// Random programs (and single values between them) store and announce, in
// order and with the same numbers, what the plain one-record-per-parameter
// store does, also when a process curve changes after values were stored.
TEST(ParameterManager, ProgramsStoreAndAnnounceAsThePlainStore)
{
    // A fixed seed of 25 makes the 40 trials repeat exactly.
    std::mt19937 random(25);
    for (int iTrial = 0; iTrial < 40; ++iTrial)
    {
        SCOPED_TRACE(iTrial);
        const int cExposed = 1 + static_cast<int>(random() % 70);
        CParameterManager parameters;
        ASSERT_TRUE(parameters.Initialise(cExposed, static_cast<int>(random() % 3)));
        CChangeRecorder recorder;
        parameters.SetParameterChangeListener(&recorder);
        CParameterStoreReference reference(cExposed);
        // About three parameters in four get a random process curve; the rest keep their default.
        for (int i = 0; i < cExposed; ++i)
            if (random() % 4 != 0)
                SetRandomProcess(random, parameters, reference, i);
        std::vector<ChangedParameter> vExpected;
        std::vector<int> vExpectedOffsets;
        for (int iProgram = 0; iProgram < 30; ++iProgram)
        {
            // Sometimes fewer values than parameters, sometimes more.
            const int cValues = std::max(0, cExposed + static_cast<int>(random() % 7) - 3);
            std::vector<float> vValues(static_cast<size_t>(cValues));
            for (int i = 0; i < cValues; ++i)
                vValues[static_cast<size_t>(i)] = RandomValue(random, i < cExposed ? reference.GetValue(i) : 0.5f);
            const int iOffset = static_cast<int>(random() % 64);
            parameters.SetParameterValues(iOffset, vValues.data(), cValues);
            // Only the first min(cValues, cExposed) values reach the reference, so the manager has
            // to ignore any extras.
            for (int i = 0; i < std::min(cValues, cExposed); ++i)
                reference.SetValue(i, vValues[static_cast<size_t>(i)], vExpected);
            // Every change the batch added is expected at the batch's offset; the single set below
            // uses offset 3.
            vExpectedOffsets.resize(vExpected.size(), iOffset);

            const int iSingle = static_cast<int>(random() % static_cast<unsigned>(cExposed));
            const float fSingle = RandomValue(random, reference.GetValue(iSingle));
            parameters.SetParameterValue(3, iSingle, fSingle);
            reference.SetValue(iSingle, fSingle, vExpected);
            vExpectedOffsets.resize(vExpected.size(), 3);
            // One time in five the curve of the single parameter changes after values were stored,
            // so later announcements must use the new curve.
            if (random() % 5 == 0)
                SetRandomProcess(random, parameters, reference, iSingle);
        }
        // Checks every announcement in order against the reference, then the final stored values.
        ASSERT_EQ(recorder.m_vChanges.size(), vExpected.size());
        EXPECT_EQ(recorder.m_vOffsets, vExpectedOffsets);
        for (size_t i = 0; i < vExpected.size(); ++i)
        {
            EXPECT_EQ(recorder.m_vChanges[i].iIndex, vExpected[i].iIndex) << i;
            EXPECT_EQ(recorder.m_vChanges[i].fPlainValue, vExpected[i].fPlainValue) << i;
            EXPECT_EQ(recorder.m_vChanges[i].fNormalisedValue, vExpected[i].fNormalisedValue) << i;
        }
        for (int i = 0; i < cExposed; ++i)
            EXPECT_EQ(parameters.GetNormalisedValue(i), reference.GetValue(i)) << i;
    }
}

// A value set without waiting is stored at once, at its sample offset, while
// the lock is free; while another thread holds the lock (a program change) the
// call returns at once, and the holder stores the latest value of each
// parameter after its own when it lets the lock go.
TEST(ParameterManager, ValuesSetWithoutWaitingFollowTheHoldersWork)
{
    CParameterManager parameters;
    parameters.Initialise(2, 0);
    CChangeRecorder recorder;
    parameters.SetParameterChangeListener(&recorder);
    // With the lock free, the value is stored and announced at once, at offset 17.
    parameters.SetParameterValueWithoutWaiting(17, 0, 0.25f);
    EXPECT_EQ(0.25f, parameters.GetNormalisedValue(0));
    EXPECT_EQ(std::vector<int>{17}, recorder.m_vOffsets);

    std::promise<void> held;
    std::promise<void> release;
    // The holder thread takes the lock, stores 0.5 for parameter 0 and then waits for release, the
    // way a program change would hold the lock.
    std::thread holder([&] {
        parameters.Lock();
        parameters.SetParameterValue(0, 0, 0.5f);
        held.set_value();
        release.get_future().wait();
        parameters.Unlock();
    });
    held.get_future().wait();
    // Three calls made while the lock is held; none of them may wait for the holder.
    auto setter = std::async(std::launch::async, [&] {
        parameters.SetParameterValueWithoutWaiting(5, 0, 0.75f);
        parameters.SetParameterValueWithoutWaiting(5, 1, 0.3f);
        parameters.SetParameterValueWithoutWaiting(5, 1, 0.4f);
    });
    // Checked before release, so a call that blocked on the lock would show as not returned within
    // 5 seconds.
    const bool bReturned = setter.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    release.set_value();
    holder.join();
    setter.wait();
    EXPECT_TRUE(bReturned);
    EXPECT_EQ(0.75f, parameters.GetNormalisedValue(0));
    EXPECT_EQ(0.4f, parameters.GetNormalisedValue(1));
    // Four changes: the first 0.25, the holder's 0.5, then after unlock the pending 0.75 for
    // parameter 0 and only the latest 0.4 for parameter 1, which replaced the 0.3.
    ASSERT_EQ(4u, recorder.m_vChanges.size());
    EXPECT_EQ(0.5f, recorder.m_vChanges[1].fNormalisedValue);
    EXPECT_EQ(0, recorder.m_vChanges[2].iIndex);
    EXPECT_EQ(0.75f, recorder.m_vChanges[2].fNormalisedValue);
    EXPECT_EQ(1, recorder.m_vChanges[3].iIndex);
    EXPECT_EQ(0.4f, recorder.m_vChanges[3].fNormalisedValue);
}
