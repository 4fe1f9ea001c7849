/*
 * Builds the delay's audio-engine graph and rewires it while it runs. A pre chain holds the host
 * inputs, input and dry gains, the parameter smoothers, the LFO and the pitch tracker. Two dynamic
 * chains per line (left and right) each hold a transposer, a first-echo delay and a repeat delay.
 * A post chain balances, mixes and scales the lines to the host outputs. Build must run first and
 * leaves the mode-dependent inputs open: WireMode fills them per line, and the other Wire methods
 * post events that switch sync, gain and LFO depth. WireChannels reroutes the host channels
 * directly on the stream, and PostReset clears the delays and the feedback loop.
 */
#include "Velto/process/CVeltoGraph.h"

#include "Velto/modules/VeltoModules.h"
#include "Velto/process/GraphKeys.h"
#include "Velto/process/ParameterIndex.h"
#include "kab/flow/CAudioStreamHandle.h"
#include "kab/flow/CEvent.h"
#include "kab/flow/CEventBuilder.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_Results.h"

#include <array>
#include <cstdint>
#include <utility>

namespace
{
// Outputs of the transport module and the transposer.
const int kiStateSixteenthMs = 1;
const int kiStateSampleRate = 4;
// Output 1 of the transposer carries its compensation; the Chromatic and Recursive wirings
// subtract it from the delay time, and Build adds it to the tracker latency for Diatonic.
const int kiTransposerCompensation = 1;

// The first word of a delay message selects it; SendDelayMaximum puts the maximum in milliseconds
// in the second word.
const int kiDelayMaximumMessage = 0;
// The cap for both delays of every chain; the bounds set in Build keep the repeat time at 4000 and
// the first echo's at 3900, both under this 4100.
const int kiLineDelayMaximumMs = 4100;
// The cap for the tracker's two pre-delays, which hold the gained input back by the tracker
// latency for Diatonic mode.
const int kiTrackerDelayMaximumMs = 240;
const int kcMeterSize = 256;
// The meters' size event then allocates nothing on the audio thread.
static_assert(kcMeterSize <= CModule_Results::kcReservedValues, "the meters outgrow the results' storage");

// Glide times in ms of the pre-chain smoothers; a line's feedback smoother
// keeps the engine's default.
struct GlideTime
{
    int iFirstLineKey;
    float fMilliseconds;
};

// Each entry names the first line's smoother key; LineSmootherKey maps it to every line's copy
// when Build posts the glides.
const GlideTime krgLineGlides[] = {
    {gk_lineTime, 450.0f},      {gk_lineSyncRate, 450.0f}, {gk_lineVolume, 50.0f}, {gk_lineTranspose, 20.0f},
    {gk_lineDetune, 20.0f},     {gk_linePitchMod, 150.0f}, {gk_lineTimeMod, 250.0f}, {gk_linePan, 50.0f},
};

// The source of a connection made by the mode wiring.
enum WiringSource : int16_t
{
    // The source key and output are in the very chain being wired, so one table entry serves every
    // chain.
    ws_sameChain,
    // The line's side of the gained input, or of the tracker's pre-delayed input.
    ws_gainedInput,
    // Both gained and delayed sources resolve per side: the left chain takes the left module of
    // the pre chain and the right chain the right one.
    ws_delayedInput
};

// Keys, inputs and outputs in 16 bits: a program change on the audio thread
// reads the mode wirings, and the three then take six cache lines, not ten.
struct ModeConnection
{
    int16_t iKey;
    int16_t iInput;
    WiringSource wsSource;
    int16_t iSourceKey;
    int16_t iSourceOutput;
};

struct ModeWiring
{
    // Posted to gk_pitchBounds of both chains; Chromatic and Recursive clamp semitones, Diatonic a
    // ratio between 0.5 and 2.
    float fUpperBound;
    float fLowerBound;
    ModeConnection rgConnections[10];
    // At most ten, so a mode's set of connections fits as bits 0 to 9 of the uint32_t masks below.
    int cConnections;
};

// Chromatic transposes the input once before the delays; Recursive transposes
// the feedback sum, so each repeat again; Diatonic is Chromatic on the
// pre-delayed input with the tracked ratio, the bounds limiting a ratio
// instead of semitones.
alignas(64) constexpr ModeWiring krgModeWirings[3] = {
    {12.0f,
     -12.0f,
     {{gk_timeMinusCompensation, 1, ws_sameChain, gk_transposer, kiTransposerCompensation},
      {gk_pitchBounds, 0, ws_sameChain, gk_pitchSum, 0},
      {gk_semitonesToRatio, 0, ws_sameChain, gk_pitchBounds, 0},
      {gk_transposer, 0, ws_gainedInput, 0, 0},
      {gk_transposer, 1, ws_sameChain, gk_semitonesToRatio, 0},
      {gk_feedbackSum, 0, ws_sameChain, gk_firstEchoFeedback, 0},
      {gk_repeatDelay, 0, ws_sameChain, gk_feedbackSum, 0},
      {gk_repeatDelay, 1, ws_sameChain, gk_repeatBounds, 0},
      {gk_lineGain, 0, ws_sameChain, gk_echoSum, 0},
      {gk_repeatFeedback, 0, ws_sameChain, gk_repeatDelay, 0}},
     10},
    {12.0f,
     -12.0f,
     {{gk_timeMinusCompensation, 1, ws_sameChain, gk_transposer, kiTransposerCompensation},
      {gk_pitchBounds, 0, ws_sameChain, gk_pitchSum, 0},
      {gk_semitonesToRatio, 0, ws_sameChain, gk_pitchBounds, 0},
      {gk_feedbackSum, 0, ws_gainedInput, 0, 0},
      {gk_transposer, 0, ws_sameChain, gk_feedbackSum, 0},
      {gk_transposer, 1, ws_sameChain, gk_semitonesToRatio, 0},
      {gk_repeatDelay, 0, ws_sameChain, gk_transposer, 0},
      {gk_repeatDelay, 1, ws_sameChain, gk_firstEchoBounds, 0},
      {gk_lineGain, 0, ws_sameChain, gk_repeatDelay, 0},
      {gk_repeatFeedback, 0, ws_sameChain, gk_feedbackFilter, 0}},
     10},
    {2.0f,
     0.5f,
     {{gk_timeMinusCompensation, 1, ws_sameChain, gk_compensationPlusLatency, 0},
      {gk_semitonesToRatio, 0, ws_sameChain, gk_diatonicDetune, 0},
      {gk_pitchBounds, 0, ws_sameChain, gk_diatonicRatio, 0},
      {gk_transposer, 0, ws_delayedInput, 0, 0},
      {gk_transposer, 1, ws_sameChain, gk_pitchBounds, 0},
      {gk_feedbackSum, 0, ws_sameChain, gk_firstEchoFeedback, 0},
      {gk_repeatDelay, 0, ws_sameChain, gk_feedbackSum, 0},
      {gk_repeatDelay, 1, ws_sameChain, gk_repeatBounds, 0},
      {gk_lineGain, 0, ws_sameChain, gk_echoSum, 0},
      {gk_repeatFeedback, 0, ws_sameChain, gk_repeatDelay, 0}},
     10},
};
// Every mode feeds the same ten inputs, only from other sources, so rewiring just the connections
// whose source differs leaves no input still wired for the old mode.
static_assert(sizeof(krgModeWirings) <= 6 * 64, "the mode wirings take six cache lines");

// A run of graph calls that stops at the first one the engine refuses.
class CGraphCalls
{
public:
    // Holds the stream by reference, so it must not outlive the stream passed to Build.
    explicit CGraphCalls(CAudioStreamHandle& stream) : m_Stream(stream) {}

