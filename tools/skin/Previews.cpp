/*
 * Draws pictures of the skin for the documentation from the generated images. The panel preview
 * copies the background and draws each visible widget from the layout tables over it: a toggle
 * image for a button, or a knob-strip frame with a sample value text for anything else, then one
 * fixed frame for each meter. The skin preview sets three knob frames at double size beside the
 * background. The reading crops cut caption strips from the background and draw text lines from
 * the glyph sheets, then paint each one pixel for pixel at a fixed scale. The panel preview and
 * the crops look images up by id, so the manager must already hold the framework images.
 */
#include "Previews.h"

#include "Palette.h"
#include "SkinFonts.h"

#include "Velto/editor/PanelLayout.h"
#include "qel/gui/CImageManager.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/BitmapFont.h"
#include "qel/lookandfeel/GlyphTables.h"

#include <iterator>
#include <vector>

namespace
{

// Each pixel of the source as a square of k x k pixels at (x, y).
void DrawEnlarged(juce::Graphics& g, const juce::Image& source, int x, int y, int k)
{
    // Fills one k x k square for each source pixel, with no smoothing: with k = 4, the pixel at
    // (2, 1) covers x + 8 to x + 11 and y + 4 to y + 7.
    for (int sy = 0; sy < source.getHeight(); ++sy)
        for (int sx = 0; sx < source.getWidth(); ++sx)
        {
            g.setColour(source.getPixelAt(sx, sy));
            g.fillRect(x + sx * k, y + sy * k, k, k);
        }
}

// Glyph cells are 16 high; their bottom row is always empty.
constexpr int kiTextLineHeight = g_iGlyphCellSize - 1;

// A line of text from a glyph sheet at its own size on the panel's colour.
juce::Image DrawTextLine(const CImageManager& images, const juce::String& text, bool bValueSheet)
{
    // The control sheet's width is the sum of its per-character widths, while the white sheet
    // measures the whole string with GetUltraTextWidth.
    int iTextWidth = 0;
    if (bValueSheet)
        for (auto p = text.getCharPointer(); !p.isEmpty();)
            iTextWidth += GetGlyphWidth(static_cast<int>(p.getAndAdvance()));
    else
        iTextWidth = GetUltraTextWidth(text);
    // Three pixels of margin on each side: a text 20 pixels wide gives a 26-pixel image, one glyph
    // row minus its empty bottom row high.
    juce::Image line(juce::Image::ARGB, iTextWidth + 6, kiTextLineHeight, true);
    juce::Graphics g(line);
    g.fillAll(palette::kSection);
    if (bValueSheet)
        RenderText(g, text, 3, 1, sft_control, &images);
    else
        RenderUltraText(g, text, 3, 0, images.FindImage(fid_glyphsWhite));
    return line;
}

} // namespace

