#include "Panels.h"

#include "Palette.h"
#include "SkinFonts.h"

#include "Velto/editor/PanelLayout.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/SkinMetrics.h"

#include <vector>

namespace
{

void DrawCentredText(juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                     int iCentreX, int iBaseline)
{
    g.setFont(font);
    g.setColour(colour);
    const int iWidth = font.getStringWidth(text);
    g.drawSingleLineText(text, iCentreX - iWidth / 2, iBaseline);
}

// The product's mark: three rising bars for three transposed echoes,
// standing on the baseline; it is fEm * 0.88 wide and fEm * 0.75 high.
void DrawLogoMark(juce::Graphics& g, float x, float fBaseline, float fEm)
{
    const float fBar = fEm * 0.16f;
    for (int i = 0; i < 3; ++i)
    {
        const float fHeight = fEm * (0.35f + 0.2f * static_cast<float>(i));
        g.setColour(palette::kAccent.withAlpha(0.55f + 0.225f * static_cast<float>(i)));
        g.fillRoundedRectangle(x + i * fBar * 1.7f, fBaseline - fHeight, fBar, fHeight, fBar * 0.3f);
    }
}

// The mark, then the product's name; returns the x where the name ends.
int DrawLogo(juce::Graphics& g, int x, int iBaseline, float fEm)
{
    const float fBar = fEm * 0.16f;
    DrawLogoMark(g, static_cast<float>(x), static_cast<float>(iBaseline), fEm);
    const int iNameX = x + static_cast<int>(fBar * 5.1f + fEm * 0.3f);
    const juce::Font font = SkinFont(true, fEm, 0.12f);
    g.setFont(font);
    g.setColour(palette::kText);
    g.drawSingleLineText("VELTO", iNameX, iBaseline);
    return iNameX + font.getStringWidth("VELTO");
}

void DrawSection(juce::Graphics& g, const PanelSection& section)
{
    const juce::Rectangle<float> box(static_cast<float>(section.iX) + 0.5f, static_cast<float>(section.iY) + 0.5f,
                                     static_cast<float>(section.iWidth) - 1.0f,
                                     static_cast<float>(section.iHeight) - 1.0f);
    g.setGradientFill(juce::ColourGradient(palette::kPanelLight, 0.0f, box.getY(), palette::kSection, 0.0f,
                                           box.getY() + 40.0f, false));
    g.fillRoundedRectangle(box, 5.0f);
    g.setColour(palette::kSectionEdge);
    g.drawRoundedRectangle(box, 5.0f, 1.0f);
    // Title at the top left; a hairline runs from it to the section's edge.
    const juce::Font titleFont = SkinFont(true, 8.0f, 0.08f);
    g.setFont(titleFont);
    g.setColour(palette::kTitle);
    g.drawSingleLineText(section.szTitle, section.iX + 9, section.iY + 14);
    const int iRuleX = section.iX + 9 + titleFont.getStringWidth(section.szTitle) + 6;
    g.setColour(palette::kSectionEdge);
    g.fillRect(iRuleX, section.iY + 10, section.iX + section.iWidth - 9 - iRuleX, 1);
}

void DrawMeterWell(juce::Graphics& g, int iLeft, int iRight, int iTop, int iBottom)
{
    const juce::Rectangle<float> well(static_cast<float>(iLeft) - 2.5f, static_cast<float>(iTop) - 2.5f,
                                      static_cast<float>(iRight - iLeft) + 5.0f,
                                      static_cast<float>(iBottom - iTop) + 5.0f);
    g.setColour(palette::kRecess);
    g.fillRoundedRectangle(well, 2.0f);
    g.setColour(palette::kSectionEdge.darker(0.3f));
    g.drawRoundedRectangle(well, 2.0f, 1.0f);
    // Level ticks beside the well: 0 dB at the top, every quarter below.
    g.setColour(palette::kTextDim.withAlpha(0.6f));
    for (int i = 0; i <= 4; ++i)
    {
        const int y = iTop + (iBottom - iTop) * i / 4;
        g.fillRect(iRight + 4, y, 3, 1);
    }
}

// The wells behind the meters: one per pair of neighbouring meters.
void DrawMeterWells(juce::Graphics& g)
{
    const SkinSize meter = GetSkinVUSize();
    const SkinPoint levelOffset = GetSkinVULevelOffset();
    const SkinSize level = GetSkinVULevelSize();
    for (int i = 0; i + 1 < kcMeters; i += 2)
    {
        const PanelMeter& left = g_rgPanelMeters[i];
        const PanelMeter& right = g_rgPanelMeters[i + 1];
        DrawMeterWell(g, left.iX + levelOffset.iX, right.iX + levelOffset.iX + level.iWidth, left.iY,
                      left.iY + meter.iHeight);
    }
}

// A caption over a widget's place, where it is drawn.
struct PlaceCaption
{
    juce::String text;
    juce::Font font;
    int iBaseline;
    float fLeft;
    float fWidth;
    bool bShared;
};

// Captions of places shared by two knobs name both, in a smaller size; such
// a caption is centred over its knob when it can be, or moved along its row
// to keep this much space from its neighbours' captions.
constexpr float kfSharedCaptionEm = 6.2f;
constexpr float kfCaptionGap = 10.0f;

// Places every caption; false with the reason when a shared caption has no
// room between its neighbours.
bool PlaceCaptions(std::vector<PlaceCaption>& captions, juce::String& error)
{
    const SkinSize knob = GetSkinRotaryFrameSize();
    const SkinSize button = GetSkinButtonSize();
    const juce::Font nameFont = SkinFont(false, 7.5f, 0.06f);
    const juce::Font sharedFont = SkinFont(false, kfSharedCaptionEm, 0.06f);
    for (const PanelWidget& widget : g_rgPanelWidgets)
    {
        if (widget.bHidden)
            continue;
        const bool bShared = FindPlacePartner(widget) != nullptr;
        const juce::Font& font = bShared ? sharedFont : nameFont;
        const juce::String text(PanelCaption(widget));
        const float fWidth = font.getStringWidthFloat(text);
        const float fCentre = static_cast<float>(widget.iX) +
                              static_cast<float>(widget.kind == pwk_rotary ? knob.iWidth : button.iWidth) / 2.0f;
        captions.push_back({text, font, widget.iY - 4, fCentre - fWidth / 2.0f, fWidth, bShared});
    }
    for (PlaceCaption& caption : captions)
    {
        if (!caption.bShared)
            continue;
        float fLow = 0.0f;
        float fHigh = static_cast<float>(g_iPanelBackgroundWidth);
        const float fCentre = caption.fLeft + caption.fWidth / 2.0f;
        for (const PlaceCaption& other : captions)
        {
            if (&other == &caption || other.iBaseline != caption.iBaseline)
                continue;
            if (other.fLeft + other.fWidth / 2.0f < fCentre)
                fLow = juce::jmax(fLow, other.fLeft + other.fWidth + kfCaptionGap);
            else
                fHigh = juce::jmin(fHigh, other.fLeft - kfCaptionGap);
        }
        if (fHigh - fLow < caption.fWidth)
        {
            error << "no room for the caption \"" << caption.text << "\"; ";
            continue;
        }
        caption.fLeft = juce::jlimit(fLow, fHigh - caption.fWidth, caption.fLeft);
    }
    return error.isEmpty();
}

bool DrawKnobPlaces(juce::Graphics& g, juce::String& error)
{
    std::vector<PlaceCaption> captions;
    if (!PlaceCaptions(captions, error))
        return false;
    g.setColour(palette::kText);
    for (const PlaceCaption& caption : captions)
    {
        g.setFont(caption.font);
        g.drawSingleLineText(caption.text, juce::roundToInt(caption.fLeft), caption.iBaseline);
    }
    // A soft well under each knob and its value text.
    const SkinBox text = GetSkinRotaryTextBox();
    g.setColour(palette::kRecess.withAlpha(0.55f));
    for (const PanelWidget& widget : g_rgPanelWidgets)
        if (widget.kind == pwk_rotary && !widget.bHidden)
            g.fillRoundedRectangle(static_cast<float>(widget.iX + text.iX + 4),
                                   static_cast<float>(widget.iY + text.iY + 1),
                                   static_cast<float>(text.iWidth - 8), 12.0f, 3.0f);
    return true;
}

// The dividers between the groups of a delay line: pitch, time, output and
// modulation.
void DrawLineGroups(juce::Graphics& g, const PanelSection& section)
{
    const int rgDividers[] = {240, 408, 548};
    const char* const rgGroups[] = {"PITCH", "TIME", "OUTPUT", "MODULATION"};
    const int rgGroupCentres[] = {151, 326, 478, 625};
    for (int x : rgDividers)
    {
        g.setColour(palette::kRecess.withAlpha(0.8f));
        g.fillRect(x, section.iY + 22, 1, section.iHeight - 30);
        g.setColour(palette::kSectionEdge.withAlpha(0.5f));
        g.fillRect(x + 1, section.iY + 22, 1, section.iHeight - 30);
    }
    // Each group's name interrupts the section's hairline.
    const juce::Font groupFont = SkinFont(false, 6.5f, 0.15f);
    const juce::Colour gap = palette::kPanelLight.interpolatedWith(palette::kSection, 10.0f / 40.0f);
    for (int i = 0; i < 4; ++i)
    {
        const int iHalf = groupFont.getStringWidth(rgGroups[i]) / 2 + 5;
        g.setColour(gap);
        g.fillRect(rgGroupCentres[i] - iHalf, section.iY + 9, 2 * iHalf, 3);
        DrawCentredText(g, rgGroups[i], groupFont, palette::kTextDim, rgGroupCentres[i], section.iY + 13);
    }
}

} // namespace

