// Draws the skin: every framework image at its tabled id, size and layout,
// the product's panel background, the about image and the application icon,
// as PNG files; and, for the documentation, the background beside three knob
// frames, the panel with its widgets drawn, and enlarged crops of captions
// and texts.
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
#include "Previews.h"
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

// Set by hand on the 128-code sheets: '#' and '@' have three pixels, too few
// for the face's shapes; the sharp stands raised above the baseline with its
// bars stronger than its stems, so that "C#" cannot read as "CH"; the zero
// carries a slash, as on a device's display, since the digit and the letter O
// share one width here ("Off" must not read "0ff"); the J stands on the
// baseline instead of hooking below it.
const HandSetGlyph g_rgSmallSheetGlyphs[] = {
    {'#', {"+.+", "###", "+.+", "###", "+.+", "...", "...", nullptr}},
    {'@', {".#.", "#.#", "###", "#..", ".##", nullptr}},
    {'0', {".++.", "+##+", "#.+#", "#.+#", "#+.#", "#+.#", "+##+", nullptr}},
    {'J', {"...#", "...#", "...#", "...#", ".#.#", "..#.", nullptr}},
};

// Set by hand on the 256-code sheets: the face's J, widened to its advance,
// hooks below the baseline like "_J"; this one stands on it, one column in.
const HandSetGlyph g_rgLargeSheetGlyphs[] = {
    {'J', {"....+", "....#", "....#", "....#", "....#", ".#..#", "..##.", nullptr}},
};

juce::Image DrawSheet(int iID, juce::String& error)
{
    // The 128-code sheets are a size smaller than the 256-code ones: their
    // width table is narrower. Baselines leave room for descenders below and
    // for accents above.
    switch (iID)
    {
    case fid_glyphsControl:
        return RenderGlyphSheet(GetSkinTypeface(false), {128, g_rgGlyphWidths, 7.8f, 10, palette::kText,
                                                         g_rgSmallSheetGlyphs, std::size(g_rgSmallSheetGlyphs)},
                                error);
    case fid_glyphsMidiCC:
        return RenderGlyphSheet(GetSkinTypeface(false), {128, g_rgGlyphWidths, 7.8f, 10, palette::kLearn,
                                                         g_rgSmallSheetGlyphs, std::size(g_rgSmallSheetGlyphs)},
                                error);
    case fid_glyphsWhite:
        return RenderGlyphSheet(GetSkinTypeface(false), {256, g_rgUltraAdvances, 8.2f, 11, palette::kGlyphWhite,
                                                         g_rgLargeSheetGlyphs, std::size(g_rgLargeSheetGlyphs)},
                                error);
    default:
        return RenderGlyphSheet(GetSkinTypeface(false), {256, g_rgUltraAdvances, 8.2f, 11, palette::kGlyphDark,
                                                         g_rgLargeSheetGlyphs, std::size(g_rgLargeSheetGlyphs)},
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

    const juce::Image background = DrawPanelBackground(error);
    if (!background.isValid())
        return Fail("the panel background: " + error);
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
            || !WritePng(DrawPanelPreview(images, background), docs.getChildFile("panel-preview.png"))
            || !WritePng(DrawReadingCrops(images, background), docs.getChildFile("reading-crops.png")))
            return Fail("cannot write the previews");
    }
    return 0;
}