// The panel as the editor will show it: knobs, toggles, meters and value
// texts drawn over the background from the generated images with the
// framework's renderer.
juce::Image DrawPanelPreview(const CImageManager& images, const juce::Image& background)
{
    // Each sample pairs a value text with the knob-strip frame that shows it.
    struct SampleValue
    {
        const char* szText;
        int iFrame;
    };
    // Values in the order of the table's shown rotaries.
    const SampleValue rgSamples[] = {
        {"0.00 dB", 232}, {"-3.50 dB", 214}, {"Left", 0}, {"8", 128}, {"C#", 23}, {"Major", 0},
        {"-6.02 dB", 200}, {"1.25 Hz", 64},
        {"Chromatic", 0}, {"7", 201}, {"-12 cents", 97}, {"435.00 ms", 107}, {"35.00 %", 89},
        {"C", 128}, {"0.00 dB", 232}, {"0.00 st", 0}, {"0.00 %", 0},
        {"Recursive", 128}, {"-5", 76}, {"8 cents", 148}, {"1/8", 121}, {"62.00 %", 158},
        {"L 40", 77}, {"-4.20 dB", 214}, {"1.50 st", 128}, {"12.00 %", 125},
        {"Diatonic", 255}, {"3rd", 170}, {"0 cents", 128}, {"1.20 s", 150}, {"80.00 %", 204},
        {"R 60", 204}, {"-9.10 dB", 190}, {"0.00 st", 0}, {"25.00 %", 160},
    };
    const int iFrameSize = g_iKnobFrameSize;
    juce::Image preview = background.createCopy();
    juce::Graphics g(preview);

    const juce::Image* pKnobs = images.FindImage(fid_knobStrip);
    int iSample = 0;
    for (const PanelWidget& widget : g_rgPanelWidgets)
    {
        if (widget.bHidden)
            continue;
        if (widget.kind == pwk_button)
        {
            // A button is drawn on only when its y is greater than 300; any higher button is drawn
            // off.
            const bool bOn = widget.iY > 300;
            g.drawImageAt(*images.FindImage(bOn ? fid_toggleOn : fid_toggleOff), widget.iX, widget.iY);
            continue;
        }
        // The index wraps, so any rotaries beyond the 35 samples reuse them from the start.
        const SampleValue& sample = rgSamples[iSample++ % std::size(rgSamples)];
        // The strip lays its frames side by side, so frame n is cut from source x = n *
        // iFrameSize; frame 232 starts at 232 frame widths.
        g.drawImage(*pKnobs, widget.iX, widget.iY, iFrameSize, iFrameSize, sample.iFrame * iFrameSize, 0,
                    iFrameSize, iFrameSize);
        // Whatever state the text renderer sets is undone when the iteration ends, before the next
        // widget is drawn.
        juce::Graphics::ScopedSaveState state(g);
        RenderTextCentred(g, sample.szText, widget.iX, widget.iY + 53, 48, 0, &images);
    }
    // One fixed frame per meter; the fourth meter is drawn from the overload strip.
    const int rgMeterFrames[kcMeters] = {96, 101, 110, 127};
    for (int i = 0; i < kcMeters; ++i)
    {
        const PanelMeter& meter = g_rgPanelMeters[i];
        const int iFrame = rgMeterFrames[i];
        g.drawImage(*images.FindImage(i == 3 ? fid_vuLevelsOverload : fid_vuLevels), meter.iX + 1, meter.iY,
                    g_iVuFrameWidth, g_iVuFrameHeight, iFrame * g_iVuFrameWidth, 0, g_iVuFrameWidth,
                    g_iVuFrameHeight);
    }
    return preview;
}

// The panel's background beside the knob strip's frames 0, 128 and 255 at
// twice their size.
juce::Image DrawSkinPreview(const juce::Image& knobs, const juce::Image& background)
{
    const int iFrameSize = g_iKnobFrameSize;
    // Background, a 20-pixel gap, one knob at double size, then a 20-pixel margin.
    const int iWidth = g_iPanelBackgroundWidth + 20 + 2 * iFrameSize + 20;
    juce::Image preview(juce::Image::ARGB, iWidth, g_iPanelBackgroundHeight, true);
    juce::Graphics g(preview);
    g.fillAll(palette::kRecess);
    g.drawImageAt(background, 0, 0);
    const juce::Image* pKnobs = &knobs;
    const int rgFrames[] = {0, 128, 255};
    for (int i = 0; i < 3; ++i)
    {
        // Rows start at y 40 and step by a doubled frame plus 60, leaving room for the label 16
        // pixels below each knob.
        const int y = 40 + i * (2 * iFrameSize + 60);
        g.drawImage(*pKnobs, g_iPanelBackgroundWidth + 20, y, 2 * iFrameSize, 2 * iFrameSize,
                    rgFrames[i] * iFrameSize, 0, iFrameSize, iFrameSize);
        g.setColour(palette::kTextDim);
        g.setFont(SkinFont(false, 9.0f));
        g.drawSingleLineText("frame " + juce::String(rgFrames[i]), g_iPanelBackgroundWidth + 44,
                             y + 2 * iFrameSize + 16);
    }
    return preview;
}


