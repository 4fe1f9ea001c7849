// The places two widgets of the panel share, and the rule that picks which of
// the two shows: a delay line's mode shows the interval knob in Diatonic mode
// and the transpose knob otherwise; a tempo-sync switch shows the sync-rate
// knob when on and the free rate or time knob when off.
#pragma once

#include "Velto/editor/PanelLayout.h"

#include <array>

struct PanelPlace
{
    int iRuleParameter;
    bool bModeRule;      // on at the mode's third step (Diatonic); else on at any step but the first
    int iOnWidgetID;     // shown while the rule is on
    int iOffWidgetID;    // shown while it is off
};

inline constexpr int g_cPanelPlaces = 1 + 2 * kcLines;
// Each line's mode and tempo-sync places, line by line, then the LFO's: the
// order in which a new editor sets them.
extern const std::array<PanelPlace, g_cPanelPlaces> g_rgPanelPlaces;

// The place whose rule the parameter decides, or null.
const PanelPlace* FindPanelPlace(int iParameter);

// Whether the rule is on for the parameter's normalised value, read as one of
// its cValues steps.
bool IsPanelPlaceOn(const PanelPlace& place, float fNormalisedValue, int cValues);
