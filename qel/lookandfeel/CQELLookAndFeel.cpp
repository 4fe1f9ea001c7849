/*
 * Gives JUCE widgets the framework's skin: one panel grey, colour ids set once in the constructor,
 * and drawing overrides for buttons, tick boxes, scroll bars, text editors, the file browser,
 * popup menus, the menu bar, combo boxes and alert boxes. Popup menu text is drawn not with a font
 * but from two 256-code glyph sheets, decoded from framework image data at construction, through
 * RenderUltraText. Item sizes are measured with GetUltraTextWidth from the same advance table, so
 * drawn text and reserved size agree. The remaining overrides draw with plain JUCE rectangles,
 * paths and fonts.
 */
#include "qel/lookandfeel/CQELLookAndFeel.h"

#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/BitmapFont.h"

namespace
{

// The single grey used for buttons, alert windows, scroll bars and outlines; contrasting(1.0f) on
// it gives the label and button text colour.
const juce::Colour kPanelGrey(0xff343434);
// Room right of a popup item's shortcut text.
constexpr int kcxShortcutMargin = 8;

// An unknown id asserts in debug builds and yields an empty image rather than a null pointer, so
// callers may dereference the result. A failed decode also gives an invalid image, which
// DrawGlyphs then skips.
std::unique_ptr<juce::Image> DecodeFrameworkImage(int iID)
{
    int cbData = 0;
    const void* pData = GetFrameworkImageData(iID, &cbData);
    jassert(pData != nullptr);
    return std::make_unique<juce::Image>(
        pData != nullptr ? juce::ImageFileFormat::loadFrom(pData, static_cast<size_t>(cbData)) : juce::Image());
}

} // namespace

CQELLookAndFeel::CQELLookAndFeel()
{
    setColour(juce::PopupMenu::textColourId, juce::Colour(0xffffffff));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xff585c89));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xff000000));
    setColour(juce::PopupMenu::headerTextColourId, juce::Colour(0xffffffff));
    setColour(juce::TextButton::textColourOffId, kPanelGrey.contrasting(1.0f));
    setColour(juce::TextButton::buttonColourId, kPanelGrey);
    setColour(juce::AlertWindow::backgroundColourId, kPanelGrey);
    setColour(juce::AlertWindow::textColourId, juce::Colour(0xffffffff));
    setColour(juce::Label::textColourId, kPanelGrey.contrasting(1.0f));
    setColour(juce::TextEditor::outlineColourId, juce::Colour(0xff555555));
    setColour(juce::TextEditor::textColourId, juce::Colour(0xff181818));
    setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff585c89));
    setColour(juce::TextEditor::highlightedTextColourId, juce::Colour(0xffffffff));
    // JUCE's own file browser (where the desktop has no file dialog) sits on
    // the alert windows' grey: its title is white like their text.
    setColour(juce::FileChooserDialogBox::titleTextColourId, juce::Colour(0xffffffff));

    // Both sheets live as long as this object; drawPopupMenuItem picks one by the item's active
    // state.
    pImageUltraFontWhite = DecodeFrameworkImage(fid_glyphsWhite);
    pImageUltraFontDark = DecodeFrameworkImage(fid_glyphsDark);
    jassert(pImageUltraFontWhite->isValid());
    jassert(pImageUltraFontDark->isValid());
}

CQELLookAndFeel::~CQELLookAndFeel() = default;

// Ignores the requested background colour and the hover flag. The bevel swaps its edge colours
// when pressed: up gives a lighter top-left and darker bottom-right, and down the reverse.
void CQELLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool, bool bDown)
{
    // The skin's own button colour, whatever the button asks for.
    const juce::Colour colour = findColour(juce::TextButton::buttonColourId);
    const int iWidth = button.getWidth();
    const int iHeight = button.getHeight();
    g.setColour(colour);
    g.fillRect(0, 0, iWidth, iHeight);
    const juce::Colour light = colour.brighter(0.4f);
    const juce::Colour dark = colour.darker(0.4f);
    juce::LookAndFeel_V2::drawBevel(g, 0, 0, iWidth, iHeight, 1, bDown ? dark : light, bDown ? light : dark,
                                    true, true);
}