juce::Image DrawPanelBackground(juce::String& error)
{
    juce::Image image(juce::Image::ARGB, g_iPanelBackgroundWidth, g_iPanelBackgroundHeight, true);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(palette::kPanel.brighter(0.08f), 0.0f, 0.0f, palette::kPanel.darker(0.2f),
                                           0.0f, static_cast<float>(g_iPanelBackgroundHeight), false));
    g.fillAll();
    for (const PanelSection& section : g_rgPanelSections)
    {
        DrawSection(g, section);
        if (juce::String(section.szTitle).startsWith("DELAY"))
            DrawLineGroups(g, section);
    }
    DrawMeterWells(g);
    if (!DrawKnobPlaces(g, error))
        return {};

    // The foot of the panel: the product's name and what it is.
    const int iLogoEnd = DrawLogo(g, 18, 508, 18.0f);
    g.setFont(SkinFont(false, 8.0f, 0.2f));
    g.setColour(palette::kTextDim);
    g.drawSingleLineText("STEREO HARMONIZING DELAY", iLogoEnd + 12, 507);

    // The rows shared with the toolbar above and the status bar below
    // continue their grey.
    g.setColour(palette::kBar);
    g.fillRect(0, 0, g_iPanelBackgroundWidth, 3);
    g.fillRect(0, g_iPanelBackgroundHeight - 3, g_iPanelBackgroundWidth, 3);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRect(0, 3, g_iPanelBackgroundWidth, 1);
    return image;
}

