/*
 * Defines the product's parameters, channels and value texts for the framework core, builds the
 * engine graph and turns each parameter change into events on the audio stream. Each change passes
 * through a CEventBuilder set to supersede earlier waiting events. PostParameterEvents maps a
 * global parameter to a smoother value, a connection or a module event, and a line parameter,
 * decoded by its offset within the line, to the line's smoother or to CVeltoGraph's wiring calls.
 * m_rgiWiredMode remembers each line's wired mode between changes and is set to unknown whenever
 * the graph is built.
 */
#include "Velto/process/CQELProcess.h"

#include "Velto/modules/VeltoModuleTypes.h"
#include "Velto/process/CVeltoGraph.h"
#include "Velto/process/GraphKeys.h"
#include "Velto/process/ParameterIndex.h"
#include "Velto/process/ProductTables.h"
#include "Velto/process/ValueCounts.h"
#include "Velto/shared/Meters.h"
#include "qel/channel/CChannelManager.h"
#include "qel/guievent/qel_editorevents.h"
#include "qel/core/qel_types.h"
#include "qel/state/CParameterManager.h"
#include "kab/flow/CAudioStreamHandle.h"
#include "kab/flow/CEvent.h"
#include "kab/flow/CEventBuilder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{
// The dB parameters' default: 0.0005 dB on the -60..6 dB range.
const float kfUnityGain = 0.909098983f;

struct ParameterDefinition
{
    const char* szName;
    ScaleType stProcess;
    float fProcessMin;
    float fProcessMax;
    ScaleType stDisplay;
    float fDisplayMin;
    float fDisplayMax;
    int cDecimals;
    const char* szUnit;
    bool bHasDefault;
    float fDefault;
};

// A stepped parameter: its values 0 to cValues - 1, processed and shown as
// the step.
constexpr ParameterDefinition Stepped(const char* szName, int cValues, const char* szUnit = "",
                                      bool bHasDefault = false, float fDefault = 0.0f)
{
    // Example: three values give the range 0..2 on both scales, shown with no decimals.
    const float fLast = static_cast<float>(cValues - 1);
    return {szName, st_enum, 0.0f, fLast, st_enum, 0.0f, fLast, 0, szUnit, bHasDefault, fDefault};
}

// Indexed by the global parameter ids, so the entries must follow their order from 0 up to
// pi_firstLine.
const ParameterDefinition krgGlobalParameters[pi_firstLine] = {
    {"InputGain", st_logarithm, -60.0f, 6.0f, st_logarithm, -60.0f, 6.0f, 2, "dB", true, kfUnityGain},
    {"MasterVolume", st_logarithm, -60.0f, 6.0f, st_logarithm, -60.0f, 6.0f, 2, "dB", true, kfUnityGain},
    Stepped("TrackInput", ValueCount(pi_trackInput)),
    Stepped("DiatonicKey", ValueCount(pi_diatonicKey)),
    Stepped("DiatonicScale", ValueCount(pi_diatonicScale)),
    Stepped("TrackingSpeed", ValueCount(pi_trackingSpeed), "", true, 0.5f),
    {"DryVolume", st_logarithm, -60.0f, 6.0f, st_logarithm, -60.0f, 6.0f, 2, "dB", true, kfUnityGain},
    {"LFORate", st_squared, 0.01f, 20.0f, st_squared, 0.01f, 20.0f, 2, "Hz", false, 0.0f},
    Stepped("LFOTempoSync", ValueCount(pi_lfoTempoSync)),
    Stepped("LFOSyncRate", ValueCount(pi_lfoSyncRate), "", true, 0.5f),
};

