/*
 * Checks the product's parameter definitions through a rig that wires the parameter manager to the
 * process without an engine. The rig records each plain value the process receives and reads back
 * the text produced by the manager and then the process's two adjustments. The tests cover names
 * in host order, channel layout, defaults, process and display ranges that differ, sync-rate
 * direction, volume floors, value texts inside and outside their lists, and text adjustments. They
 * also cover refused definitions and the sync-rate and tracking-speed tables.
 */
#include "Velto/process/CQELProcess.h"
#include "Velto/process/ParameterIndex.h"
#include "Velto/process/ProductTables.h"
#include "qel/channel/CChannelManager.h"
#include "qel/state/CParameterManager.h"
#include "support/WiredProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace
{
// The parameter manager and the process wired as the core wires them, without
// an engine: the manager asks the process for value texts, and every change
// reaches a recorder with its plain value.
class CParameterRig : public CWiredProduct
{
public:
    CParameterRig() : CWiredProduct(ParametersOnly{}) {}

    // Keeps only the latest plain value per index. An absent key means no change reached the
    // process.
    void ParameterChanged(int, int iIndex, float fPlain, float) override { m_mapPlain[iIndex] = fPlain; }

    // The text the editor shows: the manager's text with the process's last
    // say, in hosts and then in the editor.
    std::string Shown(int iIndex, float fNormalised)
    {
        // Setting the value first is what triggers ParameterChanged, so m_mapPlain holds this
        // value's plain form before the text is read.
        m_Parameters.SetParameterValue(0, iIndex, fNormalised);
        char sz[16] = "untouched";
        m_Parameters.GetParameterText(iIndex, sz);
        // The value adjustment runs before the display adjustment, as a host and then the editor
        // would see it. For example, scale at 1.0 becomes "Harmonic Minor" and then "Hrmnc Min".
        m_Process.AdjustValueText(iIndex, sz);
        m_Process.AdjustDisplayText(iIndex, sz);
        return sz;
    }

    std::string Described(int iIndex, int iValue)
    {
        // Preset so an index without value texts is visible: DescribeValue leaves the buffer as
        // "untouched".
        char sz[16] = "untouched";
        m_Process.DescribeValue(iIndex, iValue, sz);
        return sz;
    }

    std::string Name(int iIndex)
    {
        char sz[16] = "";
        m_Parameters.GetParameterName(iIndex, sz);
        return sz;
    }

    std::map<int, float> m_mapPlain;
};

// Ten global parameters come first, then twelve per delay line. Delay2 therefore starts at 10 + 12
// = 22 and Delay3 at 34. Indices 19, 31 and 43 are the three line volumes.
const char* const krgNames[kcParameters] = {
    "InputGain",        "MasterVolume",   "TrackInput",     "DiatonicKey",     "DiatonicScale",  "TrackingSpeed",
    "DryVolume",        "LFORate",        "LFOTempoSync",   "LFOSyncRate",     "Delay1Mode",     "Delay1Transpose",
    "Delay1Detune",     "Delay1Interval", "Delay1Time",     "Delay1TempoSync", "Delay1SyncRate", "Delay1Feedback",
    "Delay1Pan",        "Delay1Volume",   "Delay1PitchMod", "Delay1TimeMod",   "Delay2Mode",     "Delay2Transpose",
    "Delay2Detune",     "Delay2Interval", "Delay2Time",     "Delay2TempoSync", "Delay2SyncRate", "Delay2Feedback",
    "Delay2Pan",        "Delay2Volume",   "Delay2PitchMod", "Delay2TimeMod",   "Delay3Mode",     "Delay3Transpose",
    "Delay3Detune",     "Delay3Interval", "Delay3Time",     "Delay3TempoSync", "Delay3SyncRate", "Delay3Feedback",
    "Delay3Pan",        "Delay3Volume",   "Delay3PitchMod", "Delay3TimeMod"};

// Each parameter at its default: the normalised value, the plain value the
// process receives, and the text shown.
struct DefaultCase
{
    int iIndex;
    // Compared exactly, so it must be the bit-exact float the manager stores.
    float fDefault;
    // Compared within 1e-3, allowing for the float mapping.
    float fPlain;
    const char* szShown;
};

// Worked mappings from this table: tracking speed 0.5 gives plain 7, shown as plain + 1 = "8".
// Transpose 0.5 gives plain 12, shown as plain - 12 = "0". Pan 0.5 gives plain 0.5, shown "C".
// Delay2 and Delay3 volumes start at their floor (plain -60, shown "Off"), while Delay1 volume
// starts at 0 dB.
const DefaultCase krgDefaults[] = {
    {pi_inputGain, 0.909098983f, 0.0005f, "0.00dB"},
    {pi_masterVolume, 0.909098983f, 0.0005f, "0.00dB"},
    {pi_trackInput, 0.0f, 0.0f, "Left"},
    {pi_diatonicKey, 0.0f, 0.0f, "C"},
    {pi_diatonicScale, 0.0f, 0.0f, "Major"},
    {pi_trackingSpeed, 0.5f, 7.0f, "8"},
    {pi_dryVolume, 0.909098983f, 0.0005f, "0.00dB"},
    {pi_lfoRate, 0.0f, 0.01f, "0.01Hz"},
    {pi_lfoTempoSync, 0.0f, 0.0f, "Off"},
    {pi_lfoSyncRate, 0.5f, 9.0f, "1/8"},
    {10, 0.0f, 0.0f, "Chromatic"},
    {11, 0.5f, 12.0f, "0"},
    {12, 0.5f, 0.0f, "0cents"},
    {13, 0.5f, 7.0f, "Unison"},
    {14, 0.419899821f, 435.0f, "435.00ms"},
    {15, 0.0f, 0.0f, "Off"},
    {16, 0.5f, 9.0f, "1/8"},
    {17, 0.0f, 0.0f, "0.00%"},
    {18, 0.5f, 0.5f, "C"},
    {19, 0.909098983f, 0.0005f, "0.00dB"},
    {20, 0.0f, 0.0f, "0.00st"},
    {21, 0.0f, 0.0f, "0.00%"},
    {31, 0.0f, -60.0f, "Off"},
    {43, 0.0f, -60.0f, "Off"},
};
}

