// The two read-only tables behind the tempo-synchronised note lengths and the
// pitch tracker's speed settings.
#pragma once

// One note length for tempo sync.
struct SyncRateEntry
{
    int iNumerator;
    int iDenominator;
    // The note length in sixteenth notes.
    float fSixteenths;
    const char* szLabel;
};

// One tracking-speed setting of the pitch tracker and the note-to-ratio modules.
struct TrackingSpeedEntry
{
    // The pitch detector's history size, also the tracker latency in units of
    // 256 samples.
    int iDetectorHistory;
    // The note-to-ratio history size.
    int iRatioHistory;
    float fGlideRate;
};

const int kcSyncRates = 19;
const int kcTrackingSpeeds = 16;
// TrackingSpeed selects entries 0 to 14; the last entry is never read.
const int kcUsedTrackingSpeeds = 15;

// Ordered from the shortest note (1/64) to the longest (2/1).
extern const SyncRateEntry g_rgSyncRates[kcSyncRates];
extern const TrackingSpeedEntry g_rgTrackingSpeeds[kcTrackingSpeeds];