// Names without their "DelayN" prefix. The volume's default is the first
// line's; the other two lines start silent (krgLineVolumeDefaults).
const ParameterDefinition krgLineParameters[kcLineParameters] = {
    Stepped("Mode", LineValueCount(lp_mode)),
    Stepped("Transpose", LineValueCount(lp_transpose), "st", true, 0.5f),
    {"Detune", st_linear, -0.5f, 0.5f, st_linear, -50.0f, 50.0f, 0, "cents", true, 0.5f},
    Stepped("Interval", LineValueCount(lp_interval), "", true, 0.5f),
    {"Time", st_squared, 100.0f, 2000.0f, st_squared, 100.0f, 2000.0f, 2, "ms", true, 0.419899821f},
    Stepped("TempoSync", LineValueCount(lp_tempoSync)),
    Stepped("SyncRate", LineValueCount(lp_syncRate), "", true, 0.5f),
    {"Feedback", st_linear, 0.0f, 0.99f, st_linear, 0.0f, 100.0f, 2, "%", false, 0.0f},
    {"Pan", st_linear, 0.0f, 1.0f, st_described, 0.0f, 200.0f, 0, "", true, 0.5f},
    {"Volume", st_logarithm, -60.0f, 6.0f, st_logarithm, -60.0f, 6.0f, 2, "dB", true, kfUnityGain},
    {"PitchMod", st_cubed, 0.0f, 12.0f, st_cubed, 0.0f, 12.0f, 2, "st", false, 0.0f},
    {"TimeMod", st_cubed, 0.0f, 10.0f, st_cubed, 0.0f, 100.0f, 2, "%", false, 0.0f},
};

// The normalised default of each line's volume; 0 is the bottom of the -60..6 dB range.
const float krgLineVolumeDefaults[kcLines] = {kfUnityGain, 0.0f, 0.0f};

// Names of the stepped values, indexed by step, for DescribeValue.
const char* const krgTrackInputs[] = {"Left", "Mix", "Right"};
const char* const krgKeys[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const char* const krgScales[] = {"Major",      "Dorian",  "Phrygian", "Lydian",
                                 "Mixolydian", "Aeolian", "Locrian",  "Harmonic Minor"};
const char* const krgSwitch[] = {"Off", "On"};
const char* const krgModes[] = {"Chromatic", "Recursive", "Diatonic"};
const char* const krgIntervals[] = {"-Octave", "-Seventh", "-Sixth",  "-Fifth",  "-Fourth",
                                    "-Third",  "-Second",  "Unison",  "+Second", "+Third",
                                    "+Fourth", "+Fifth",   "+Sixth",  "+Seventh", "+Octave"};

// Stops the build if a name table's length differs from its parameter's value count.
static_assert(std::size(krgTrackInputs) == kcTrackInputs && std::size(krgKeys) == kcDiatonicKeys
                  && std::size(krgScales) == kcDiatonicScales && std::size(krgSwitch) == kcSwitchValues
                  && std::size(krgModes) == kcDelayModes && std::size(krgIntervals) == kcIntervals,
              "every value of a named parameter has a name");

// The text for a step, or null when the step is outside the table, which DescribeValue then shows
// as "?".
template <int N>
const char* Pick(const char* const (&rgszTexts)[N], int iValue)
{
    return iValue >= 0 && iValue < N ? rgszTexts[iValue] : nullptr;
}

// Sets the name, the processing scale, the display scale and then the default; && stops at the
// first call the manager refuses, and a parameter without a default skips the last call.
bool Define(CParameterManager& parameters, int iIndex, const char* szName, const ParameterDefinition& definition,
            bool bHasDefault, float fDefault)
{
    return parameters.SetParameterName(iIndex, szName)
        && parameters.SetParameterProcess(iIndex, definition.stProcess, definition.fProcessMin,
                                          definition.fProcessMax)
        && parameters.SetParameterDisplay(iIndex, definition.stDisplay, definition.fDisplayMin,
                                          definition.fDisplayMax, definition.cDecimals, definition.szUnit)
        && (!bHasDefault || parameters.SetDefaultValue(iIndex, fDefault));
}
}

// Two inputs and two outputs, 24 program slots, and output written over rather than added to.
CQELProcess::CQELProcess()
{
    m_cInputChannels = 2;
    m_cOutputChannels = 2;
    m_cProgramSlots = 24;
    m_bAccumulateOutput = false;
    m_nTimingGranularity = 16;
}

CQELProcess::~CQELProcess() = default;

