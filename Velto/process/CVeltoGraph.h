// The structure of the harmonizing delay's DSP graph in the audio engine: the
// modules, their fixed connections and initial settings, and the wirings that
// change with a line's mode, a line's switches and the channel configuration.
#pragma once

class CAudioStreamHandle;
class CEventBuilder;

class CVeltoGraph
{
public:
    // Creates and connects the whole graph, maps the host channels, posts the
    // initial settings into the builder and starts the engine. False at the
    // first structural call the engine refuses.
    static bool Build(CAudioStreamHandle& stream, CEventBuilder& builder);

    // Re-connects both chains of a line (0..2) for a mode (0..2); another mode
    // changes nothing. Given the mode the line is wired for now (iPresentMode,
    // any other value when not known), only the bounds and connections that
    // differ from it are posted. False when the engine refused a post.
    static bool WireMode(CEventBuilder& builder, int iLine, int iMode, int iPresentMode = -1);
    // The line's delay time from the free time or from the tempo.
    static void WireTempoSync(CEventBuilder& builder, int iLine, bool bSynced);
    // A silent line's chains stop and its ratio module is no longer read.
    static void WireLineGain(CEventBuilder& builder, int iLine, float fGain);
    static void WirePitchModulation(CEventBuilder& builder, int iLine, float fDepth);
    static void WireTimeModulation(CEventBuilder& builder, int iLine, float fDepth);

    // Connects host inputs, meters and the lines' outputs for the numbers of
    // active host channels.
    static void WireChannels(CAudioStreamHandle& stream, int cActiveInputs, int cActiveOutputs);

    // Clears the delay lines, the tracker, the transposers and the feedback
    // filters, and zeroes the outputs in the feedback paths.
    static void PostReset(CEventBuilder& builder);
};
