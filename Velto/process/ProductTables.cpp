#include "Velto/process/ProductTables.h"

// The triplet lengths of entries 1, 4, 7 and 10 are stored one unit in the
// last place below the float nearest to their exact value, and used as stored.
const SyncRateEntry g_rgSyncRates[kcSyncRates] = {
    {1, 64, 0.25f, "1/64"},
    {1, 48, 0.333333313f, "1/32t"},
    {3, 128, 0.375f, "1/64."},
    {1, 32, 0.5f, "1/32"},
    {1, 24, 0.666666627f, "1/16t"},
    {3, 64, 0.75f, "1/32."},
    {1, 16, 1.0f, "1/16"},
    {1, 12, 1.33333325f, "1/8t"},
    {3, 32, 1.5f, "1/16."},
    {1, 8, 2.0f, "1/8"},
    {1, 6, 2.66666651f, "1/4t"},
    {3, 16, 3.0f, "1/8."},
    {1, 4, 4.0f, "1/4"},
    {1, 3, 5.33333349f, "1/2t"},
    {3, 8, 6.0f, "1/4."},
    {1, 2, 8.0f, "1/2"},
    {3, 4, 12.0f, "1/2."},
    {1, 1, 16.0f, "1/1"},
    {2, 1, 32.0f, "2/1"},
};

const TrackingSpeedEntry g_rgTrackingSpeeds[kcTrackingSpeeds] = {
    {5, 2, 0.01f},   {6, 2, 0.005f},  {7, 2, 0.0025f},  {8, 3, 0.001f},
    {9, 3, 0.01f},   {10, 3, 0.005f}, {11, 4, 0.0025f}, {12, 4, 0.001f},
    {13, 4, 0.01f},  {14, 5, 0.005f}, {15, 5, 0.0025f}, {16, 6, 0.001f},
    {17, 6, 0.01f},  {18, 7, 0.05f},  {19, 7, 0.0025f}, {20, 7, 0.0005f},
};