TEST(ProductParameters, NamesInHostOrderAndTwoStereoChannelsEachWay)
{
    CParameterRig rig;
    ASSERT_TRUE(rig.m_bDefined);
    // Every parameter is exposed to the host; none are internal.
    ASSERT_EQ(rig.m_Parameters.GetExposedParameterCount(), 46);
    EXPECT_EQ(rig.m_Parameters.GetInternalParameterCount(), 0);
    for (int i = 0; i < kcParameters; ++i)
        EXPECT_EQ(rig.Name(i), krgNames[i]) << "index " << i;

    // Each channel manager must get two channels named "1" and "2", each flagged as part of a
    // stereo pair.
    ASSERT_TRUE(rig.m_Process.DefineChannels());
    for (CChannelManager* pChannels : {&rig.m_Inputs, &rig.m_Outputs})
    {
        ASSERT_EQ(pChannels->GetChannelCount(), 2);
        for (int i = 0; i < 2; ++i)
        {
            char sz[64] = "";
            pChannels->GetChannelName(i, sz);
            EXPECT_EQ(std::string(sz), std::to_string(i + 1));
            EXPECT_TRUE(pChannels->IsStereoPair(i));
        }
    }
    EXPECT_EQ(rig.m_Process.GetInputCount(), 2);
    EXPECT_EQ(rig.m_Process.GetOutputCount(), 2);
    EXPECT_EQ(rig.m_Process.GetProgramCount(), 24);
    EXPECT_EQ(rig.m_Process.GetTimingGranularity(), 16);
    EXPECT_FALSE(rig.m_Process.IsAccumulatingOutput());
}

TEST(ProductParameters, DefaultsReachTheProcessAndShowTheirTexts)
{
    CParameterRig rig;
    for (const DefaultCase& c : krgDefaults)
    {
        SCOPED_TRACE(krgNames[c.iIndex]);
        EXPECT_EQ(rig.m_Parameters.GetDefaultValue(c.iIndex), c.fDefault);
        EXPECT_EQ(rig.Shown(c.iIndex, c.fDefault), c.szShown);
        // The default must have been sent to the process, not just stored in the manager.
        ASSERT_EQ(rig.m_mapPlain.count(c.iIndex), 1u);
        EXPECT_NEAR(rig.m_mapPlain[c.iIndex], c.fPlain, 1e-3f);
    }
}