    void Add(int iType, int iChain, int iKey)
    {
        // Once a call fails, the && short-circuits and no later Add or Connect reaches the stream,
        // so the graph stops at the first refusal.
        m_bOk = m_bOk && m_Stream.AddModule(iType, iChain, iKey);
    }
    void Connect(int iSourceChain, int iSourceKey, int iSourceOutput, int iChain, int iKey, int iInput)
    {
        m_bOk = m_bOk && m_Stream.Connect(iSourceChain, iSourceKey, iSourceOutput, iChain, iKey, iInput);
    }
    // A pre-chain smoother of every line into an input of both chains of its line.
    void ConnectLines(int iFirstLineKey, int iKey, int iInput)
    {
        // The smoother of line n feeds only the two chains of line n; all lines share the module
        // key, which is distinguished by chain.
        for (int iLine = 0; iLine < kcLines; ++iLine)
        {
            const int iSource = LineSmootherKey(iLine, iFirstLineKey);
            Connect(ct_pre, iSource, 0, LeftChain(iLine), iKey, iInput);
            Connect(ct_pre, iSource, 0, RightChain(iLine), iKey, iInput);
        }
    }
    // Folds in the result of a stream call made outside Add and Connect, with the same
    // stop-at-first-failure rule.
    void Check(bool bResult) { m_bOk = m_bOk && bResult; }
    bool IsOk() const { return m_bOk; }

private:
    CAudioStreamHandle& m_Stream;
    bool m_bOk = true;
};

void SendDelayMaximum(CAudioStreamHandle& stream, int iChain, int iKey, int iMilliseconds)
{
    // The message is two 32-bit words: the message selector, then the maximum delay in
    // milliseconds.
    int32_t rgiMessage[2] = {kiDelayMaximumMessage, iMilliseconds};
    stream.SendMessage(iChain, iKey, rgiMessage);
}

// Up and down slew get the same time, so a value glides equally in both directions.
void SetGlide(CEventBuilder& builder, int iKey, float fMilliseconds)
{
    builder.SetTarget(ct_pre, iKey);
    builder.SetSlewUpTime(fMilliseconds);
    builder.SetSlewDownTime(fMilliseconds);
}

bool SetBounds(CEventBuilder& builder, int iChain, int iKey, float fUpper, float fLower)
{
    builder.SetTarget(iChain, iKey);
    // The upper bound is posted and stored before the lower one is attempted, so a failed upper
    // bound still lets the lower bound be posted.
    const bool bUpper = builder.SetUpperBound(fUpper);
    return builder.SetLowerBound(fLower) && bUpper;
}

bool ConnectInput(CEventBuilder& builder, int iChain, int iKey, int iInput, int iSourceChain, int iSourceKey,
                  int iSourceOutput)
{
    // The builder's target is the receiving module; Connect names the source and the target's
    // input.
    builder.SetTarget(iChain, iKey);
    return builder.Connect(iSourceChain, iSourceKey, iSourceOutput, iInput);
}

void DisconnectInput(CEventBuilder& builder, int iChain, int iKey, int iInput)
{
    // A ct_null source with key 0 is the builder's way of leaving the input unconnected.
    ConnectInput(builder, iChain, iKey, iInput, ct_null, 0, 0);
}

constexpr bool SameConnection(const ModeConnection& a, const ModeConnection& b)
{
    return a.iKey == b.iKey && a.iInput == b.iInput && a.wsSource == b.wsSource && a.iSourceKey == b.iSourceKey
        && a.iSourceOutput == b.iSourceOutput;
}

// Which of a mode's connections a line wired for another mode lacks, one bit
// each.
constexpr uint32_t ConnectionsToMake(const ModeWiring& wiring, const ModeWiring& present)
{
    // Connections are matched whole and regardless of their position in the other table; bit i
    // stands for wiring.rgConnections[i].
    uint32_t uConnections = 0;
    for (int i = 0; i < wiring.cConnections; ++i)
    {
        bool bMade = false;
        for (int j = 0; j < present.cConnections && !bMade; ++j)
            bMade = SameConnection(wiring.rgConnections[i], present.rgConnections[j]);
        if (!bMade)
            uConnections |= 1u << i;
    }
    return uConnections;
}

// ConnectionsToMake for every new mode (first index) and present mode.
constexpr std::array<std::array<uint32_t, 3>, 3> MakeModeChanges()
{
    // Computed at compile time, so a mode change on the audio thread only reads a mask. The
    // diagonal is always 0, since a mode already wired needs nothing new.
    std::array<std::array<uint32_t, 3>, 3> rgChanges{};
    for (size_t iMode = 0; iMode < 3; ++iMode)
        for (size_t iPresent = 0; iPresent < 3; ++iPresent)
            rgChanges[iMode][iPresent] = ConnectionsToMake(krgModeWirings[iMode], krgModeWirings[iPresent]);
    return rgChanges;
}
// Chromatic over Diatonic, for example, gives bits 0 to 4 (31): the compensation, pitchBounds,
// semitonesToRatio and both transposer inputs differ, while the five feedback and output entries
// already match.
constexpr std::array<std::array<uint32_t, 3>, 3> krgModeChanges = MakeModeChanges();

bool WireModeOfChain(CEventBuilder& builder, int iChain, const ModeWiring& wiring, bool bBounds, uint32_t uConnections,
                     int iGainedKey, int iDelayedKey)
{
    // The bounds are posted only when asked; for instance, Chromatic and Recursive share ±12 and
    // skip this step.
    bool bPosted = !bBounds || SetBounds(builder, iChain, gk_pitchBounds, wiring.fUpperBound, wiring.fLowerBound);
    for (int i = 0; i < wiring.cConnections; ++i)
    {
        // A clear bit means the present wiring already has this connection.
        if ((uConnections >> i & 1u) == 0)
            continue;
        const ModeConnection& c = wiring.rgConnections[i];
        switch (c.wsSource)
        {
        case ws_sameChain:
            // The call comes before && bPosted, so every connection is still posted after an
            // earlier one failed; the result reports whether any failed.
            bPosted = ConnectInput(builder, iChain, c.iKey, c.iInput, iChain, c.iSourceKey, c.iSourceOutput) && bPosted;
            break;
        case ws_gainedInput:
            bPosted = ConnectInput(builder, iChain, c.iKey, c.iInput, ct_pre, iGainedKey, 0) && bPosted;
            break;
        case ws_delayedInput:
            bPosted = ConnectInput(builder, iChain, c.iKey, c.iInput, ct_pre, iDelayedKey, 0) && bPosted;
            break;
        }
    }
    return bPosted;
}

// Connects an input from a source, or disconnects it for a source key of 0.
void Rewire(CAudioStreamHandle& stream, int iChain, int iKey, int iInput, int iSourceChain, int iSourceKey,
            int iSourceOutput = 0)
{
    // Source key 0 means no source: the input is connected from ct_null instead, which is how the
    // channel wiring switches a path off.
    if (iSourceKey == 0)
        stream.Connect(ct_null, 0, 0, iChain, iKey, iInput);
    else
        stream.Connect(iSourceChain, iSourceKey, iSourceOutput, iChain, iKey, iInput);
}

// A line's four inputs fed by the left chain's LFO depth product, or none.
void WireDepth(CEventBuilder& builder, int iLine, bool bConnected, int iDepthKey, int iFirstKey, int iFirstInput,
               int iSecondKey, int iSecondInput)
{
    // Every target reads the left chain's depth product, so both sides of a line get one identical
    // modulation signal.
    const int iLeft = LeftChain(iLine);
    const int iRight = RightChain(iLine);
    // The first two targets are iFirstKey in both chains; the last two are iSecondKey.
    const int krgTargets[4][2] = {
        {iLeft, iFirstKey}, {iRight, iFirstKey}, {iLeft, iSecondKey}, {iRight, iSecondKey}};
    for (int i = 0; i < 4; ++i)
    {
        // Entries 0 and 1 take iFirstInput, and entries 2 and 3 take iSecondInput.
        const int iInput = i < 2 ? iFirstInput : iSecondInput;
        if (bConnected)
            ConnectInput(builder, krgTargets[i][0], krgTargets[i][1], iInput, iLeft, iDepthKey, 0);
        else
            DisconnectInput(builder, krgTargets[i][0], krgTargets[i][1], iInput);
    }
}
}