bool CQELProcess::DefineParameters()
{
    // A manager that cannot hold the parameters leaves the product unusable:
    // the core must learn of it and report that it could not be initialised.
    if (m_pParameterManager == nullptr || !m_pParameterManager->Initialise(kcParameters, 0))
        return false;
    CParameterManager& parameters = *m_pParameterManager;
    // Global parameters take indexes 0 to pi_firstLine - 1 in table order.
    for (int i = 0; i < pi_firstLine; ++i)
    {
        const ParameterDefinition& definition = krgGlobalParameters[i];
        if (!Define(parameters, i, definition.szName, definition, definition.bHasDefault, definition.fDefault))
            return false;
    }
    for (int iLine = 0; iLine < kcLines; ++iLine)
        for (int iOffset = 0; iOffset < kcLineParameters; ++iOffset)
        {
            const ParameterDefinition& definition = krgLineParameters[iOffset];
            char szName[16];
            // A name such as "Delay1TempoSync" takes 15 characters plus the terminator, filling
            // the buffer exactly.
            std::snprintf(szName, sizeof szName, "Delay%d%s", iLine + 1, definition.szName);
            // Only the volume's default varies by line; every other line parameter uses the
            // table's.
            const float fDefault = iOffset == lp_volume ? krgLineVolumeDefaults[iLine] : definition.fDefault;
            if (!Define(parameters, LineParameterIndex(iLine, iOffset), szName, definition, definition.bHasDefault,
                        fDefault))
                return false;
        }
    return true;
}

bool CQELProcess::BuildGraph(float)
{
    if (m_pAudioStream == nullptr)
        return false;
    // Every line's wiring is unknown in a new graph, so the first mode change of each line posts
    // its whole wiring.
    m_rgiWiredMode.fill(kiModeUnknown);
    CEventBuilder builder;
    builder.SetStream(m_pAudioStream);
    return CVeltoGraph::Build(*m_pAudioStream, builder);
}

bool CQELProcess::DefineChannels()
{
    if (m_pInputManager == nullptr || m_pOutputManager == nullptr)
        return false;
    // Two input and two output channels, named "1" and "2"; the first refused channel ends the
    // chain and the call fails.
    return m_pInputManager->AddChannel("1", true) && m_pInputManager->AddChannel("2", true)
        && m_pOutputManager->AddChannel("1", true) && m_pOutputManager->AddChannel("2", true);
}

void CQELProcess::DescribeValue(int iIndex, int iValue, char szText[16])
{
    const char* szFound = nullptr;
    char szNumber[16];
    // Global parameters are matched by index. Any other global index returns with szText
    // untouched, as does an index outside every range.
    if (iIndex >= 0 && iIndex < pi_firstLine)
    {
        switch (iIndex)
        {
        case pi_trackInput: szFound = Pick(krgTrackInputs, iValue); break;
        case pi_diatonicKey: szFound = Pick(krgKeys, iValue); break;
        case pi_diatonicScale: szFound = Pick(krgScales, iValue); break;
        // Speeds are shown counting from 1, so step 0 reads "1".
        case pi_trackingSpeed:
            if (iValue >= 0 && iValue < kcUsedTrackingSpeeds)
            {
                std::snprintf(szNumber, sizeof szNumber, "%d", iValue + 1);
                // szNumber lives until the copy at the end, so pointing at it is enough.
                szFound = szNumber;
            }
            break;
        case pi_lfoTempoSync: szFound = Pick(krgSwitch, iValue); break;
        // The LFO lists the note lengths from the longest down.
        case pi_lfoSyncRate:
            // Example: step 0 shows the last entry of g_rgSyncRates, the same order
            // PostParameterEvents uses for this parameter.
            if (iValue >= 0 && iValue < kcSyncRates)
                szFound = g_rgSyncRates[kcSyncRates - 1 - iValue].szLabel;
            break;
        default: return;
        }
    }
    else if (iIndex >= pi_firstLine && iIndex < kcParameters)
    {
        // A line parameter is known by its offset within its line, so every line shares these
        // texts.
        switch ((iIndex - pi_firstLine) % kcLineParameters)
        {
        case lp_mode: szFound = Pick(krgModes, iValue); break;
        case lp_transpose:
            if (iValue >= 0 && iValue < kcTransposeSteps)
            {
                // Steps count from the lowest transpose: step kiTransposeUnison reads "0" and the
                // steps below it read negative.
                std::snprintf(szNumber, sizeof szNumber, "%d", iValue - kiTransposeUnison);
                szFound = szNumber;
            }
            break;
        case lp_interval: szFound = Pick(krgIntervals, iValue); break;
        case lp_tempoSync: szFound = Pick(krgSwitch, iValue); break;
        case lp_syncRate:
            if (iValue >= 0 && iValue < kcSyncRates)
                szFound = g_rgSyncRates[iValue].szLabel;
            break;
        // Example: 100 reads "C", 30 reads "L 70%" and 150 reads "R 50%"; values past 0..200 read
        // "?".
        case lp_pan:
            if (iValue == 100)
                szFound = "C";
            else if (iValue >= 0 && iValue <= 200)
            {
                std::snprintf(szNumber, sizeof szNumber, "%s %d%%", iValue < 100 ? "L" : "R",
                              iValue < 100 ? 100 - iValue : iValue - 100);
                szFound = szNumber;
            }
            break;
        default: return;
        }
    }
    else
        return;
    // Every handled case ends here, and a missing text becomes "?".
    SafeStringCopy(szText, szFound != nullptr ? szFound : "?", 16);
}