TEST(ProductParameters, ProcessAndDisplayRangesDiffer)
{
    // Detune is processed in semitones and shown in cents, feedback as a gain
    // and a percentage, time modulation as 0..10 and a percentage.
    struct Case
    {
        int iIndex;
        float fNormalised;
        float fPlain;
        const char* szShown;
    };
    // Detune maps 0..1 to -0.5..0.5 semitones, shown as ±50 cents. Feedback 1.0 processes as 0.99
    // but shows 100%. Time modulation 0.5 gives 1.25 on its 0..10 range, so the mapping is not
    // linear, and it shows 12.50% of that range. Transpose 0..1 gives plain 0..24, shown as
    // -12..12.
    const Case krgCases[] = {
        {LineParameterIndex(1, lp_detune), 1.0f, 0.5f, "50cents"},
        {LineParameterIndex(1, lp_detune), 0.0f, -0.5f, "-50cents"},
        {LineParameterIndex(2, lp_feedback), 1.0f, 0.99f, "100.00%"},
        {LineParameterIndex(0, lp_timeMod), 0.5f, 1.25f, "12.50%"},
        {LineParameterIndex(0, lp_pitchMod), 0.5f, 1.5f, "1.50st"},
        {LineParameterIndex(0, lp_time), 1.0f, 2000.0f, "2000.00ms"},
        {pi_lfoRate, 1.0f, 20.0f, "20.00Hz"},
        {LineParameterIndex(2, lp_transpose), 0.0f, 0.0f, "-12"},
        {LineParameterIndex(2, lp_transpose), 1.0f, 24.0f, "12"},
    };
    CParameterRig rig;
    for (const Case& c : krgCases)
    {
        SCOPED_TRACE(krgNames[c.iIndex]);
        EXPECT_EQ(rig.Shown(c.iIndex, c.fNormalised), c.szShown);
        // operator[] would insert 0 for an index that never changed, failing the check against a
        // non-zero plain value.
        EXPECT_NEAR(rig.m_mapPlain[c.iIndex], c.fPlain, 1e-4f);
    }
}

TEST(ProductParameters, SyncRatesRunForwardsOnTheLinesAndBackwardsOnTheLfo)
{
    CParameterRig rig;
    const int iDelay1SyncRate = LineParameterIndex(0, lp_syncRate);
    EXPECT_EQ(rig.Shown(pi_lfoSyncRate, 0.5f), "1/8");
    EXPECT_EQ(rig.Shown(iDelay1SyncRate, 0.5f), "1/8");
    EXPECT_EQ(rig.Shown(pi_lfoSyncRate, 0.0f), "2/1");
    EXPECT_EQ(rig.Shown(iDelay1SyncRate, 0.0f), "1/64");
    EXPECT_EQ(rig.Shown(pi_lfoSyncRate, 1.0f), "1/64");
    EXPECT_EQ(rig.Shown(iDelay1SyncRate, 1.0f), "2/1");
    // With 19 rates, the LFO lists them in reverse: value v on the LFO shows entry 18 - v, so
    // value 0 reads "2/1" there but "1/64" on a line.
    for (int v = 0; v < kcSyncRates; ++v)
    {
        EXPECT_EQ(rig.Described(LineParameterIndex(2, lp_syncRate), v), g_rgSyncRates[v].szLabel);
        EXPECT_EQ(rig.Described(pi_lfoSyncRate, v), g_rgSyncRates[18 - v].szLabel);
    }
}

TEST(ProductParameters, VolumeTextsAtTheirFloor)
{
    CParameterRig rig;
    // Master volume and input gain show their -60 dB floor as a number; dry and line volumes show
    // "Off". Just above the floor, 0.01 on dry volume already reads -59.34 dB, so "Off" appears
    // only at the exact floor text.
    EXPECT_EQ(rig.Shown(pi_masterVolume, 0.0f), "-60.00dB");
    EXPECT_EQ(rig.Shown(pi_inputGain, 0.0f), "-60.00dB");
    EXPECT_EQ(rig.Shown(pi_dryVolume, 0.0f), "Off");
    EXPECT_EQ(rig.Shown(LineParameterIndex(0, lp_volume), 0.0f), "Off");
    EXPECT_EQ(rig.Shown(LineParameterIndex(1, lp_volume), 1.0f), "6.00dB");
    EXPECT_EQ(rig.Shown(pi_dryVolume, 0.01f), "-59.34dB");
}