// Enlarges pixels by whole-number scales only, so each source pixel becomes an exact square.
juce::Image DrawReadingCrops(const CImageManager& images, const juce::Image& background)
{
    constexpr int kiCaptionScale = 3;
    constexpr int kiValueScale = 4;
    constexpr int kiMenuScale = 3;
    constexpr int kiMargin = 12;
    constexpr int kiCropWidth = 150;
    constexpr int kiCropHeight = 13;

    // The caption row over each kind of shared place (the LFO's and the first
    // delay line's two), centred on the place.
    std::vector<juce::Image> captions;
    // Keeps visible widgets whose place has a partner and whose parameter comes before the end of
    // the first line's parameters. Each crop is 150 x 13, centred on the widget's middle and
    // ending one row above its top.
    for (const PanelWidget& widget : g_rgPanelWidgets)
        if (!widget.bHidden && FindPlacePartner(widget) != nullptr && widget.iParameter < pi_firstLine + kcLineParameters)
            captions.push_back(background.getClippedImage(
                {widget.iX + g_iKnobFrameSize / 2 - kiCropWidth / 2, widget.iY - kiCropHeight - 1, kiCropWidth,
                 kiCropHeight}));

    const char* const rgszValues[][4] = {
        {"C#", "F#", "Off", "+Octave"},
        {"-Third", "1/4", "1/4.", "0.00 dB"},
        {"-12 cents", "100.00 %", "CC 10", "JUCE"},
    };
    const char* const rgszMenuTexts[] = {"Pitched Ping-Pong", "Interface engine 1.4.2",
                                         "libpng, zlib and JUCE."};

    // Value texts: four to a row, each enlarged.
    std::vector<std::vector<juce::Image>> valueRows;
    for (const auto& row : rgszValues)
    {
        valueRows.emplace_back();
        for (const char* szText : row)
            valueRows.back().push_back(DrawTextLine(images, szText, true));
    }
    std::vector<juce::Image> menuTexts;
    for (const char* szText : rgszMenuTexts)
        menuTexts.push_back(DrawTextLine(images, szText, false));

    // The captions one above the other, then the value texts, then the
    // white sheet's texts.
    int iWidth = kiMargin + kiCropWidth * kiCaptionScale + kiMargin;
    // With two captions: 12 + 2 * (13 * 3 + 12) = 114 pixels before the value rows.
    int iHeight = kiMargin + static_cast<int>(captions.size()) * (kiCropHeight * kiCaptionScale + kiMargin);
    for (const auto& row : valueRows)
    {
        int iRowWidth = kiMargin;
        for (const juce::Image& text : row)
            iRowWidth += text.getWidth() * kiValueScale + kiMargin;
        // The image is as wide as the widest row or the caption column, whichever is larger.
        iWidth = juce::jmax(iWidth, iRowWidth);
        // A row's height comes from its first text, since every line drawn by DrawTextLine is
        // kiTextLineHeight high.
        iHeight += row.front().getHeight() * kiValueScale + kiMargin;
    }
    for (const juce::Image& text : menuTexts)
        iHeight += text.getHeight() * kiMenuScale + kiMargin;

    juce::Image crops(juce::Image::ARGB, iWidth, iHeight, true);
    juce::Graphics g(crops);
    g.fillAll(palette::kRecess);
    // The drawing cursor advances in the same order and by the same amounts as the size sums
    // above, so the last text ends exactly at the bottom margin.
    int y = kiMargin;
    for (const juce::Image& caption : captions)
    {
        DrawEnlarged(g, caption, kiMargin, y, kiCaptionScale);
        y += caption.getHeight() * kiCaptionScale + kiMargin;
    }
    for (const auto& row : valueRows)
    {
        int x = kiMargin;
        for (const juce::Image& text : row)
        {
            DrawEnlarged(g, text, x, y, kiValueScale);
            x += text.getWidth() * kiValueScale + kiMargin;
        }
        y += row.front().getHeight() * kiValueScale + kiMargin;
    }
    for (const juce::Image& text : menuTexts)
    {
        DrawEnlarged(g, text, kiMargin, y, kiMenuScale);
        y += text.getHeight() * kiMenuScale + kiMargin;
    }
    return crops;
}