// The outline is a square of 70% of the given width, centred vertically, in whatever colour g
// already holds. The tick is defined in a 9-by-9 unit space, scaled by w/9 and h/9, then moved to
// (x, y). For w = h = 18, each tick point lands at twice its coordinates.
void CQELLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                  bool bTicked, bool bEnabled, bool, bool)
{
    const float fSide = 0.7f * w;
    g.drawRect(juce::Rectangle<float>(x, y + (h - fSide) / 2.0f, fSide, fSide), 1.0f);
    if (!bTicked)
        return;
    juce::Path tick;
    tick.startNewSubPath(1.5f, 3.0f);
    tick.lineTo(3.0f, 6.0f);
    tick.lineTo(6.0f, 0.0f);
    g.setColour(bEnabled ? juce::Colours::black : juce::Colour(0xff808080));
    g.strokePath(tick, juce::PathStrokeType(1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                 juce::AffineTransform::scale(w / 9.0f, h / 9.0f).translated(x, y));
}

// iDirection chooses the arrow: 0 points up, 1 right, 2 down, and any other value left. Each
// triangle is given in fractions of the button, so it scales with it.
void CQELLookAndFeel::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar&, int iWidth, int iHeight,
                                          int iDirection, bool, bool, bool)
{
    const float w = static_cast<float>(iWidth);
    const float h = static_cast<float>(iHeight);
    juce::Path arrow;
    switch (iDirection)
    {
    case 0: arrow.addTriangle(0.5f * w, 0.2f * h, 0.1f * w, 0.7f * h, 0.9f * w, 0.7f * h); break;
    case 1: arrow.addTriangle(0.8f * w, 0.5f * h, 0.3f * w, 0.1f * h, 0.3f * w, 0.9f * h); break;
    case 2: arrow.addTriangle(0.5f * w, 0.8f * h, 0.1f * w, 0.3f * h, 0.9f * w, 0.3f * h); break;
    default: arrow.addTriangle(0.2f * w, 0.5f * h, 0.7f * w, 0.1f * h, 0.7f * w, 0.9f * h); break;
    }
    g.setColour(kPanelGrey);
    g.fillPath(arrow);
    // Stroked thinly over the fill in the same colour, so the edge is drawn as well as the inside.
    g.strokePath(arrow, juce::PathStrokeType(0.5f));
}

// Only the thumb is drawn, inset one pixel on both sides across the bar; the track stays as
// background. A thumb size of zero or less draws nothing.
void CQELLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int iWidth, int iHeight,
                                    bool bVertical, int iThumbStart, int iThumbSize, bool, bool)
{
    if (iThumbSize <= 0)
        return;
    g.setColour(kPanelGrey);
    if (bVertical)
        g.fillRect(x + 1, iThumbStart, iWidth - 2, iThumbSize);
    else
        g.fillRect(iThumbStart, y + 1, iThumbSize, iHeight - 2);
}

int CQELLookAndFeel::getDefaultScrollbarWidth()
{
    return 12;
}

// A disabled editor gets no outline. An enabled one gets a rounded rectangle with corner radius 5
// and line thickness 4 on its full bounds.
void CQELLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int iWidth, int iHeight, juce::TextEditor& editor)
{
    if (!editor.isEnabled())
        return;
    g.setColour(kPanelGrey);
    g.drawRoundedRectangle(0.0f, 0.0f, static_cast<float>(iWidth), static_cast<float>(iHeight), 5.0f, 4.0f);
}

// The arrow is built in a 100-unit space pointing up: a shaft 40 thick, a head 100 wide and 50
// long. The drawable button scales it to its own size.
juce::Button* CQELLookAndFeel::createFileBrowserGoUpButton()
{
    auto* pButton = new juce::DrawableButton("up", juce::DrawableButton::ImageOnButtonBackground);
    juce::Path arrowPath;
    arrowPath.addArrow(juce::Line<float>(50.0f, 100.0f, 50.0f, 0.0f), 40.0f, 100.0f, 50.0f);
    juce::DrawablePath arrowImage;
    arrowImage.setFill(juce::Colours::white);
    arrowImage.setPath(arrowPath);
    pButton->setImages(&arrowImage);
    pButton->setColour(juce::TextButton::buttonColourId, juce::Colour(0xffd3d3d3));
    pButton->setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff555555));
    return pButton;
}

// Places the parts by fixed pixels and ignores the preview component. For a 400-by-300 browser,
// the path box is 354 wide, the up button sits at x 368, and the list is 384 by 240 ending at y
// 270. The file-name box starts at x 58, y 274 and is 334 wide.
void CQELLookAndFeel::layoutFileBrowserComponent(juce::FileBrowserComponent& browser,
                                                 juce::DirectoryContentsDisplayComponent* pList,
                                                 juce::FilePreviewComponent*, juce::ComboBox* pPathBox,
                                                 juce::TextEditor* pFileNameBox, juce::Button* pGoUpButton)
{
    const int iWidth = browser.getWidth();
    const int iHeight = browser.getHeight();
    if (pPathBox != nullptr)
        pPathBox->setBounds(8, 4, iWidth - 46, 22);
    if (pGoUpButton != nullptr)
        pGoUpButton->setBounds(iWidth - 32, 4, 24, 22);
    const juce::Rectangle<int> listBounds(8, 30, iWidth - 16, iHeight - 60);
    // The list display is not itself a Component, so it is cast; a null list is skipped.
    if (auto* pListComponent = dynamic_cast<juce::Component*>(pList))
        pListComponent->setBounds(listBounds);
    if (pFileNameBox != nullptr)
        pFileNameBox->setBounds(58, listBounds.getBottom() + 4, iWidth - 66, 22);
}