TEST(ProductParameters, ValueTexts)
{
    struct Case
    {
        int iIndex;
        int iValue;
        const char* szText;
    };
    // Pan values run 0..200: a value below 100 shows "L (100 - v)%", 100 shows "C", and a value
    // above 100 shows "R (v - 100)%". For example, 99 gives "L 1%" and 101 gives "R 1%". Interval
    // runs 0..14 from "-Octave" to "+Octave". A value outside its list writes "?". Indices with no
    // list, including 46 and -1 outside the parameter range, write nothing.
    const Case krgCases[] = {
        {pi_trackInput, 0, "Left"},       {pi_trackInput, 1, "Mix"},          {pi_trackInput, 2, "Right"},
        {pi_diatonicKey, 1, "C#"},        {pi_diatonicKey, 11, "B"},          {pi_diatonicScale, 5, "Aeolian"},
        {pi_diatonicScale, 7, "Harmonic Minor"},                              {pi_trackingSpeed, 0, "1"},
        {pi_trackingSpeed, 14, "15"},     {pi_lfoTempoSync, 1, "On"},         {27, 0, "Off"},
        {39, 1, "On"},                    {22, 1, "Recursive"},               {34, 2, "Diatonic"},
        {23, 0, "-12"},                   {35, 11, "-1"},                     {11, 13, "1"},
        {13, 0, "-Octave"},               {25, 9, "+Third"},                  {37, 14, "+Octave"},
        {18, 0, "L 100%"},                {18, 99, "L 1%"},                   {30, 100, "C"},
        {42, 101, "R 1%"},                {42, 200, "R 100%"},
        // Values outside every list.
        {pi_trackInput, 3, "?"},          {pi_diatonicKey, -1, "?"},          {pi_diatonicScale, 8, "?"},
        {pi_trackingSpeed, 15, "?"},      {pi_lfoTempoSync, 2, "?"},          {10, 3, "?"},
        {11, 25, "?"},                    {13, 15, "?"},                      {18, 201, "?"},
        {18, -1, "?"},                    {pi_lfoSyncRate, 19, "?"},          {pi_lfoSyncRate, -1, "?"},
        {16, 19, "?"},                    {40, -1, "?"},
        // Indices without value texts leave the text alone.
        {pi_inputGain, 0, "untouched"},   {pi_lfoRate, 1, "untouched"},       {12, 0, "untouched"},
        {14, 0, "untouched"},             {46, 0, "untouched"},               {-1, 0, "untouched"},
    };
    CParameterRig rig;
    for (const Case& c : krgCases)
        EXPECT_EQ(rig.Described(c.iIndex, c.iValue), c.szText) << "index " << c.iIndex << " value " << c.iValue;
}

// The silenced volumes read "Off" wherever their values show; only the
// editor shortens the longest scale name.
TEST(ProductParameters, TextAdjustmentsCompareWholeTexts)
{
    struct Case
    {
        int iIndex;
        const char* szIn;
        const char* szValue;
        const char* szDisplay;
    };
    // Both adjustments match whole texts only. "-60.00dB" becomes "Off" for dry volume and the
    // line volumes at 19, 31 and 43 only, and never in the editor's display text. A trailing space
    // or a different precision leaves the text alone, as does a different index such as master
    // volume, input gain or feedback at 17. Only the exact scale name "Harmonic Minor" on the
    // scale index is shortened, and only for display.
    const Case krgCases[] = {
        {pi_diatonicScale, "Harmonic Minor", "Harmonic Minor", "Hrmnc Min"},
        {pi_diatonicScale, "Harmonic Mino", "Harmonic Mino", "Harmonic Mino"},
        {pi_diatonicKey, "Harmonic Minor", "Harmonic Minor", "Harmonic Minor"},
        {pi_dryVolume, "-60.00dB", "Off", "-60.00dB"},
        {19, "-60.00dB", "Off", "-60.00dB"},
        {31, "-60.00dB", "Off", "-60.00dB"},
        {43, "-60.00dB", "Off", "-60.00dB"},
        {pi_dryVolume, "-60.00dB ", "-60.00dB ", "-60.00dB "},
        {pi_dryVolume, "-60.0dB", "-60.0dB", "-60.0dB"},
        {pi_masterVolume, "-60.00dB", "-60.00dB", "-60.00dB"},
        {pi_inputGain, "-60.00dB", "-60.00dB", "-60.00dB"},
        {17, "-60.00dB", "-60.00dB", "-60.00dB"},
    };
    CParameterRig rig;
    for (const Case& c : krgCases)
    {
        // Sixteen bytes fit the longest input, "Harmonic Minor" at fourteen characters plus its
        // terminator.
        char szValue[16];
        SafeStringCopy(szValue, c.szIn, 16);
        rig.m_Process.AdjustValueText(c.iIndex, szValue);
        EXPECT_STREQ(szValue, c.szValue) << "index " << c.iIndex;
        char szDisplay[16];
        SafeStringCopy(szDisplay, c.szIn, 16);
        rig.m_Process.AdjustDisplayText(c.iIndex, szDisplay);
        EXPECT_STREQ(szDisplay, c.szDisplay) << "index " << c.iIndex;
    }
    // At 1.0 the scale is its last entry, and the full Shown path applies both adjustments.
    EXPECT_EQ(rig.Shown(pi_diatonicScale, 1.0f), "Hrmnc Min");
}