// Adds all modules, makes the connections fixed for every mode, configures the host I/O, posts
// initial settings and starts the stream. It returns false as soon as the engine refuses a module,
// connection or I/O mapping. The mode inputs stay open until WireMode runs for each line.
bool CVeltoGraph::Build(CAudioStreamHandle& stream, CEventBuilder& builder)
{
    CGraphCalls graph(stream);
    stream.SetVoiceManagerType(1);
    // Two dynamic chains per line: LeftChain(iLine) and RightChain(iLine).
    graph.Check(stream.SetDynamicChainCount(2 * kcLines));

    for (const ModuleTypeFactory& type : kprgVeltoModules)
        stream.RegisterModule(type.iType, type.pfnFactory);

    graph.Add(mt_buffer, ct_pre, gk_hostInLeft);
    graph.Add(mt_buffer, ct_pre, gk_hostInRight);
    graph.Add(mt_results, ct_pre, gk_inMeterLeft);
    graph.Add(mt_results, ct_pre, gk_inMeterRight);
    graph.Add(mt_copy, ct_post, gk_hostOutLeft);
    graph.Add(mt_copy, ct_post, gk_hostOutRight);
    // Smoothers for the global gains and the LFO rate, each with its own key in the pre chain.
    for (int iKey : {gk_inputGain, gk_masterGain, gk_dryGain, gk_lfoRate})
        graph.Add(mt_inertiaV, ct_pre, iKey);
    // One smoother for every key from gk_lineTime through gk_lastLineSmoother, which covers each
    // line's copy of every per-line parameter.
    for (int iKey = gk_lineTime; iKey <= gk_lastLineSmoother; ++iKey)
        graph.Add(mt_inertiaV, ct_pre, iKey);
    graph.Add(mt_state, ct_pre, gk_state);
    graph.Add(mt_smoother, ct_pre, gk_sixteenthSmoother);
    graph.Add(mt_static, ct_pre, gk_feedbackCutoff);
    graph.Add(mt_2Multiply, ct_pre, gk_gainLeft);
    graph.Add(mt_2Multiply, ct_pre, gk_gainRight);
    graph.Add(mt_linearCrossfade, ct_pre, gk_trackerMix);
    graph.Add(mt_2Multiply, ct_pre, gk_dryLeft);
    graph.Add(mt_2Multiply, ct_pre, gk_dryRight);
    for (int iLine = 0; iLine < kcLines; ++iLine)
        graph.Add(vm_2Balance2, ct_post, gk_balance + iLine);
    graph.Add(mt_mixer, ct_post, gk_mixerLeft);
    graph.Add(mt_mixer, ct_post, gk_mixerRight);
    graph.Add(mt_2Multiply, ct_post, gk_masterLeft);
    graph.Add(mt_2Multiply, ct_post, gk_masterRight);
    graph.Add(mt_results, ct_post, gk_outMeterLeft);
    graph.Add(mt_results, ct_post, gk_outMeterRight);

    // The smoothed input gain scales both host channels; WireChannels connects the host inputs to
    // input 0 of the gain multipliers.
    graph.Connect(ct_pre, gk_inputGain, 0, ct_pre, gk_gainLeft, 1);
    graph.Connect(ct_pre, gk_inputGain, 0, ct_pre, gk_gainRight, 1);
    graph.Connect(ct_pre, gk_gainLeft, 0, ct_pre, gk_dryLeft, 0);
    graph.Connect(ct_pre, gk_dryGain, 0, ct_pre, gk_dryLeft, 1);
    graph.Connect(ct_pre, gk_gainRight, 0, ct_pre, gk_dryRight, 0);
    graph.Connect(ct_pre, gk_dryGain, 0, ct_pre, gk_dryRight, 1);

    // Modules added to ct_allDynamic get one instance in every line's left and right chain, all
    // under the same key.
    const struct
    {
        int iType;
        int iKey;
    } krgVoiceModules[] = {
        {mt_4Add, gk_pitchSum},          {mt_bounds, gk_pitchBounds},        {vm_2Pow, gk_semitonesToRatio},
        {mt_2Add, gk_diatonicDetune},    {mt_2Multiply, gk_diatonicRatio},   {mt_2Multiply, gk_syncedTime},
        {mt_copy, gk_delayTime},         {mt_2Add, gk_modulatedTime},        {mt_2Add, gk_compensatedTime},
        {vm_velto, gk_transposer},       {mt_2Add, gk_feedbackSum},          {mt_delay, gk_repeatDelay},
        {mt_2Multiply, gk_repeatFeedback}, {mt_2Multiply, gk_firstEchoFeedback}, {mt_delay, gk_firstEcho},
        {mt_2Add, gk_echoSum},           {mt_2Subtract, gk_timeMinusCompensation}, {mt_2Multiply, gk_lineGain},
        {mt_genFilter, gk_feedbackFilter}, {mt_bounds, gk_repeatBounds},     {mt_bounds, gk_firstEchoBounds},
    };
    for (const auto& module : krgVoiceModules)
        graph.Add(module.iType, ct_allDynamic, module.iKey);
    graph.Add(mt_phasorTempo, ct_pre, gk_tempoPhasor);
    graph.Add(mt_phasorHz, ct_pre, gk_freePhasor);
    graph.Add(mt_lfo, ct_pre, gk_lfo);
    graph.Add(mt_2Multiply, ct_allDynamic, gk_lfoPitchDepth);
    graph.Add(mt_2Multiply, ct_allDynamic, gk_lfoTimeDepth);
    // One tracker serves all lines; each line converts its note into a ratio separately, and
    // WireLineGain later routes that ratio to the line's diatonicRatio.
    graph.Add(vm_pitchGuess, ct_pre, gk_tracker);
    for (int iLine = 0; iLine < kcLines; ++iLine)
        graph.Add(vm_noteToRatio, ct_pre, gk_noteToRatio + iLine);
    graph.Add(mt_delay, ct_pre, gk_trackerDelayLeft);
    graph.Add(mt_delay, ct_pre, gk_trackerDelayRight);
    graph.Add(mt_2Divide, ct_pre, gk_trackerLatency);
    graph.Add(mt_2Add, ct_allDynamic, gk_compensationPlusLatency);
    graph.Add(mt_linearCrossfade, ct_post, gk_masterFade);

    graph.Connect(ct_pre, gk_lfoRate, 0, ct_pre, gk_freePhasor, 0);
    graph.Connect(ct_pre, gk_lfo, 0, ct_allDynamic, gk_lfoPitchDepth, 0);
    graph.Connect(ct_pre, gk_lfo, 0, ct_allDynamic, gk_lfoTimeDepth, 0);
    graph.ConnectLines(gk_linePitchMod, gk_lfoPitchDepth, 1);
    graph.ConnectLines(gk_lineTimeMod, gk_lfoTimeDepth, 1);
    // The sample rate from the state module is the divisor in the tracker latency; that latency
    // both pre-delays the tracker paths and adds to the Diatonic compensation.
    graph.Connect(ct_pre, gk_state, kiStateSampleRate, ct_pre, gk_trackerLatency, 1);
    // The gained input, held back by the tracker latency, is the ws_delayedInput source for
    // Diatonic mode.
    graph.Connect(ct_pre, gk_gainLeft, 0, ct_pre, gk_trackerDelayLeft, 0);
    graph.Connect(ct_pre, gk_gainRight, 0, ct_pre, gk_trackerDelayRight, 0);
    graph.Connect(ct_pre, gk_trackerLatency, 0, ct_pre, gk_trackerDelayLeft, 1);
    graph.Connect(ct_pre, gk_trackerLatency, 0, ct_pre, gk_trackerDelayRight, 1);
    for (int iLine = 0; iLine < kcLines; ++iLine)
        graph.Connect(ct_pre, gk_tracker, 0, ct_pre, gk_noteToRatio + iLine, 0);
    // Transposer compensation plus tracker latency: Diatonic subtracts this sum from the delay
    // time in place of the bare compensation.
    graph.Connect(ct_allDynamic, gk_transposer, kiTransposerCompensation, ct_allDynamic, gk_compensationPlusLatency, 0);
    graph.Connect(ct_pre, gk_trackerLatency, 0, ct_allDynamic, gk_compensationPlusLatency, 1);
    graph.Connect(ct_allDynamic, gk_delayTime, 0, ct_allDynamic, gk_timeMinusCompensation, 0);
    // One feedback smoother per line drives both feedback multipliers of both chains, so the first
    // echo and the repeats share one feedback amount.
    for (int iLine = 0; iLine < kcLines; ++iLine)
    {
        const int iFeedback = LineSmootherKey(iLine, gk_lineFeedback);
        graph.Connect(ct_pre, iFeedback, 0, LeftChain(iLine), gk_repeatFeedback, 1);
        graph.Connect(ct_pre, iFeedback, 0, RightChain(iLine), gk_repeatFeedback, 1);
        graph.Connect(ct_pre, iFeedback, 0, LeftChain(iLine), gk_firstEchoFeedback, 1);
        graph.Connect(ct_pre, iFeedback, 0, RightChain(iLine), gk_firstEchoFeedback, 1);
    }
    // The ratio from semitonesToRatio multiplies the tracked ratio; in Diatonic, semitonesToRatio
    // is fed from diatonicDetune.
    graph.Connect(ct_allDynamic, gk_semitonesToRatio, 0, ct_allDynamic, gk_diatonicRatio, 1);
    // The delay time minus compensation sets the first echo; it is clamped by firstEchoBounds to
    // the range posted later.
    graph.Connect(ct_allDynamic, gk_timeMinusCompensation, 0, ct_allDynamic, gk_compensatedTime, 0);
    graph.Connect(ct_allDynamic, gk_compensatedTime, 0, ct_allDynamic, gk_firstEchoBounds, 0);
    graph.Connect(ct_allDynamic, gk_firstEchoBounds, 0, ct_allDynamic, gk_firstEcho, 1);
    // The repeat delay takes the uncompensated, LFO-modulated time through repeatBounds; the mode
    // wiring picks which bounds feed input 1.
    graph.Connect(ct_allDynamic, gk_delayTime, 0, ct_allDynamic, gk_modulatedTime, 0);
    graph.Connect(ct_allDynamic, gk_modulatedTime, 0, ct_allDynamic, gk_repeatBounds, 0);
    // Transpose and detune are summed at pitchSum inputs 0 and 1; WirePitchModulation adds the LFO
    // at input 2.
    graph.ConnectLines(gk_lineTranspose, gk_pitchSum, 0);
    for (int iLine = 0; iLine < kcLines; ++iLine)
    {
        const int iDetune = LineSmootherKey(iLine, gk_lineDetune);
        graph.Connect(ct_pre, iDetune, 0, LeftChain(iLine), gk_pitchSum, 1);
        graph.Connect(ct_pre, iDetune, 0, RightChain(iLine), gk_pitchSum, 1);
        graph.Connect(ct_pre, iDetune, 0, LeftChain(iLine), gk_diatonicDetune, 0);
        graph.Connect(ct_pre, iDetune, 0, RightChain(iLine), gk_diatonicDetune, 0);
    }
    // The transposed signal always reaches the first echo; how the repeat loop closes depends on
    // the mode wiring.
    graph.Connect(ct_allDynamic, gk_transposer, 0, ct_allDynamic, gk_firstEcho, 0);
    graph.Connect(ct_allDynamic, gk_firstEcho, 0, ct_allDynamic, gk_firstEchoFeedback, 0);
    graph.Connect(ct_allDynamic, gk_firstEcho, 0, ct_allDynamic, gk_echoSum, 0);
    graph.Connect(ct_allDynamic, gk_repeatDelay, 0, ct_allDynamic, gk_echoSum, 1);
    graph.Connect(ct_allDynamic, gk_repeatFeedback, 0, ct_allDynamic, gk_feedbackSum, 1);
    graph.Connect(ct_allDynamic, gk_repeatDelay, 0, ct_allDynamic, gk_feedbackFilter, 0);
    graph.Connect(ct_pre, gk_feedbackCutoff, 0, ct_allDynamic, gk_feedbackFilter, 1);
    // A sixteenth note in ms, smoothed, times each line's sync rate gives the synced delay time
    // that WireTempoSync can select.
    graph.Connect(ct_pre, gk_state, kiStateSixteenthMs, ct_pre, gk_sixteenthSmoother, 0);
    graph.Connect(ct_pre, gk_sixteenthSmoother, 0, ct_allDynamic, gk_syncedTime, 0);
    graph.ConnectLines(gk_lineSyncRate, gk_syncedTime, 1);
    graph.Connect(ct_post, gk_mixerLeft, 0, ct_post, gk_masterLeft, 0);
    graph.Connect(ct_post, gk_masterFade, 0, ct_post, gk_masterLeft, 1);
    graph.Connect(ct_post, gk_masterLeft, 0, ct_post, gk_hostOutLeft, 0);
    graph.Connect(ct_post, gk_mixerRight, 0, ct_post, gk_masterRight, 0);
    graph.Connect(ct_post, gk_masterFade, 0, ct_post, gk_masterRight, 1);
    graph.Connect(ct_post, gk_masterRight, 0, ct_post, gk_hostOutRight, 0);
    // The line volume scales each chain's echo at lineGain input 1; both chains of a line then
    // meet in that line's balance module with the pan at input 2.
    graph.ConnectLines(gk_lineVolume, gk_lineGain, 1);
    for (int iLine = 0; iLine < kcLines; ++iLine)
    {
        graph.Connect(LeftChain(iLine), gk_lineGain, 0, ct_post, gk_balance + iLine, 0);
        graph.Connect(RightChain(iLine), gk_lineGain, 0, ct_post, gk_balance + iLine, 1);
        graph.Connect(ct_pre, LineSmootherKey(iLine, gk_linePan), 0, ct_post, gk_balance + iLine, 2);
    }
    // Master gain passes through masterFade; the fade's value, posted last, scales both master
    // multipliers.
    graph.Connect(ct_pre, gk_masterGain, 0, ct_post, gk_masterFade, 0);
    // Stops before any message or I/O setup once a module or connection was refused.
    if (!graph.IsOk())
        return false;

    // These messages go out only after the graph is complete, and their results do not affect the
    // return value.
    SendDelayMaximum(stream, ct_allDynamic, gk_repeatDelay, kiLineDelayMaximumMs);
    SendDelayMaximum(stream, ct_allDynamic, gk_firstEcho, kiLineDelayMaximumMs);
    SendDelayMaximum(stream, ct_pre, gk_trackerDelayLeft, kiTrackerDelayMaximumMs);
    SendDelayMaximum(stream, ct_pre, gk_trackerDelayRight, kiTrackerDelayMaximumMs);

    // Each later call is guarded by IsOk(), so after the first failed I/O call no further call
    // reaches the stream.
    graph.Check(stream.SetInputCount(2));
    graph.Check(graph.IsOk() && stream.MapInput(0, gk_hostInLeft, 0));
    graph.Check(graph.IsOk() && stream.MapInput(1, gk_hostInRight, 0));
    graph.Check(graph.IsOk() && stream.SetOutputCount(2));
    graph.Check(graph.IsOk() && stream.MapOutput(0, gk_hostOutLeft, 0));
    graph.Check(graph.IsOk() && stream.MapOutput(1, gk_hostOutRight, 0));
    if (!graph.IsOk())
        return false;

    // The glides are posted through the builder as events, before Start.
    SetGlide(builder, gk_inputGain, 20.0f);
    SetGlide(builder, gk_masterGain, 50.0f);
    SetGlide(builder, gk_dryGain, 50.0f);
    for (int iLine = 0; iLine < kcLines; ++iLine)
    {
        for (const GlideTime& glide : krgLineGlides)
        {
            SetGlide(builder, LineSmootherKey(iLine, glide.iFirstLineKey), glide.fMilliseconds);
            // The LFO rate's glide follows the first line's detune.
            if (iLine == 0 && glide.iFirstLineKey == gk_lineDetune)
                SetGlide(builder, gk_lfoRate, 20.0f);
        }
    }
    builder.SetTarget(ct_pre, gk_sixteenthSmoother);
    builder.SetLag(0.0025f);
    // Clamps the first echo's delay between 0.1 and 3900 and the repeat delay's between 100 and
    // 4000, within the 4100 ms maximum sent above.
    SetBounds(builder, ct_allDynamic, gk_firstEchoBounds, 3900.0f, 0.1f);
    SetBounds(builder, ct_allDynamic, gk_repeatBounds, 4000.0f, 100.0f);
    builder.SetTarget(ct_pre, gk_feedbackCutoff);
    builder.SetValue(0.35f);
    // Meter sizes stay within kcMeterSize, which the static_assert ties to the results' reserved
    // storage.
    for (const auto& meter : {std::pair<int, int>{ct_pre, gk_inMeterLeft}, {ct_pre, gk_inMeterRight},
                              {ct_post, gk_outMeterLeft}, {ct_post, gk_outMeterRight}})
    {
        builder.SetTarget(meter.first, meter.second);
        builder.SetSize(kcMeterSize);
    }
    // The master fade starts at 0 before the stream is started.
    builder.SetTarget(ct_post, gk_masterFade);
    builder.SetValue(0.0f);
    // The result of Start decides the result of Build.
    return stream.Start();
}

