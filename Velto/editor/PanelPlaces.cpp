/*
 * Builds the table of panel places from the widget layout and answers which place a parameter
 * rules and whether its rule is on; each place's two widgets are found through the parameters they
 * are bound to.
 */
#include "Velto/editor/PanelPlaces.h"

#include "qel/core/qel_types.h"

namespace
{
// The first widget bound to the parameter, or 0 when none is.
constexpr int WidgetOfParameter(int iParameter)
{
    for (const PanelWidget& widget : g_rgPanelWidgets)
        if (widget.iParameter == iParameter)
            return widget.iWidgetID;
    return 0;
}

constexpr std::array<PanelPlace, g_cPanelPlaces> MakePlaces()
{
    std::array<PanelPlace, g_cPanelPlaces> places{};
    int i = 0;
    for (int iLine = 0; iLine < kcLines; ++iLine)
    {
        places[i++] = {LineParameterIndex(iLine, lp_mode), true,
                       WidgetOfParameter(LineParameterIndex(iLine, lp_interval)),
                       WidgetOfParameter(LineParameterIndex(iLine, lp_transpose))};
        places[i++] = {LineParameterIndex(iLine, lp_tempoSync), false,
                       WidgetOfParameter(LineParameterIndex(iLine, lp_syncRate)),
                       WidgetOfParameter(LineParameterIndex(iLine, lp_time))};
    }
    places[i++] = {pi_lfoTempoSync, false, WidgetOfParameter(pi_lfoSyncRate), WidgetOfParameter(pi_lfoRate)};
    return places;
}
} // namespace

const std::array<PanelPlace, g_cPanelPlaces> g_rgPanelPlaces = MakePlaces();

const PanelPlace* FindPanelPlace(int iParameter)
{
    for (const PanelPlace& place : g_rgPanelPlaces)
        if (place.iRuleParameter == iParameter)
            return &place;
    return nullptr;
}

bool IsPanelPlaceOn(const PanelPlace& place, float fNormalisedValue, int cValues)
{
    // Example: a tempo-sync switch whose value reads as step 1 is on, while a mode is on only at
    // step dm_diatonic.
    const int iStep = NormalisedToStep(fNormalisedValue, 0, cValues - 1);
    return place.bModeRule ? iStep == dm_diatonic : iStep != 0;
}
