/*
 * Draws by the stored style: the image scaled to fill the bounds, a framed box, or a solid fill.
 * cs_none and any unknown style draw nothing.
 */
#include "qel/widget/CQELContainer.h"

void CQELContainer::SetImage(int iImageID)
{
    m_iImage = iImageID;
    m_iStyle = cs_image;
}

void CQELContainer::SetStyle(int iStyle)
{
    m_iStyle = iStyle;
}

void CQELContainer::paint(juce::Graphics& g)
{
    switch (m_iStyle)
    {
    case cs_image:
        // An image id the manager does not know draws nothing.
        if (const auto* pImage = FindImage(m_iImage))
            g.drawImage(*pImage, 0, 0, getWidth(), getHeight(), 0, 0, pImage->getWidth(), pImage->getHeight());
        break;
    case cs_framedBox:
    // Both box styles draw the same way.
    case cs_framedBoxToo:
    {
        // Inset by 1 on each side so the 1-pixel frame stays inside the bounds; a 20x10 container
        // gets an 18x8 box at (1, 1).
        const juce::Rectangle<float> box(1.0f, 1.0f, static_cast<float>(getWidth() - 2),
                                         static_cast<float>(getHeight() - 2));
        g.setColour(juce::Colour(kBoxFillColour));
        g.fillRoundedRectangle(box, 0.0f);
        g.setColour(juce::Colour(kBoxFrameColour));
        g.drawRoundedRectangle(box, 0.0f, 1.0f);
        break;
    }
    case cs_filled:
        g.fillAll(juce::Colour(kFilledColour));
        break;
    default:
        break;
    }
}