// Posts the events that rewire both chains of a line for iMode, given the mode the line is wired
// for now. It returns true when every posted event was accepted, and also when nothing had to be
// posted.
bool CVeltoGraph::WireMode(CEventBuilder& builder, int iLine, int iMode, int iPresentMode)
{
    // An out-of-range mode posts nothing and counts as success.
    if (iMode < dm_chromatic || iMode > dm_diatonic)
        return true;
    const ModeWiring& wiring = krgModeWirings[iMode];
    const bool bKnown = iPresentMode >= dm_chromatic && iPresentMode <= dm_diatonic;
    const ModeWiring* pPresent = bKnown ? &krgModeWirings[iPresentMode] : nullptr;
    // The bounds are reposted for an unknown present mode or when the bounds differ; Chromatic and
    // Recursive share theirs.
    const bool bBounds = pPresent == nullptr || pPresent->fUpperBound != wiring.fUpperBound
                      || pPresent->fLowerBound != wiring.fLowerBound;
    // An unknown present mode rewires every connection: (1 << 10) - 1 = 1023, bits 0 to 9.
    const uint32_t uConnections = bKnown ? krgModeChanges[static_cast<size_t>(iMode)][static_cast<size_t>(iPresentMode)]
                                         : (1u << wiring.cConnections) - 1u;
    // The left chain is wired first and its result held, so the right chain is always wired too,
    // even after a failure on the left.
    const bool bLeft = WireModeOfChain(builder, LeftChain(iLine), wiring, bBounds, uConnections, gk_gainLeft,
                                       gk_trackerDelayLeft);
    return WireModeOfChain(builder, RightChain(iLine), wiring, bBounds, uConnections, gk_gainRight,
                           gk_trackerDelayRight)
        && bLeft;
}

