/*
 * Builds the about box's text from the product identity and fixed lines and shows it in a label
 * that paints each line with a bitmap font from a copied glyph sheet. Behind the label is an about
 * image decoded from embedded data on a white background. The component owns the label only as a
 * child, and its destructor deletes it. A mouse-up anywhere ends the enclosing dialog's modal
 * state.
 */
#include "qel/editor/CAboutDialogComponent.h"

#include "qel/core/qel_identity.h"
#include "qel/gui/CImageManager.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/BitmapFont.h"

namespace
{
const char kszInterfaceEngineLine[] = "Interface engine 1.4.2 ";
const char* const krgszLibraryCredits[] = {
    "This software is based in part on",
    "libpng, zlib and JUCE.",
};
} // namespace

CAboutDialogLabel::CAboutDialogLabel(const juce::String& name, const juce::String& text) : juce::Label(name, text) {}

void CAboutDialogLabel::SetGlyphSheet(const juce::Image& sheet)
{
    // A separate copy, so the label does not share its pixels with the lender; the repaint shows
    // the new sheet at once.
    m_GlyphSheet = sheet.createCopy();
    repaint();
}

void CAboutDialogLabel::paint(juce::Graphics& g)
{
    // Without a sheet the label draws nothing, because this override replaces the Label's own text
    // drawing.
    if (!m_GlyphSheet.isValid())
        return;
    // Line n is drawn at y = 13 * n, so the fifth line (n = 4) lands at y = 52.
    const juce::StringArray lines = juce::StringArray::fromTokens(getText(false), "\n", "");
    for (int n = 0; n < lines.size(); ++n)
        RenderUltraText(g, lines[n], 0, kLineHeight * n, &m_GlyphSheet);
}

CAboutDialogComponent::CAboutDialogComponent(const juce::String& engineVersion, const CImageManager* pImageManager)
    : m_pLabel(new CAboutDialogLabel("InfoDetails", BuildText(engineVersion)))
{
    int cbImage = 0;
    // With no embedded image m_Image stays invalid, and paint then shows plain white.
    if (const void* pData = GetAboutImageData(&cbImage))
        m_Image = juce::ImageFileFormat::loadFrom(pData, static_cast<size_t>(cbImage));

    m_pLabel->setFont(m_Font);
    m_pLabel->setJustificationType(juce::Justification::left);
    // With no manager or no white sheet the label stays blank.
    if (pImageManager != nullptr)
        if (const juce::Image* pSheet = pImageManager->FindImage(fid_glyphsWhite))
            m_pLabel->SetGlyphSheet(*pSheet);
    // Clicks pass through the label to this component, so a click on the text also reaches mouseUp
    // and closes the box.
    m_pLabel->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(m_pLabel);
    setSize(kWidth, kHeight);
}

CAboutDialogComponent::~CAboutDialogComponent()
{
    // This deletes m_pLabel, which is held only as a raw pointer to a child.
    deleteAllChildren();
}

juce::String CAboutDialogComponent::BuildText(const juce::String& engineVersion)
{
    juce::StringArray lines;
    // Identity strings are decoded as UTF-8, so non-ASCII names show correctly.
    const auto text = [](const char* sz) { return juce::String::fromUTF8(sz); };
    lines.add("Version " + text(g_ProductIdentity.szVersion));
    lines.add(kszInterfaceEngineLine);
    lines.add("Audio engine " + engineVersion);
    lines.add({});
    lines.add(text(g_ProductIdentity.szName) + " by " + text(g_ProductIdentity.szMaker) + ".");
    for (const char* szCredit : krgszLibraryCredits)
        lines.add(szCredit);
    lines.add({});
    // Only the host part of the web page's URL is shown.
    lines.add("website: " + juce::URL(text(g_ProductIdentity.szWebPage)).getDomain());
    lines.add("email: " + text(g_ProductIdentity.szEmail));
    return lines.joinIntoString("\n");
}

void CAboutDialogComponent::mouseUp(const juce::MouseEvent&)
{
    // Outside a dialog window a click does nothing.
    if (auto* pWindow = findParentComponentOfClass<juce::DialogWindow>())
        pWindow->exitModalState(1);
}

void CAboutDialogComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    if (m_Image.isValid())
    {
        g.setOpacity(1.0f);
        g.drawImageAt(m_Image, 0, 0);
    }
}

void CAboutDialogComponent::resized()
{
    // The text starts 9 pixels in and 58 down, below the image's top area; at the default width
    // the label is 310 wide.
    m_pLabel->setBounds(9, 58, getWidth() - 20, getHeight() - 10);
}