juce::Image DrawAboutImage()
{
    juce::Image image(juce::Image::ARGB, g_iAboutImageWidth, g_iAboutImageHeight, true);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(palette::kPanelLight, 0.0f, 0.0f, palette::kRecess, 0.0f,
                                           static_cast<float>(g_iAboutImageHeight), false));
    g.fillAll();
    DrawLogo(g, 14, 31, 22.0f);
    g.setFont(SkinFont(false, 7.5f, 0.25f));
    g.setColour(palette::kTextDim);
    g.drawSingleLineText("STEREO HARMONIZING DELAY", 15, 45);
    g.setColour(palette::kAccent.withAlpha(0.7f));
    g.fillRect(14, 51, 304, 1);
    // The text area (from (9, 58), white bitmap text) stays plain and dark;
    // a faint ring of knob ticks sits in the corner below it.
    const juce::Point<float> centre(300.0f, 226.0f);
    for (int i = 0; i <= 20; ++i)
    {
        const float fAngle = -0.75f * juce::MathConstants<float>::pi + 1.5f * juce::MathConstants<float>::pi * i / 20.0f;
        const juce::Point<float> direction(std::sin(fAngle), -std::cos(fAngle));
        g.setColour(palette::kAccent.withAlpha(0.12f + 0.4f * i / 20.0f));
        g.drawLine(juce::Line<float>(centre + direction * 14.0f, centre + direction * 19.0f), 1.2f);
    }
    return image;
}

juce::Image DrawApplicationIcon()
{
    constexpr int kcSize = 256;
    constexpr float kfEm = 180.0f;
    juce::Image image(juce::Image::ARGB, kcSize, kcSize, true);
    juce::Graphics g(image);
    const juce::Rectangle<float> tile(8.0f, 8.0f, kcSize - 16.0f, kcSize - 16.0f);
    g.setGradientFill(juce::ColourGradient(palette::kPanelLight, 0.0f, tile.getY(), palette::kRecess, 0.0f,
                                           tile.getBottom(), false));
    g.fillRoundedRectangle(tile, 40.0f);
    g.setColour(palette::kSectionEdge);
    g.drawRoundedRectangle(tile.reduced(1.0f), 39.0f, 2.0f);
    DrawLogoMark(g, (kcSize - 0.88f * kfEm) / 2.0f, (kcSize + 0.75f * kfEm) / 2.0f, kfEm);
    return image;
}
