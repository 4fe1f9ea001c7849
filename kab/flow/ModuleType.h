#pragma once

// The type ids under which the engine registers its module classes; a graph
// names the module it adds by one of these. 29 and 31 are not assigned. A
// product registers its own classes from 53456 (0xD0D0) up.
enum ModuleType
{
    mt_inertiaV = 0,
    mt_adsr = 1,
    mt_fadeIn = 2,
    mt_fadeOut = 3,
    mt_copy = 4,
    mt_buffer = 5,
    mt_2Multiply = 6,
    mt_smoother = 7,
    mt_noise = 8,
    mt_static = 9,
    mt_2Add = 10,
    mt_4Add = 11,
    mt_2Subtract = 12,
    mt_2Divide = 13,
    mt_linearCrossfade = 14,
    mt_phasorHz = 15,
    mt_phasorTuned = 16,
    mt_phasorTempo = 17,
    mt_phasorRamp = 18,
    mt_delay = 19,
    mt_mixer = 20,
    mt_pan = 21,
    mt_phOscillatorReakSaw = 22,
    mt_phOscillatorReakSine = 23,
    mt_phOscillatorReakTri = 24,
    mt_phOscillatorReakPulse = 25,
    mt_phSamplePlayer = 26,
    mt_wrap = 27,
    mt_dbgDump = 28,
    mt_dlFilter = 30,
    mt_sampleAndHold = 32,
    mt_bounds = 33,
    mt_lfo = 34,
    mt_widenStereo = 35,
    mt_state = 36,
    mt_chainState = 37,
    mt_compare = 38,
    mt_selectIn = 39,
    mt_results = 40,
    mt_table = 41,
    mt_genFilter = 42
};
