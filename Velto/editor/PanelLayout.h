// Where everything sits on the product's panel: the widget of each parameter,
// the meters, the sections and the names painted on the background. The
// editor places its widgets from this table and the skin generator paints
// the background from it, so a name always sits over its knob.
#pragma once

#include "Velto/process/ParameterIndex.h"
#include "Velto/process/ValueCounts.h"
#include "Velto/shared/Meters.h"

#include <array>
#include <string>

// The background: image 1, drawn by container 20001 at (0, 20) of the
// 712 x 572 editor; every other widget of the panel is placed inside it.
inline constexpr int g_iPanelBackgroundImage = 1;
inline constexpr int g_iPanelBackgroundWidget = 20001;
inline constexpr int g_iPanelBackgroundX = 0;
inline constexpr int g_iPanelBackgroundY = 20;
inline constexpr int g_iPanelBackgroundWidth = 712;
inline constexpr int g_iPanelBackgroundHeight = 532;
inline constexpr int g_iPanelEditorWidth = 712;
inline constexpr int g_iPanelEditorHeight = 572;

enum PanelWidgetKind
{
    pwk_rotary,     // natural size 48 x 68: the knob's frame, then its value text at y 53
    pwk_button      // natural size 23 x 23
};

struct PanelWidget
{
    int iWidgetID;
    PanelWidgetKind kind;
    int iParameter;
    int iX;
    int iY;
    bool bHidden;           // shares its place and starts hidden
    const char* szName;     // the knob's or switch's name in the caption over its place
    // A knob's steps, its parameter's value count (0: continuous); a button
    // has none.
    int cSteps = 0;
};

// Creation order.
inline constexpr int g_cPanelWidgets = 46;

namespace panel_detail
{

inline constexpr int kcTopRow = 10;
inline constexpr PanelWidget g_rgTopRow[kcTopRow] = {
    {20007, pwk_rotary, pi_inputGain, 39, 55, false, "GAIN"},
    {20003, pwk_rotary, pi_masterVolume, 125, 55, false, "MASTER"},
    {20002, pwk_rotary, pi_trackInput, 223, 55, false, "SOURCE"},
    {20006, pwk_rotary, pi_trackingSpeed, 283, 55, false, "SPEED"},
    {20004, pwk_rotary, pi_diatonicKey, 343, 55, false, "KEY"},
    {20005, pwk_rotary, pi_diatonicScale, 403, 55, false, "SCALE"},
    {20008, pwk_rotary, pi_dryVolume, 487, 55, false, "LEVEL"},
    {20009, pwk_button, pi_lfoTempoSync, 577, 84, false, "SYNC"},
    {20011, pwk_rotary, pi_lfoRate, 616, 55, false, "RATE"},
    {20010, pwk_rotary, pi_lfoSyncRate, 616, 55, true, "SYNC RATE"},
};

// Delay line 1; lines 2 and 3 repeat it with ids and parameters +12 and +24
// and y +114 and +228.
inline constexpr int kcLineRow = 12;
inline constexpr int kiLineIdStep = 12;
inline constexpr int kiLineYStep = 114;
inline constexpr PanelWidget g_rgLineRow[kcLineRow] = {
    {20017, pwk_rotary, pi_firstLine + lp_mode, 39, 169, false, "MODE"},
    {20016, pwk_rotary, pi_firstLine + lp_interval, 112, 169, true, "INTERVAL"},
    {20014, pwk_rotary, pi_firstLine + lp_transpose, 112, 169, false, "TRANSPOSE"},
    {20015, pwk_rotary, pi_firstLine + lp_detune, 179, 169, false, "DETUNE"},
    {20018, pwk_button, pi_firstLine + lp_tempoSync, 253, 198, false, "SYNC"},
    {20019, pwk_rotary, pi_firstLine + lp_syncRate, 288, 169, true, "SYNC RATE"},
    {20012, pwk_rotary, pi_firstLine + lp_time, 288, 169, false, "TIME"},
    {20013, pwk_rotary, pi_firstLine + lp_feedback, 351, 169, false, "FEEDBACK"},
    {20020, pwk_rotary, pi_firstLine + lp_pan, 424, 169, false, "PAN"},
    {20021, pwk_rotary, pi_firstLine + lp_volume, 487, 169, false, "VOLUME"},
    {20022, pwk_rotary, pi_firstLine + lp_pitchMod, 569, 169, false, "PITCH MOD"},
    {20023, pwk_rotary, pi_firstLine + lp_timeMod, 630, 169, false, "TIME MOD"},
};

constexpr std::array<PanelWidget, g_cPanelWidgets> MakePanelWidgets()
{
    std::array<PanelWidget, g_cPanelWidgets> widgets{};
    int i = 0;
    for (const PanelWidget& widget : g_rgTopRow)
        widgets[i++] = widget;
    for (int iLine = 0; iLine < kcLines; ++iLine)
        for (PanelWidget widget : g_rgLineRow)
        {
            widget.iWidgetID += kiLineIdStep * iLine;
            widget.iParameter += kcLineParameters * iLine;
            widget.iY += kiLineYStep * iLine;
            widgets[i++] = widget;
        }
    for (PanelWidget& widget : widgets)
        widget.cSteps = widget.kind == pwk_rotary ? ValueCount(widget.iParameter) : 0;
    return widgets;
}

} // namespace panel_detail