// A one-pixel black border around a grey fill.
void CQELLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int iWidth, int iHeight)
{
    g.setColour(juce::Colours::black);
    g.fillRect(0, 0, iWidth, iHeight);
    g.setColour(kPanelGrey);
    g.fillRect(1, 1, iWidth - 2, iHeight - 2);
}

void CQELLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool bSeparator,
                                        bool bActive, bool bHighlighted, bool, bool, const juce::String& text,
                                        const juce::String& shortcut, const juce::Drawable*, const juce::Colour*)
{
    const int x = area.getX();
    const int y = area.getY();
    const int iWidth = area.getWidth();
    const int iHeight = area.getHeight();
    // Separators return before any text is drawn; their two lines stop 5.5 pixels short of each
    // side of the item.
    if (bSeparator)
    {
        // A dark line over a light one, engraved into the menu.
        const float fLeft = static_cast<float>(x) + 5.5f;
        const float fRight = static_cast<float>(x + iWidth) - 5.5f;
        const float fHalf = static_cast<float>(y) + static_cast<float>(iHeight) / 2.0f;
        g.setColour(juce::Colour(0x33000000));
        g.drawLine(fLeft, fHalf - 1.0f, fRight, fHalf - 1.0f);
        g.setColour(juce::Colour(0x66ffffff));
        g.drawLine(fLeft, fHalf, fRight, fHalf);
        return;
    }
    // The highlight is inset 4 pixels on the left and right of the item.
    if (bHighlighted)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(x + 4, y, iWidth - 8, iHeight);
    }
    // Inactive items use the dark sheet, giving a disabled look without a font colour.
    juce::Image* pSheet = bActive ? pImageUltraFontWhite.get() : pImageUltraFontDark.get();
    // The text starts 16 pixels in and one pixel up. A shortcut, drawn next with the same sheet,
    // starts at the right edge less 8 less its measured width: 200 - 8 - 30 = 162 for a 30-wide
    // shortcut in a 200-wide item at x 0.
    RenderUltraText(g, text, x + 16, y - 1, pSheet);
    // A key that chooses the item (Quit's Ctrl+Q) ends at the right, where
    // JUCE has made room for it after the text.
    if (shortcut.isNotEmpty())
        RenderUltraText(g, shortcut, x + iWidth - kcxShortcutMargin - GetUltraTextWidth(shortcut), y - 1, pSheet);
}

// The standalone window's menu bar wears the popup menus' colours, so its
// titles read like the menus they open (JUCE's own bar is light and shiny,
// under the menus' white text).
void CQELLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int iWidth, int iHeight, bool,
                                            juce::MenuBarComponent&)
{
    // Grey bar with a one-pixel black line along its bottom row.
    g.setColour(kPanelGrey);
    g.fillRect(0, 0, iWidth, iHeight);
    g.setColour(juce::Colours::black);
    g.fillRect(0, iHeight - 1, iWidth, 1);
}

void CQELLookAndFeel::drawMenuBarItem(juce::Graphics& g, int iWidth, int iHeight, int iItemIndex,
                                      const juce::String& text, bool bMouseOverItem, bool bMenuOpen, bool,
                                      juce::MenuBarComponent& bar)
{
    const bool bEnabled = bar.isEnabled();
    // Highlights only on an enabled bar, and only while its menu is open or the mouse is over it.
    // The fill stops one pixel short of the bottom, leaving the bar's black line visible.
    if (bEnabled && (bMenuOpen || bMouseOverItem))
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(0, 0, iWidth, iHeight - 1);
    }
    g.setColour(bEnabled ? findColour(juce::PopupMenu::textColourId) : juce::Colour(0xff808080));
    g.setFont(getMenuBarFont(bar, iItemIndex, text));
    // A single line centred in the item, in the menu text colour, or a fixed grey when the bar is
    // disabled.
    g.drawFittedText(text, 0, 0, iWidth, iHeight, juce::Justification::centred, 1);
}

// The popup font JUCE asks for; drawPopupMenuItem draws item text from glyph sheets, not with this
// font.
juce::Font CQELLookAndFeel::getPopupMenuFont()
{
    return juce::Font(11.5f, juce::Font::plain);
}

