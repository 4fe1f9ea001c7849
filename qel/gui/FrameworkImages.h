// The framework's skin images: their ids, the size each must have, and the
// file the artwork generator writes and the build embeds. Widgets, the editor
// and the generator all read ids and sizes from here.
#pragma once

enum FrameworkImageID : int
{
    fid_knobStrip = 10000,      // 256 frames of 48 x 48 side by side; frame k shows k / 255
    fid_midiLit = 10001,
    fid_midiIdle = 10002,
    fid_toggleOn = 10003,
    fid_toggleOff = 10004,
    fid_togglePressed = 10005,
    fid_vuBackground = 10006,
    fid_vuLevels = 10007,       // 128 frames of 3 x 63; frame k lit from the bottom to k / 127
    fid_vuLevelsOverload = 10008,
    fid_separator = 10009,
    fid_glyphsControl = 10010,  // 128 codes in 16 x 16 cells
    fid_glyphsMidiCC = 10011,
    fid_tempoSymbol = 10012,
    fid_dspLoadSymbol = 10013,
    fid_comboBackground = 10014,
    fid_voiceSymbol = 10015,
    fid_digitStrip = 10016,
    fid_glyphsWhite = 10017,    // 256 codes in 16 x 16 cells
    fid_glyphsDark = 10018
};

struct FrameworkImageInfo
{
    int iID;
    int iWidth;
    int iHeight;
    const char* szFile;         // the PNG's name in qel/skin/images
};

inline constexpr FrameworkImageInfo g_rgFrameworkImages[] = {
    {fid_knobStrip, 12288, 48, "KnobStrip.png"},
    {fid_midiLit, 18, 18, "MidiLit.png"},
    {fid_midiIdle, 18, 18, "MidiIdle.png"},
    {fid_toggleOn, 23, 23, "ToggleOn.png"},
    {fid_toggleOff, 23, 23, "ToggleOff.png"},
    {fid_togglePressed, 23, 23, "TogglePressed.png"},
    {fid_vuBackground, 10, 58, "VuBackground.png"},
    {fid_vuLevels, 384, 63, "VuLevels.png"},
    {fid_vuLevelsOverload, 384, 63, "VuLevelsOverload.png"},
    {fid_separator, 1, 22, "Separator.png"},
    {fid_glyphsControl, 256, 128, "GlyphsControl.png"},
    {fid_glyphsMidiCC, 256, 128, "GlyphsMidiCC.png"},
    {fid_tempoSymbol, 13, 13, "TempoSymbol.png"},
    {fid_dspLoadSymbol, 18, 18, "DspLoadSymbol.png"},
    {fid_comboBackground, 67, 16, "ComboBackground.png"},
    {fid_voiceSymbol, 13, 13, "VoiceSymbol.png"},
    {fid_digitStrip, 69, 5, "DigitStrip.png"},
    {fid_glyphsWhite, 256, 256, "GlyphsWhite.png"},
    {fid_glyphsDark, 256, 256, "GlyphsDark.png"},
};

inline constexpr int g_cFrameworkImages = sizeof(g_rgFrameworkImages) / sizeof(g_rgFrameworkImages[0]);

// Film-strip layouts.
inline constexpr int g_cKnobFrames = 256;
inline constexpr int g_iKnobFrameSize = 48;
inline constexpr int g_cVuFrames = 128;
inline constexpr int g_iVuFrameWidth = 3;
inline constexpr int g_iVuFrameHeight = 63;

// The about box's background, drawn at (0, 0) under white text from (9, 58)
// to about y 191, which must therefore lie on dark pixels.
inline constexpr int g_iAboutImageWidth = 332;
inline constexpr int g_iAboutImageHeight = 252;
inline constexpr const char* g_szAboutImageFile = "About.png";

// The embedded PNG bytes of a framework image; null (and *pcbData 0) for an
// id not in the table.
const void* GetFrameworkImageData(int iID, int* pcbData);
// The embedded PNG bytes of the about image.
const void* GetAboutImageData(int* pcbData);