inline constexpr std::array<PanelWidget, g_cPanelWidgets> g_rgPanelWidgets = panel_detail::MakePanelWidgets();

// The other widget of a shared place (one knob is shown at a time), or null.
constexpr const PanelWidget* FindPlacePartner(const PanelWidget& widget)
{
    for (const PanelWidget& other : g_rgPanelWidgets)
        if (other.iWidgetID != widget.iWidgetID && other.iX == widget.iX && other.iY == widget.iY)
            return &other;
    return nullptr;
}

// The caption painted over a widget's place: its name, or both names of a
// shared place, the one shown at first first, since either knob may be the
// one on view and a caption must not name a hidden knob.
inline std::string PanelCaption(const PanelWidget& widget)
{
    const PanelWidget* pPartner = FindPlacePartner(widget);
    if (pPartner == nullptr)
        return widget.szName;
    const PanelWidget& first = widget.bHidden ? *pPartner : widget;
    const PanelWidget& second = widget.bHidden ? widget : *pPartner;
    return std::string(first.szName) + " / " + second.szName;
}

// The level meters (natural size 5 x 63) in the order of g_rgMeters, each at
// its place on the panel; a pair's overload marks clear together.
struct PanelMeter
{
    int iWidgetID;
    int iX;
    int iY;
    int iResultsChain;
    int iResultsKey;
};

namespace panel_detail
{

inline constexpr int krgMeterPlaces[kcMeters][2] = {{183, 60}, {187, 60}, {97, 60}, {101, 60}};

constexpr std::array<PanelMeter, kcMeters> PlaceMeters()
{
    std::array<PanelMeter, kcMeters> meters{};
    for (int i = 0; i < kcMeters; ++i)
        meters[i] = {g_rgMeters[i].iWidgetID, krgMeterPlaces[i][0], krgMeterPlaces[i][1], g_rgMeters[i].iResultsChain,
                     g_rgMeters[i].iResultsKey};
    return meters;
}

} // namespace panel_detail

inline constexpr std::array<PanelMeter, kcMeters> g_rgPanelMeters = panel_detail::PlaceMeters();

// The framed sections of the background, each with its title.
struct PanelSection
{
    const char* szTitle;
    int iX;
    int iY;
    int iWidth;
    int iHeight;
};

inline constexpr PanelSection g_rgPanelSections[] = {
    {"INPUT", 10, 26, 104, 106},
    {"OUTPUT", 118, 26, 84, 106},
    {"PITCH TRACKING", 206, 26, 258, 106},
    {"DRY", 468, 26, 86, 106},
    {"LFO", 558, 26, 144, 106},
    {"DELAY 1", 10, 140, 692, 106},
    {"DELAY 2", 10, 254, 692, 106},
    {"DELAY 3", 10, 368, 692, 106},
};