TEST(ProductParameters, RefusedManagerFailsTheDefinition)
{
    // This manager reports one exposed parameter, not 46. DefineParameters refuses it and leaves
    // that count unchanged.
    CParameterManager parameters;
    ASSERT_TRUE(parameters.Initialise(1, 0));
    CChannelManager inputs, outputs;
    CQELProcess process;
    process.Initialise(nullptr, &parameters, &inputs, &outputs, nullptr);
    EXPECT_FALSE(process.DefineParameters());
    EXPECT_EQ(parameters.GetExposedParameterCount(), 1);

    // A process never initialised with managers must refuse both definitions.
    CQELProcess unwired;
    EXPECT_FALSE(unwired.DefineParameters());
    EXPECT_FALSE(unwired.DefineChannels());
}

TEST(ProductTables, SyncRateLengthsAndTripletsOneUnitLow)
{
    for (int i = 0; i < kcSyncRates; ++i)
    {
        const SyncRateEntry& entry = g_rgSyncRates[i];
        SCOPED_TRACE(entry.szLabel);
        // The length in sixteenths is computed in double and rounded to float; for example, 1/64
        // gives exactly 0.25. The triplet entries at indices 1, 4, 7 and 10 must sit exactly one
        // float step toward zero below that rounded value.
        const float fNearest = static_cast<float>(16.0 * entry.iNumerator / entry.iDenominator);
        const bool bTriplet = i == 1 || i == 4 || i == 7 || i == 10;
        EXPECT_EQ(entry.fSixteenths, bTriplet ? std::nextafter(fNearest, 0.0f) : fNearest);
        if (i > 0)
        {
            // The lengths must rise strictly, so the table runs from shortest to longest.
            EXPECT_GT(entry.fSixteenths, g_rgSyncRates[i - 1].fSixteenths);
        }
    }
    EXPECT_STREQ(g_rgSyncRates[0].szLabel, "1/64");
    EXPECT_STREQ(g_rgSyncRates[2].szLabel, "1/64.");
    EXPECT_STREQ(g_rgSyncRates[13].szLabel, "1/2t");
    EXPECT_STREQ(g_rgSyncRates[18].szLabel, "2/1");
}

TEST(ProductTables, TrackingSpeeds)
{
    // The detector history grows by one per speed, from 5 at index 0 to 20 at index 15.
    for (int i = 0; i < kcTrackingSpeeds; ++i)
        EXPECT_EQ(g_rgTrackingSpeeds[i].iDetectorHistory, 5 + i);
    const int krgRatioHistory[kcTrackingSpeeds] = {2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 7, 7};
    const float krgGlide[kcTrackingSpeeds] = {0.01f,   0.005f, 0.0025f, 0.001f, 0.01f,   0.005f, 0.0025f, 0.001f,
                                              0.01f,   0.005f, 0.0025f, 0.001f, 0.01f,   0.05f,  0.0025f, 0.0005f};
    for (int i = 0; i < kcTrackingSpeeds; ++i)
    {
        EXPECT_EQ(g_rgTrackingSpeeds[i].iRatioHistory, krgRatioHistory[i]) << i;
        // Glide rates are compared exactly, so each table entry must be the same float literal.
        EXPECT_EQ(g_rgTrackingSpeeds[i].fGlideRate, krgGlide[i]) << i;
    }
}
