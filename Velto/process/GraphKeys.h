// The module keys of the product's DSP graph. Delay line n (0, 1, 2) owns the
// voice chains 5 + 2n (left) and 6 + 2n (right); every voice chain holds the
// same keys.
#pragma once

enum GraphKey
{
    // Pre chain: transport and global parameter smoothers.
    gk_state = 10001,
    gk_inputGain = 10003,
    gk_dryGain = 10004,
    gk_masterGain = 10005,
    gk_lfoRate = 10006,
    // Pre chain: the first line's smoothers; the other lines add
    // kcLineSmootherStride per line.
    gk_lineTime = 10007,
    gk_lineFeedback = 10008,
    gk_lineSyncRate = 10009,
    gk_linePan = 10010,
    gk_lineVolume = 10011,
    gk_lineTranspose = 10012,
    gk_lineDetune = 10013,
    gk_linePitchMod = 10014,
    gk_lineTimeMod = 10015,
    gk_lastLineSmoother = 10033,
    // Pre chain: signal path, tempo, tracker and LFO.
    gk_sixteenthSmoother = 10034,
    gk_feedbackCutoff = 10035,
    gk_gainLeft = 10036,
    gk_gainRight = 10037,
    gk_trackerMix = 10038,
    gk_tempoPhasor = 10062,
    gk_freePhasor = 10063,
    gk_lfo = 10064,
    gk_tracker = 10065,
    gk_noteToRatio = 10066,  // one per line: 10066, 10067, 10068
    gk_trackerDelayLeft = 10069,
    gk_trackerDelayRight = 10070,
    gk_trackerLatency = 10071,
    gk_dryLeft = 10073,
    gk_dryRight = 10074,
    gk_hostInLeft = 10082,
    gk_hostInRight = 10083,
    gk_inMeterLeft = 10088,
    gk_inMeterRight = 10089,
    // Voice chains.
    gk_pitchSum = 10039,
    gk_pitchBounds = 10040,
    gk_semitonesToRatio = 10041,
    gk_diatonicDetune = 10042,
    gk_diatonicRatio = 10043,
    gk_delayTime = 10044,
    gk_modulatedTime = 10045,
    gk_compensatedTime = 10046,
    gk_repeatBounds = 10047,
    gk_syncedTime = 10048,
    gk_transposer = 10049,
    gk_feedbackSum = 10050,
    gk_repeatDelay = 10051,
    gk_firstEcho = 10052,
    gk_echoSum = 10053,
    gk_repeatFeedback = 10054,
    gk_timeMinusCompensation = 10055,
    gk_firstEchoBounds = 10056,
    gk_firstEchoFeedback = 10057,
    gk_lineGain = 10058,
    gk_feedbackFilter = 10059,
    gk_lfoPitchDepth = 10060,
    gk_lfoTimeDepth = 10061,
    gk_compensationPlusLatency = 10072,
    // Post chain.
    gk_balance = 10075,  // one per line: 10075, 10076, 10077
    gk_mixerLeft = 10078,
    gk_mixerRight = 10079,
    gk_masterLeft = 10080,
    gk_masterRight = 10081,
    gk_hostOutLeft = 10084,
    gk_hostOutRight = 10085,
    gk_outMeterLeft = 10086,
    gk_outMeterRight = 10087,
    gk_masterFade = 10095
};

const int kcLineSmootherStride = 9;

inline int LineSmootherKey(int iLine, int iFirstLineKey)
{
    return iFirstLineKey + kcLineSmootherStride * iLine;
}

inline int LeftChain(int iLine)
{
    return 5 + 2 * iLine;
}

inline int RightChain(int iLine)
{
    return 6 + 2 * iLine;
}
