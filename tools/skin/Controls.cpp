/*
 * Draws each control image with JUCE into a transparent ARGB image and returns it. Sizes and frame
 * counts come from the framework's tables, and colours from the palette. The knob film strip calls
 * DrawKnobFrame once per frame and pastes the frames side by side. The meter strips and the digit
 * strip are set pixel by pixel instead, and the digit strip takes each glyph's place and width
 * from g_rgDigitStripGlyphs. The functions share only the sweep angles and NewImage.
 */
#include "Controls.h"

#include "Palette.h"

#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/GlyphTables.h"

#include <cmath>

namespace
{

// Angles are in radians clockwise from twelve o'clock, as both addCentredArc and the pointer's
// (sin, -cos) direction read them.
const float kPi = juce::MathConstants<float>::pi;
// The knob sweeps 270 degrees, from seven-thirty to four-thirty.
const float kStartAngle = -0.75f * kPi;
const float kEndAngle = 0.75f * kPi;

// The last argument clears the image, so every pixel the drawing code does not touch stays fully
// transparent.
juce::Image NewImage(int iWidth, int iHeight)
{
    return juce::Image(juce::Image::ARGB, iWidth, iHeight, true);
}

} // namespace

// Maps fValue linearly onto the sweep, so 0.5 gives -0.75π + 0.5 × 1.5π = 0, straight up. Layers
// are painted back to front: track, value arc, shadow, rim, face, pointer.
juce::Image DrawKnobFrame(float fValue)
{
    const int iSize = g_iKnobFrameSize;
    juce::Image frame = NewImage(iSize, iSize);
    juce::Graphics g(frame);
    const juce::Point<float> centre(iSize / 2.0f, iSize / 2.0f);
    const float fAngle = kStartAngle + fValue * (kEndAngle - kStartAngle);

    // Track and value arc around the knob.
    const float fArcRadius = 20.5f;
    juce::Path track;
    track.addCentredArc(centre.x, centre.y, fArcRadius, fArcRadius, 0.0f, kStartAngle, kEndAngle, true);
    g.setColour(palette::kTrack);
    g.strokePath(track, juce::PathStrokeType(3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // At 0 the arc would start and end at the same angle, so the accent arc is drawn only for a
    // positive value.
    if (fValue > 0.0f)
    {
        juce::Path arc;
        arc.addCentredArc(centre.x, centre.y, fArcRadius, fArcRadius, 0.0f, kStartAngle, fAngle, true);
        g.setColour(palette::kAccent);
        g.strokePath(arc, juce::PathStrokeType(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Body: a shadow, a rim lit from above, and a face.
    const float fBody = 15.5f;
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    // The shadow is one pixel wider than the rim and sits 1.5 px lower, so only a dark crescent
    // shows below the body.
    g.fillEllipse(centre.x - fBody - 0.5f, centre.y - fBody + 1.5f, 2 * fBody + 1.0f, 2 * fBody + 1.0f);
    g.setGradientFill(juce::ColourGradient(palette::kKnobBody.brighter(0.35f), centre.x, centre.y - fBody,
                                           palette::kKnobBodyDark, centre.x, centre.y + fBody, false));
    g.fillEllipse(centre.x - fBody, centre.y - fBody, 2 * fBody, 2 * fBody);
    const float fFace = 12.5f;
    g.setGradientFill(juce::ColourGradient(palette::kKnobBody, centre.x, centre.y - fFace,
                                           palette::kKnobBodyDark.brighter(0.1f), centre.x, centre.y + fFace,
                                           false));
    g.fillEllipse(centre.x - fFace, centre.y - fFace, 2 * fFace, 2 * fFace);

    // Pointer: a bright line from near the centre to the rim.
    const juce::Point<float> direction(std::sin(fAngle), -std::cos(fAngle));
    // The pointer runs from 4 to 13 px out along the direction, just past the 12.5 px face but
    // inside the 15.5 px rim. At angle 0 the direction is (0, -1), upward in image coordinates.
    const juce::Point<float> inner = centre + direction * 4.0f;
    const juce::Point<float> outer = centre + direction * 13.0f;
    g.setColour(palette::kText);
    g.drawLine(juce::Line<float>(inner, outer), 2.2f);
    g.setColour(palette::kAccent);
    g.fillEllipse(outer.x - 1.6f, outer.y - 1.6f, 3.2f, 3.2f);
    return frame;
}

// Frame k shows the value k / (g_cKnobFrames - 1), so the first frame is exactly 0 and the last
// exactly 1. This needs at least two frames.
juce::Image DrawKnobStrip()
{
    juce::Image strip = NewImage(g_cKnobFrames * g_iKnobFrameSize, g_iKnobFrameSize);
    juce::Graphics g(strip);
    for (int k = 0; k < g_cKnobFrames; ++k)
        g.drawImageAt(DrawKnobFrame(static_cast<float>(k) / static_cast<float>(g_cKnobFrames - 1)),
                      k * g_iKnobFrameSize, 0);
    return strip;
}

juce::Image DrawMidiIndicator(bool bLit)
{
    juce::Image image = NewImage(18, 18);
    juce::Graphics g(image);
    // A five-pin DIN socket face; lit, the pins glow in the accent colour.
    g.setColour(bLit ? palette::kAccent.withAlpha(0.35f) : juce::Colours::transparentBlack);
    // Unlit, the halo colour is transparent black, so this fill leaves the image unchanged.
    g.fillEllipse(0.5f, 0.5f, 17.0f, 17.0f);
    g.setColour(bLit ? palette::kAccent : palette::kTextDim);
    g.drawEllipse(2.5f, 2.5f, 13.0f, 13.0f, 1.3f);
    const juce::Colour pin = bLit ? juce::Colour(0xfffff0d8) : palette::kTextDim;
    g.setColour(pin);
    // The five pins sit on the upper half of a 3.8 px circle around (9, 9.5), a quarter turn
    // apart. For example, -0.5 gives x = 9 - 3.8 = 5.2, y = 9.5, the leftmost pin.
    const float rgAngles[] = {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f};
    for (float fTurn : rgAngles)
    {
        const float fAngle = fTurn * kPi;
        const float x = 9.0f + 3.8f * std::sin(fAngle);
        const float y = 9.5f - 3.8f * std::cos(fAngle);
        g.fillEllipse(x - 1.0f, y - 1.0f, 2.0f, 2.0f);
    }
    g.fillRect(8.0f, 12.5f, 2.0f, 1.5f);
    return image;
}

juce::Image DrawToggle(bool bOn, bool bPressed)
{
    juce::Image image = NewImage(23, 23);
    juce::Graphics g(image);
    const juce::Rectangle<float> outer(1.5f, 1.5f, 20.0f, 20.0f);
    g.setColour(palette::kRecess);
    g.fillRoundedRectangle(outer, 4.0f);
    // Pressed, the cap drops 0.8 px and its top darkens. The lamp below drops by the same amount,
    // so it moves with the cap.
    const juce::Rectangle<float> cap = outer.reduced(2.5f).translated(0.0f, bPressed ? 0.8f : 0.0f);
    const juce::Colour top = bPressed ? palette::kKnobBodyDark : palette::kKnobBody.brighter(0.25f);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, cap.getY(), palette::kKnobBodyDark, 0.0f, cap.getBottom(),
                                           false));
    g.fillRoundedRectangle(cap, 2.5f);
    // The lamp: lit amber when on, dark glass when off.
    const juce::Rectangle<float> lamp(7.5f, 8.0f + (bPressed ? 0.8f : 0.0f), 8.0f, 6.0f);
    // When on, the lamp gets a translucent halo 1.5 px larger than itself, then a solid accent
    // fill. When off, it is filled with the recess colour only.
    if (bOn)
    {
        g.setColour(palette::kAccent.withAlpha(0.35f));
        g.fillRoundedRectangle(lamp.expanded(1.5f), 3.0f);
        g.setColour(palette::kAccent);
    }
    else
        g.setColour(palette::kRecess);
    g.fillRoundedRectangle(lamp, 1.5f);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    // The outline is drawn last, so it stays crisp over the recess and the cap edges.
    g.drawRoundedRectangle(outer, 4.0f, 1.0f);
    return image;
}

juce::Image DrawVuBackground()
{
    // Drawn at size 0 x 0 by the meter, so never seen; a plain recess.
    juce::Image image = NewImage(10, 58);
    juce::Graphics g(image);
    g.fillAll(palette::kRecess);
    return image;
}

juce::Image DrawVuLevels(bool bOverload)
{
    // Frame k lights the bottom k / 127 of the bar: green, amber in the top
    // quarter; the overloaded strip shows the same bar with a red cap lit.
    const int iHeight = g_iVuFrameHeight;
    juce::Image strip = NewImage(g_cVuFrames * g_iVuFrameWidth, iHeight);
    const int cSegments = 21;               // 3 pixels each: 2 lit, 1 gap
    for (int k = 0; k < g_cVuFrames; ++k)
    {
        // Frame 0 has level 0 and the last frame has level 1.
        const float fLevel = static_cast<float>(k) / static_cast<float>(g_cVuFrames - 1);
        for (int iSegment = 0; iSegment < cSegments; ++iSegment)
        {
            const float fSegmentTop = static_cast<float>(iSegment + 1) / cSegments;
            // A segment lights once the level reaches its middle, (iSegment + 0.5) / 21. At level
            // 0.5 that lights segments 0 to 10, eleven in all. The k > 0 test keeps frame 0 fully
            // dark.
            const bool bLit = fLevel >= fSegmentTop - 0.5f / cSegments && k > 0;
            // The top segment, 20, is overload red. Segments from 21 * 3 / 4 = 15 up to 19 are
            // amber, and the rest green.
            juce::Colour colour = iSegment >= cSegments - 1 ? palette::kMeterOverload
                                  : iSegment >= cSegments * 3 / 4 ? palette::kMeterHigh
                                                                   : palette::kMeterLow;
            // The overload strip lights the red cap at every level. Otherwise unlit segments are
            // blended 85% toward the off colour.
            if (bOverload && iSegment == cSegments - 1)
                colour = palette::kMeterOverload.brighter(0.3f);
            else if (!bLit)
                colour = colour.interpolatedWith(palette::kMeterOff, 0.85f);
            // Segment 0 ends on the bottom row. Each segment paints two lit rows upward, then the
            // row above them in the recess colour as its gap, so 21 segments take 63 rows.
            const int yBottom = iHeight - 1 - iSegment * 3;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < g_iVuFrameWidth; ++dx)
                    strip.setPixelAt(k * g_iVuFrameWidth + dx, yBottom - dy, colour);
            for (int dx = 0; dx < g_iVuFrameWidth; ++dx)
                strip.setPixelAt(k * g_iVuFrameWidth + dx, yBottom - 2, palette::kRecess);
        }
    }
    return strip;
}

juce::Image DrawSeparator()
{
    juce::Image image = NewImage(1, 22);
    // Alpha is 0.3 + 0.7 × (1 - |y - 10.5| / 11). Row 0 gives about 0.33, and rows 10 and 11 about
    // 0.97, so the line fades toward both ends.
    for (int y = 0; y < 22; ++y)
    {
        const float fFade = 1.0f - std::abs(y - 10.5f) / 11.0f;
        image.setPixelAt(0, y, juce::Colour(0xff14161a).withAlpha(0.3f + 0.7f * fFade));
    }
    return image;
}

juce::Image DrawTempoSymbol()
{
    // A metronome.
    juce::Image image = NewImage(13, 13);
    juce::Graphics g(image);
    juce::Path body;
    body.addTriangle(6.5f, 0.8f, 1.5f, 12.2f, 11.5f, 12.2f);
    g.setColour(palette::kTextDim);
    g.fillPath(body);
    g.setColour(palette::kAccent);
    g.drawLine(6.5f, 10.5f, 10.0f, 2.5f, 1.4f);
    return image;
}

juce::Image DrawDspLoadSymbol()
{
    // A chip with pins.
    juce::Image image = NewImage(18, 18);
    juce::Graphics g(image);
    g.setColour(palette::kTextDim);
    // There are three pins per edge, at 5.5, 8.5 and 11.5. Each pin reaches from the image edge to
    // the body, which starts at 4 and ends at 14.
    for (int i = 0; i < 3; ++i)
    {
        const float p = 5.5f + 3.0f * i;
        g.fillRect(p, 1.5f, 1.2f, 2.5f);
        g.fillRect(p, 14.0f, 1.2f, 2.5f);
        g.fillRect(1.5f, p, 2.5f, 1.2f);
        g.fillRect(14.0f, p, 2.5f, 1.2f);
    }
    g.fillRoundedRectangle(4.0f, 4.0f, 10.0f, 10.0f, 1.5f);
    g.setColour(palette::kAccentCool.brighter(0.4f));
    g.fillRect(7.0f, 7.0f, 4.0f, 4.0f);
    return image;
}

juce::Image DrawComboBackground()
{
    juce::Image image = NewImage(67, 16);
    juce::Graphics g(image);
    g.setColour(palette::kRecess);
    g.fillRoundedRectangle(0.5f, 0.5f, 66.0f, 15.0f, 3.0f);
    g.setColour(palette::kSectionEdge);
    g.drawRoundedRectangle(0.5f, 0.5f, 66.0f, 15.0f, 3.0f, 1.0f);
    juce::Path arrow;
    // A downward arrow at the right end of the box, spanning x 57 to 63 with its tip at (60, 10).
    arrow.addTriangle(57.0f, 6.0f, 63.0f, 6.0f, 60.0f, 10.0f);
    g.setColour(palette::kTextDim);
    g.fillPath(arrow);
    return image;
}

juce::Image DrawVoiceSymbol()
{
    // Three stacked voices.
    juce::Image image = NewImage(13, 13);
    juce::Graphics g(image);
    g.setColour(palette::kTextDim);
    // The three bars are 3.7 px apart and 2.4 px high, with tops at 1.5, 5.2 and 8.9.
    for (int i = 0; i < 3; ++i)
        g.fillRoundedRectangle(1.5f + 0.0f, 1.5f + 3.7f * i, 10.0f, 2.4f, 1.0f);
    return image;
}

juce::Image DrawDigitStrip()
{
    // A hand-set 5-pixel face; '#' is ink. Each glyph's pattern is exactly as
    // wide as its place on the strip.
    static const char* const rgPatterns[g_cDigitStripGlyphs][5] = {
        {".##.", "#..#", "#..#", "#..#", ".##."},       // 0
        {".#.", "##.", ".#.", ".#.", "###"},            // 1
        {"###.", "...#", ".##.", "#...", "####"},       // 2
        {"###.", "...#", ".##.", "...#", "###."},       // 3
        {"#..#", "#..#", "####", "...#", "...#"},       // 4
        {"####", "#...", "###.", "...#", "###."},       // 5
        {".##.", "#...", "###.", "#..#", ".##."},       // 6
        {"####", "...#", "..#.", ".#..", ".#.."},       // 7
        {".##.", "#..#", ".##.", "#..#", ".##."},       // 8
        {".##.", "#..#", ".###", "...#", ".##."},       // 9
        {"##..#", "##.#.", "..#..", ".#.##", "#..##"},  // %
        {"..#", "..#", ".#.", "#..", "#.."},            // /
        {".", ".", ".", ".", "#"},                      // .
        {"...", "...", "###", "...", "..."},            // -
    };
    juce::Image strip = NewImage(69, g_iDigitStripHeight);
    // Pattern rows are read for every y below g_iDigitStripHeight, so that height must not exceed
    // the five rows each pattern holds.
    for (int i = 0; i < g_cDigitStripGlyphs; ++i)
    {
        const DigitStripGlyph& glyph = g_rgDigitStripGlyphs[i];
        for (int y = 0; y < g_iDigitStripHeight; ++y)
        {
            // jassert only checks in debug builds; there, a pattern row whose length differs from
            // the table's width for that glyph stops the run.
            jassert(static_cast<int>(std::strlen(rgPatterns[i][y])) == glyph.iWidth);
            for (int x = 0; x < glyph.iWidth; ++x)
                if (rgPatterns[i][y][x] == '#')
                    strip.setPixelAt(glyph.iX + x, y, juce::Colour(0xffe6e9ff));
        }
    }
    return strip;
}
