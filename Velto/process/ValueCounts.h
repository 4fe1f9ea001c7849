// How many values each stepped parameter has. The parameter table's ranges,
// the value names, the tables of note lengths and tracking speeds and the
// panel's stepped knobs all take their counts from here.
#pragma once

#include "Velto/process/ParameterIndex.h"
#include "Velto/process/ProductTables.h"

inline constexpr int kcTrackInputs = 3;
inline constexpr int kcDiatonicKeys = 12;
inline constexpr int kcDiatonicScales = 8;
inline constexpr int kcSwitchValues = 2;
inline constexpr int kcDelayModes = dm_diatonic + 1;
// Transpose steps from -12 to +12 semitones; the middle step leaves the pitch.
inline constexpr int kcTransposeSteps = 25;
inline constexpr int kiTransposeUnison = kcTransposeSteps / 2;
// Intervals from an octave down to an octave up.
inline constexpr int kcIntervals = 15;

// The values of a stepped line parameter (a LineParameter); 0 for a
// continuous one.
constexpr int LineValueCount(int iOffset)
{
    switch (iOffset)
    {
    case lp_mode: return kcDelayModes;
    case lp_transpose: return kcTransposeSteps;
    case lp_interval: return kcIntervals;
    case lp_tempoSync: return kcSwitchValues;
    case lp_syncRate: return kcSyncRates;
    default: return 0;
    }
}

// The values of a stepped parameter; 0 for a continuous one or an index
// outside the parameters.
constexpr int ValueCount(int iIndex)
{
    switch (iIndex)
    {
    case pi_trackInput: return kcTrackInputs;
    case pi_diatonicKey: return kcDiatonicKeys;
    case pi_diatonicScale: return kcDiatonicScales;
    case pi_trackingSpeed: return kcUsedTrackingSpeeds;
    case pi_lfoTempoSync: return kcSwitchValues;
    case pi_lfoSyncRate: return kcSyncRates;
    default: break;
    }
    if (iIndex < pi_firstLine || iIndex >= kcParameters)
        return 0;
    return LineValueCount((iIndex - pi_firstLine) % kcLineParameters);
}