// A volume that silences its path reads "Off".
void CQELProcess::AdjustValueText(int iIndex, char szText[16])
{
    if (szText == nullptr)
        return;
    // The dry volume and every line's volume count; only the exact text at the bottom of the dB
    // range is replaced.
    const bool bSilenceable = iIndex == pi_dryVolume || (iIndex >= pi_firstLine && iIndex < kcParameters
                                                         && (iIndex - pi_firstLine) % kcLineParameters == lp_volume);
    if (bSilenceable && std::strcmp(szText, "-60.00dB") == 0)
        SafeStringCopy(szText, "Off", 16);
}

// The longest scale name is shortened to fit the editor's field.
void CQELProcess::AdjustDisplayText(int iIndex, char szText[16])
{
    // Only the exact full name is shortened; other scale names pass unchanged.
    if (szText != nullptr && iIndex == pi_diatonicScale && std::strcmp(szText, "Harmonic Minor") == 0)
        SafeStringCopy(szText, "Hrmnc Min", 16);
}

void CQELProcess::ProgramChanged(juce::AudioProcessorEditor* pEditor)
{
    // The engine is reset on every program change, with or without an open editor.
    Reset();
    if (pEditor == nullptr)
        return;
    // A new program starts with clear overload marks on every meter, in the
    // order of their ids.
    std::array<int, kcMeters> rgMeters{};
    for (size_t i = 0; i < rgMeters.size(); ++i)
        rgMeters[i] = g_rgMeters[i].iWidgetID;
    // Sorting gives id order whatever the order of g_rgMeters.
    std::sort(rgMeters.begin(), rgMeters.end());
    for (int iMeter : rgMeters)
        PostEditorEvent(pEditor, get_resetVUOverload, iMeter);
}

void CQELProcess::Reset()
{
    // Without a stream there is nothing to post to.
    if (m_pAudioStream == nullptr)
        return;
    CEventBuilder builder;
    builder.SetStream(m_pAudioStream);
    // A reset that no pass has taken yet is the same as this one.
    builder.SetSupersedes(true);
    CVeltoGraph::PostReset(builder);
}

void CQELProcess::WireChannels(int cActiveInputs, int cActiveOutputs)
{
    // Without a stream the channel counts are ignored.
    if (m_pAudioStream != nullptr)
        CVeltoGraph::WireChannels(*m_pAudioStream, cActiveInputs, cActiveOutputs);
}

