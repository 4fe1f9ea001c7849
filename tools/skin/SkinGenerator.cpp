// Draws the skin: every framework image at its tabled id, size and layout,
// the product's panel background, the about image and the application icon,
// as PNG files; and, for the documentation, the background beside three knob
// frames and the panel with its widgets drawn.
//
//   velto_skin_generator <framework image folder> <product image folder>
//                        [<documentation folder>] [--fonts <DejaVu folder>]
//
// Fails (exit 1) when a glyph does not fit its advance or an image comes out
// at another size than its table says.
#include "Controls.h"
#include "GlyphSheets.h"
#include "Palette.h"
#include "Panels.h"
#include "SkinFonts.h"

#include "Velto/editor/PanelLayout.h"
#include "qel/gui/CImageManager.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/BitmapFont.h"
#include "qel/lookandfeel/GlyphTables.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <iterator>

namespace
{

bool WritePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

// '#' and '@' have three pixels on the 128-code sheets.
const HandSetGlyph g_rgNarrowGlyphs[] = {
    {'#', {"#.#", "###", "#.#", "###", "#.#", nullptr}},
    {'@', {".#.", "#.#", "###", "#..", ".##", nullptr}},
};

juce::Image DrawSheet(int iID, juce::String& error)
{
    // The 128-code sheets are a size smaller than the 256-code ones: their
    // width table is narrower. Baselines leave room for descenders below and
    // for accents above.
    switch (iID)
    {
    case fid_glyphsControl:
        return RenderGlyphSheet(GetSkinTypeface(false), {128, g_rgGlyphWidths, 7.8f, 10, palette::kText, g_rgNarrowGlyphs, 2}, error);
    case fid_glyphsMidiCC:
        return RenderGlyphSheet(GetSkinTypeface(false), {128, g_rgGlyphWidths, 7.8f, 10, palette::kLearn, g_rgNarrowGlyphs, 2}, error);
    case fid_glyphsWhite:
        return RenderGlyphSheet(GetSkinTypeface(false), {256, g_rgUltraAdvances, 8.2f, 11, palette::kGlyphWhite},
                                error);
    default:
        return RenderGlyphSheet(GetSkinTypeface(false), {256, g_rgUltraAdvances, 8.2f, 11, palette::kGlyphDark},
                                error);
    }
}

juce::Image DrawFrameworkImage(int iID, juce::String& error)
{
    switch (iID)
    {
    case fid_knobStrip: return DrawKnobStrip();
    case fid_midiLit: return DrawMidiIndicator(true);
    case fid_midiIdle: return DrawMidiIndicator(false);
    case fid_toggleOn: return DrawToggle(true, false);
    case fid_toggleOff: return DrawToggle(false, false);
    case fid_togglePressed: return DrawToggle(true, true);
    case fid_vuBackground: return DrawVuBackground();
    case fid_vuLevels: return DrawVuLevels(false);
    case fid_vuLevelsOverload: return DrawVuLevels(true);
    case fid_separator: return DrawSeparator();
    case fid_tempoSymbol: return DrawTempoSymbol();
    case fid_dspLoadSymbol: return DrawDspLoadSymbol();
    case fid_comboBackground: return DrawComboBackground();
    case fid_voiceSymbol: return DrawVoiceSymbol();
    case fid_digitStrip: return DrawDigitStrip();
    default: return DrawSheet(iID, error);
    }
}

// The panel as the editor will show it: knobs, toggles, meters and value
// texts drawn over the background from the generated images with the
// framework's renderer.
juce::Image DrawPanelPreview(const CImageManager& images, const juce::Image& background)
{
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
            const bool bOn = widget.iY > 300;
            g.drawImageAt(*images.FindImage(bOn ? fid_toggleOn : fid_toggleOff), widget.iX, widget.iY);
            continue;
        }
        const SampleValue& sample = rgSamples[iSample++ % std::size(rgSamples)];
        g.drawImage(*pKnobs, widget.iX, widget.iY, iFrameSize, iFrameSize, sample.iFrame * iFrameSize, 0,
                    iFrameSize, iFrameSize);
        juce::Graphics::ScopedSaveState state(g);
        RenderTextCentred(g, sample.szText, widget.iX, widget.iY + 53, 48, 0, &images);
    }
    const int rgMeterFrames[] = {96, 101, 110, 127};
    for (int i = 0; i < 4; ++i)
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
    const int iWidth = g_iPanelBackgroundWidth + 20 + 2 * iFrameSize + 20;
    juce::Image preview(juce::Image::ARGB, iWidth, g_iPanelBackgroundHeight, true);
    juce::Graphics g(preview);
    g.fillAll(palette::kRecess);
    g.drawImageAt(background, 0, 0);
    const juce::Image* pKnobs = &knobs;
    const int rgFrames[] = {0, 128, 255};
    for (int i = 0; i < 3; ++i)
    {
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

int Fail(const juce::String& message)
{
    std::cerr << "velto_skin_generator: " << message << std::endl;
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray positional;
    juce::File fonts("/usr/share/fonts/truetype/dejavu");
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument = juce::String::fromUTF8(argv[i]);
        if (argument == "--fonts" && i + 1 < argc)
            fonts = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[++i]));
        else
            positional.add(argument);
    }
    if (positional.size() < 2)
        return Fail("usage: velto_skin_generator <framework folder> <product folder> [<docs folder>] "
                    "[--fonts <folder>]");
    const juce::File cwd = juce::File::getCurrentWorkingDirectory();
    const juce::File frameworkFolder = cwd.getChildFile(positional[0]);
    const juce::File productFolder = cwd.getChildFile(positional[1]);
    if (!frameworkFolder.createDirectory() || !productFolder.createDirectory())
        return Fail("cannot create the output folders");

    juce::String error;
    if (!LoadSkinFonts(fonts, error))
        return Fail(error);

    CImageManager images;
    for (const FrameworkImageInfo& info : g_rgFrameworkImages)
    {
        const juce::Image image = DrawFrameworkImage(info.iID, error);
        if (!image.isValid())
            return Fail(juce::String(info.szFile) + ": " + error);
        if (image.getWidth() != info.iWidth || image.getHeight() != info.iHeight)
            return Fail(juce::String(info.szFile) + " came out at the wrong size");
        if (!WritePng(image, frameworkFolder.getChildFile(info.szFile)))
            return Fail("cannot write " + frameworkFolder.getChildFile(info.szFile).getFullPathName());
        images.AddImage(new juce::Image(image), info.iID);
    }
    if (!WritePng(DrawAboutImage(), frameworkFolder.getChildFile(g_szAboutImageFile)))
        return Fail("cannot write the about image");

    const juce::Image background = DrawPanelBackground();
    if (!WritePng(background, productFolder.getChildFile("Background.png")))
        return Fail("cannot write the panel background");
    if (!WritePng(DrawApplicationIcon(), productFolder.getChildFile("ApplicationIcon.png")))
        return Fail("cannot write the application icon");

    if (positional.size() > 2)
    {
        const juce::File docs = cwd.getChildFile(positional[2]);
        if (!docs.createDirectory()
            || !WritePng(DrawSkinPreview(*images.FindImage(fid_knobStrip), background),
                         docs.getChildFile("skin-preview.png"))
            || !WritePng(DrawPanelPreview(images, background), docs.getChildFile("panel-preview.png")))
            return Fail("cannot write the previews");
    }
    return 0;
}
