// The indices of the product's 46 parameters: the order in which hosts see
// them, the attribute order of program XML and the editor's bindings.
#pragma once

enum ParameterIndex
{
    pi_inputGain = 0,
    pi_masterVolume = 1,
    pi_trackInput = 2,
    pi_diatonicKey = 3,
    pi_diatonicScale = 4,
    pi_trackingSpeed = 5,
    pi_dryVolume = 6,
    pi_lfoRate = 7,
    pi_lfoTempoSync = 8,
    pi_lfoSyncRate = 9,
    pi_firstLine = 10
};

// The twelve parameters of one delay line, at pi_firstLine + 12 * line + offset
// for the lines 0, 1 and 2.
enum LineParameter
{
    lp_mode = 0,
    lp_transpose = 1,
    lp_detune = 2,
    lp_interval = 3,
    lp_time = 4,
    lp_tempoSync = 5,
    lp_syncRate = 6,
    lp_feedback = 7,
    lp_pan = 8,
    lp_volume = 9,
    lp_pitchMod = 10,
    lp_timeMod = 11
};

const int kcLines = 3;
const int kcLineParameters = 12;
const int kcParameters = pi_firstLine + kcLines * kcLineParameters;

constexpr int LineParameterIndex(int iLine, int iOffset)
{
    return pi_firstLine + kcLineParameters * iLine + iOffset;
}

// The values of a line's mode parameter.
enum DelayMode
{
    dm_chromatic = 0,
    dm_recursive = 1,
    dm_diatonic = 2
};