void CQELProcess::ParameterChanged(int iSampleOffset, int iIndex, float fPlainValue)
{
    // Calls made before a stream exists, and indexes outside the parameter range, post nothing.
    if (m_pAudioStream == nullptr || iIndex < 0 || iIndex >= kcParameters)
        return;
    // The builder commits its batch when it goes, also when an exception
    // passes, so the audio thread sees all of a change or nothing.
    CEventBuilder builder;
    builder.SetStream(m_pAudioStream);
    builder.SetDelta(iSampleOffset);
    // Every event of a change sets something (a value, a connection, a
    // switch): the parameter's latest value voids what an earlier change of it
    // left waiting, so changes made while no audio runs never pile up.
    builder.SetSupersedes(true);
    PostParameterEvents(builder, iIndex, fPlainValue);
}

// Within an event group (a program change) the batch reaches the engine as
// the changes' batches one by one would.
void CQELProcess::ParametersChanged(int iSampleOffset, const ChangedParameter* prgChanges, int cChanges)
{
    if (m_pAudioStream == nullptr)
        return;
    CEventBuilder builder;
    builder.SetStream(m_pAudioStream);
    builder.SetDelta(iSampleOffset);
    builder.SetSupersedes(true);
    // Indexes outside the parameter range are skipped without ending the batch, and all valid
    // changes share one builder.
    for (int i = 0; i < cChanges; ++i)
    {
        const ChangedParameter& change = prgChanges[i];
        if (change.iIndex >= 0 && change.iIndex < kcParameters)
            PostParameterEvents(builder, change.iIndex, change.fPlainValue);
    }
}

