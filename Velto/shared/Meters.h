// The four level meters, which the process and the editor both read: the
// editor's widget of each and the engine's result buffer it shows (the chain
// and key of a results module), in creation order: output left and right,
// input left and right. The process clears their overload marks when the
// program changes; the editor places them (PanelLayout.h) and attaches them.
#pragma once

#include "Velto/process/GraphKeys.h"
#include "kab/flow/CEvent.h"

struct Meter
{
    int iWidgetID;
    int iResultsChain;
    int iResultsKey;
};

inline constexpr int kcMeters = 4;
inline constexpr Meter g_rgMeters[kcMeters] = {
    {20050, ct_post, gk_outMeterLeft},
    {20051, ct_post, gk_outMeterRight},
    {20048, ct_pre, gk_inMeterLeft},
    {20049, ct_pre, gk_inMeterRight},
};