// Separators are 50 wide and half the standard height, or 6 when no standard height is given.
// Items take the standard height, or 14, and are as wide as their sheet text plus 25, which covers
// the 16-pixel indent. For example, 60-pixel text gives 85.
void CQELLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool bSeparator, int iStandardHeight,
                                                int& iWidth, int& iHeight)
{
    if (bSeparator)
    {
        iWidth = 50;
        iHeight = iStandardHeight > 0 ? iStandardHeight / 2 : 6;
        return;
    }
    iHeight = iStandardHeight > 0 ? iStandardHeight : 14;
    iWidth = GetUltraTextWidth(text) + 25;
}

// White fill with a grey rounded outline. The black arrow points down inside the button area: its
// tip is at 75% of the height and its base at 55%.
void CQELLookAndFeel::drawComboBox(juce::Graphics& g, int iWidth, int iHeight, bool, int iButtonX, int iButtonY,
                                   int iButtonW, int iButtonH, juce::ComboBox&)
{
    g.fillAll(juce::Colours::white);
    g.setColour(kPanelGrey);
    g.drawRoundedRectangle(0.0f, 0.0f, static_cast<float>(iWidth), static_cast<float>(iHeight), 5.0f, 4.0f);
    const float bx = static_cast<float>(iButtonX);
    const float by = static_cast<float>(iButtonY);
    const float bw = static_cast<float>(iButtonW);
    const float bh = static_cast<float>(iButtonH);
    juce::Path arrow;
    arrow.addTriangle(bx + 0.5f * bw, by + 0.75f * bh, bx + 0.7f * bw, by + 0.55f * bh, bx + 0.3f * bw,
                      by + 0.55f * bh);
    g.setColour(juce::Colours::black);
    g.fillPath(arrow);
}

juce::Font CQELLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return juce::Font(11.5f, juce::Font::plain);
}

// Returns a new, empty label for the combo box's text; nothing is set on it here.
juce::Label* CQELLookAndFeel::createComboBoxTextBox(juce::ComboBox&)
{
    return new juce::Label(juce::String(), juce::String());
}

// JUCE's alert box lets its icon hang over the box's top-left corner, where
// the window cuts it off. Here the icon, the same shape in the same colours,
// sits whole in the space JUCE keeps for it left of the text.
void CQELLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                   juce::TextLayout& textLayout)
{
    // The width AlertWindow keeps for an icon left of its text.
    constexpr int kcxIconSpace = 80;
    // The icon is the smaller of 60 and the alert's height less 20. A 100-high alert gets a
    // 60-pixel icon; a 60-high one gets 40.
    constexpr int kcxIconMargin = 10;
    g.fillAll(alert.findColour(juce::AlertWindow::backgroundColourId));
    const juce::MessageBoxIconType type = alert.getAlertType();
    int cxIconSpace = 0;
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        const int cxIcon = juce::jmin(kcxIconSpace - 2 * kcxIconMargin, alert.getHeight() - 2 * kcxIconMargin);
        const juce::Rectangle<float> box(static_cast<float>(kcxIconMargin), static_cast<float>(kcxIconMargin),
                                         static_cast<float>(cxIcon), static_cast<float>(cxIcon));
        juce::Path icon;
        juce::uint32 uColour = 0x55ff5555;
        char chSymbol = '!';
        // Warning icons are rounded triangles marked '!'. Info icons are ellipses marked 'i'. Any
        // other icon type gets an ellipse marked '?', each with its own colour.
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle(box.getCentreX(), box.getY(), box.getRight(), box.getBottom(), box.getX(),
                             box.getBottom());
            icon = icon.createPathWithRoundedCorners(5.0f);
        }
        else
        {
            const bool bInfo = type == juce::MessageBoxIconType::InfoIcon;
            uColour = bInfo ? 0x605555ffu : 0x40b69900u;
            chSymbol = bInfo ? 'i' : '?';
            icon.addEllipse(box);
        }
        // The symbol is cut out of the shape.
        juce::GlyphArrangement symbol;
        symbol.addFittedText(juce::Font(box.getHeight() * 0.9f, juce::Font::bold),
                             juce::String::charToString(static_cast<juce::juce_wchar>(chSymbol)), box.getX(),
                             box.getY(), box.getWidth(), box.getHeight(), juce::Justification::centred, false);
        symbol.createPath(icon);
        // With even-odd filling, the glyph's area inside the shape becomes a hole, so the symbol
        // shows the background through it.
        icon.setUsingNonZeroWinding(false);
        g.setColour(juce::Colour(uColour));
        g.fillPath(icon);
        cxIconSpace = kcxIconSpace;
    }
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    // The 80-pixel trim applies only when an icon was drawn; otherwise cxIconSpace stays 0 and the
    // text uses the whole area.
    textLayout.draw(g, textArea.withTrimmedLeft(cxIconSpace).toFloat());
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    // The outline is drawn last, over both the icon and the text.
    g.drawRect(0, 0, alert.getWidth(), alert.getHeight());
}