void CQELProcess::PostParameterEvents(CEventBuilder& builder, int iIndex, float fPlainValue)
{
    // Stepped parameters arrive as plain values and are read by truncation, so 2.0 is step 2.
    const int v = TruncateToInt(fPlainValue);
    // Sets the value of the smoother at iKey in the pre chain.
    auto setSmoother = [&builder](int iKey, float fValue) {
        builder.SetTarget(ct_pre, iKey);
        builder.SetValue(fValue);
    };
    // Each line has its own note-to-ratio module at gk_noteToRatio + iLine, and key, scale and
    // tracking events reach all of them.
    auto sendToRatioModules = [&builder](int etType, int iValue, float fValue) {
        for (int iLine = 0; iLine < kcLines; ++iLine)
        {
            builder.SetTarget(ct_pre, gk_noteToRatio + iLine);
            builder.Send(etType, iValue, fValue);
        }
    };
    // A source key of 0 connects from the null chain instead of the pre chain; the dry volume uses
    // this at zero gain.
    auto connectPre = [&builder](int iChain, int iKey, int iInput, int iSourceKey) {
        builder.SetTarget(iChain, iKey);
        builder.Connect(iSourceKey != 0 ? ct_pre : ct_null, iSourceKey, 0, iInput);
    };

    switch (iIndex)
    {
    case pi_inputGain: setSmoother(gk_inputGain, DecibelsToGain(fPlainValue)); return;
    case pi_masterVolume: setSmoother(gk_masterGain, DecibelsToGain(fPlainValue)); return;
    case pi_trackInput:
        // Track input 0 takes the left gain stage, 2 the right, and any other value the mix.
        connectPre(ct_pre, gk_tracker, 0, v == 0 ? gk_gainLeft : v == 2 ? gk_gainRight : gk_trackerMix);
        return;
    case pi_diatonicKey: sendToRatioModules(ve_setKey, v, 0.0f); return;
    case pi_diatonicScale: sendToRatioModules(ve_setScale, v, 0.0f); return;
    case pi_trackingSpeed:
    {
        // Steps past the used speeds post nothing.
        if (v < 0 || v >= kcUsedTrackingSpeeds)
            return;
        const TrackingSpeedEntry& entry = g_rgTrackingSpeeds[v];
        builder.SetTarget(ct_pre, gk_tracker);
        builder.Send(ve_setTracking, entry.iDetectorHistory, 0.0f);
        sendToRatioModules(ve_setTracking, entry.iRatioHistory, entry.fGlideRate);
        // The tracker's latency in samples times 1000, divided by the sample
        // rate in the graph: milliseconds.
        setSmoother(gk_trackerLatency, static_cast<float>(entry.iDetectorHistory * 256 * 1000));
        return;
    }
    case pi_dryVolume:
    {
        const float fGain = DecibelsToGain(fPlainValue);
        setSmoother(gk_dryGain, fGain);
        // A gain of exactly zero connects both mixers' dry inputs to the null chain instead of the
        // dry signal.
        connectPre(ct_post, gk_mixerLeft, 0, fGain != 0.0f ? gk_dryLeft : 0);
        connectPre(ct_post, gk_mixerRight, 0, fGain != 0.0f ? gk_dryRight : 0);
        return;
    }
    case pi_lfoRate: setSmoother(gk_lfoRate, fPlainValue); return;
    // With tempo sync off the LFO runs from the free phasor; with it on, from the tempo phasor.
    case pi_lfoTempoSync: connectPre(ct_pre, gk_lfo, 0, v == 0 ? gk_freePhasor : gk_tempoPhasor); return;
    case pi_lfoSyncRate:
    {
        if (v < 0 || v >= kcSyncRates)
            return;
        // Reversed as in DescribeValue, so the text shown and the note length posted agree.
        const SyncRateEntry& entry = g_rgSyncRates[kcSyncRates - 1 - v];
        builder.SetTarget(ct_pre, gk_tempoPhasor);
        builder.SetNumerator(entry.iNumerator);
        builder.SetDenominator(entry.iDenominator);
        return;
    }
    default: break;
    }

    const int iLine = (iIndex - pi_firstLine) / kcLineParameters;
    switch ((iIndex - pi_firstLine) % kcLineParameters)
    {
    case lp_mode:
        // Only what the new mode wires differently is posted; a refused post
        // leaves the line's wiring unknown, so the next change posts it all.
        if (v >= dm_chromatic && v <= dm_diatonic)
            m_rgiWiredMode[iLine] = CVeltoGraph::WireMode(builder, iLine, v, m_rgiWiredMode[iLine]) ? v : kiModeUnknown;
        return;
    case lp_transpose:
        // Step kiTransposeUnison becomes 0 semitones, and each step on either side moves by one.
        setSmoother(LineSmootherKey(iLine, gk_lineTranspose), fPlainValue - static_cast<float>(kiTransposeUnison));
        return;
    case lp_detune: setSmoother(LineSmootherKey(iLine, gk_lineDetune), fPlainValue); return;
    case lp_interval:
        builder.SetTarget(ct_pre, gk_noteToRatio + iLine);
        builder.Send(ve_setInterval, v, 0.0f);
        return;
    case lp_time: setSmoother(LineSmootherKey(iLine, gk_lineTime), fPlainValue); return;
    // Any positive value switches tempo sync on.
    case lp_tempoSync: CVeltoGraph::WireTempoSync(builder, iLine, fPlainValue > 0.0f); return;
    case lp_syncRate:
        // Lines read g_rgSyncRates in its own order, unlike the LFO, and post the rate in
        // sixteenths.
        if (v >= 0 && v < kcSyncRates)
            setSmoother(LineSmootherKey(iLine, gk_lineSyncRate), g_rgSyncRates[v].fSixteenths);
        return;
    case lp_feedback: setSmoother(LineSmootherKey(iLine, gk_lineFeedback), fPlainValue); return;
    case lp_pan: setSmoother(LineSmootherKey(iLine, gk_linePan), fPlainValue); return;
    // The line volume is posted to the graph as a linear gain.
    case lp_volume: CVeltoGraph::WireLineGain(builder, iLine, DecibelsToGain(fPlainValue)); return;
    // Both modulation depths go to CVeltoGraph in their processed ranges, up to 12 and up to 10.
    case lp_pitchMod: CVeltoGraph::WirePitchModulation(builder, iLine, fPlainValue); return;
    case lp_timeMod: CVeltoGraph::WireTimeModulation(builder, iLine, fPlainValue); return;
    default: return;
    }
}