// Selects the source of delayTime input 0 in both chains: the same chain's synced time, or the
// line's smoothed free time.
void CVeltoGraph::WireTempoSync(CEventBuilder& builder, int iLine, bool bSynced)
{
    for (int iChain : {LeftChain(iLine), RightChain(iLine)})
    {
        if (bSynced)
            ConnectInput(builder, iChain, gk_delayTime, 0, iChain, gk_syncedTime, 0);
        else
            ConnectInput(builder, iChain, gk_delayTime, 0, ct_pre, LineSmootherKey(iLine, gk_lineTime), 0);
    }
}

// Sets the line volume. A gain of exactly 0 disables both chains and cuts the tracked ratio from
// their diatonicRatio; any other value enables them and reconnects it.
void CVeltoGraph::WireLineGain(CEventBuilder& builder, int iLine, float fGain)
{
    const bool bAudible = fGain != 0.0f;
    builder.SetTarget(ct_pre, LineSmootherKey(iLine, gk_lineVolume));
    builder.SetValue(fGain);
    for (int iChain : {LeftChain(iLine), RightChain(iLine)})
    {
        builder.SetTarget(iChain, 0);
        builder.SetChainEnabled(bAudible);
    }
    // Disabled chains also stop reading the line's note-to-ratio output.
    for (int iChain : {LeftChain(iLine), RightChain(iLine)})
    {
        if (bAudible)
            ConnectInput(builder, iChain, gk_diatonicRatio, 0, ct_pre, gk_noteToRatio + iLine, 0);
        else
            DisconnectInput(builder, iChain, gk_diatonicRatio, 0);
    }
}

