/*
 * Draws its text at the top-left corner in the white glyph sheet, or nothing when the manager
 * lacks that sheet.
 */
#include "qel/widget/CQELLabel.h"

#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/BitmapFont.h"

void CQELLabel::SetText(const juce::String& text)
{
    m_strText = text;
    repaint();
}

void CQELLabel::paint(juce::Graphics& g)
{
    if (const auto* pSheet = FindImage(fid_glyphsWhite))
    {
        g.setOpacity(1.0f);
        RenderUltraText(g, m_strText, 0, 0, pSheet);
    }
}