// A depth of exactly 0 disconnects the LFO product from pitchSum input 2 and diatonicDetune input
// 1, instead of feeding them zero.
void CVeltoGraph::WirePitchModulation(CEventBuilder& builder, int iLine, float fDepth)
{
    builder.SetTarget(ct_pre, LineSmootherKey(iLine, gk_linePitchMod));
    builder.SetValue(fDepth);
    WireDepth(builder, iLine, fDepth != 0.0f, gk_lfoPitchDepth, gk_pitchSum, 2, gk_diatonicDetune, 1);
}

// A depth of exactly 0 disconnects the LFO product from modulatedTime and compensatedTime input 1,
// so both delay times stay unmodulated.
void CVeltoGraph::WireTimeModulation(CEventBuilder& builder, int iLine, float fDepth)
{
    builder.SetTarget(ct_pre, LineSmootherKey(iLine, gk_lineTimeMod));
    builder.SetValue(fDepth);
    WireDepth(builder, iLine, fDepth != 0.0f, gk_lfoTimeDepth, gk_modulatedTime, 1, gk_compensatedTime, 1);
}

// Rewires the host channels directly on the stream rather than through events. With no active
// input or output, every path shown here is cut.
void CVeltoGraph::WireChannels(CAudioStreamHandle& stream, int cActiveInputs, int cActiveOutputs)
{
    const int i = cActiveInputs;
    Rewire(stream, ct_pre, gk_gainLeft, 0, ct_pre, i >= 1 ? gk_hostInLeft : 0);
    // With one input, both sides read the left host channel: gainLeft and gainRight are both fed
    // from gk_hostInLeft, while the right input meter is disconnected.
    Rewire(stream, ct_pre, gk_gainRight, 0, ct_pre, i >= 2 ? gk_hostInRight : i == 1 ? gk_hostInLeft : 0);
    Rewire(stream, ct_pre, gk_trackerMix, 0, ct_pre, i >= 1 ? gk_hostInLeft : 0);
    Rewire(stream, ct_pre, gk_trackerMix, 1, ct_pre, i >= 2 ? gk_hostInRight : i == 1 ? gk_hostInLeft : 0);
    // The input meters read the gained signal, and the right one only when a second input is
    // active.
    Rewire(stream, ct_pre, gk_inMeterLeft, 0, ct_pre, i >= 1 ? gk_gainLeft : 0);
    Rewire(stream, ct_pre, gk_inMeterRight, 0, ct_pre, i >= 2 ? gk_gainRight : 0);

    // A mono output takes the left chains unpanned; stereo takes both sides of
    // each line's balance.
    const int o = cActiveOutputs;
    Rewire(stream, ct_post, gk_outMeterLeft, 0, ct_post, o >= 1 ? gk_hostOutLeft : 0);
    Rewire(stream, ct_post, gk_outMeterRight, 0, ct_post, o >= 2 ? gk_hostOutRight : 0);
    for (int iLine = 0; iLine < kcLines; ++iLine)
    {
        const int iMixerInput = 1 + iLine;
        if (o >= 2)
        {
            Rewire(stream, ct_post, gk_mixerLeft, iMixerInput, ct_post, gk_balance + iLine, 0);
            Rewire(stream, ct_post, gk_mixerRight, iMixerInput, ct_post, gk_balance + iLine, 1);
        }
        else
        {
            // A mono output sums the left chains' lineGain into the left mixer and leaves the
            // right mixer's input open; with no output, both are disconnected.
            Rewire(stream, ct_post, gk_mixerLeft, iMixerInput, LeftChain(iLine), o == 1 ? gk_lineGain : 0);
            Rewire(stream, ct_post, gk_mixerRight, iMixerInput, ct_post, 0);
        }
    }
}

// Posts resets of the delay lines, the tracker, the transposers and the feedback filters at delta
// 0, then clears the outputs of the modules on the modes' feedback paths.
void CVeltoGraph::PostReset(CEventBuilder& builder)
{
    builder.SetDelta(0);
    const std::pair<int, int> krgReset[] = {
        {ct_allDynamic, gk_repeatDelay}, {ct_allDynamic, gk_firstEcho}, {ct_pre, gk_trackerDelayLeft},
        {ct_pre, gk_trackerDelayRight}, {ct_pre, gk_tracker},          {ct_allDynamic, gk_transposer},
        {ct_allDynamic, gk_feedbackFilter}};
    for (const auto& target : krgReset)
    {
        builder.SetTarget(target.first, target.second);
        builder.Reset();
    }
    // Clearing these outputs removes what the feedback loops would otherwise feed back into the
    // next block after the reset.
    for (int iKey : {gk_feedbackSum, gk_repeatDelay, gk_echoSum, gk_repeatFeedback, gk_feedbackFilter, gk_transposer})
    {
        builder.SetTarget(ct_allDynamic, iKey);
        builder.ClearOutputs();
    }
}
