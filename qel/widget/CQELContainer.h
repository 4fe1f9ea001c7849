// A panel that holds other widgets and draws nothing, an image stretched
// over itself, a framed box or a filled box.
#pragma once

#include "qel/widget/CQELWidget.h"

enum ContainerStyle : int
{
    cs_none = 0,
    cs_image = 1,
    cs_framedBox = 2,
    cs_framedBoxToo = 3,
    cs_filled = 4
};

class CQELContainer : public CQELWidget
{
public:
    // Also switches to the image style.
    void SetImage(int iImageID);
    void SetStyle(int iStyle);
    int GetImage() const { return m_iImage; }

    void paint(juce::Graphics& g) override;

    static constexpr juce::uint32 kBoxFillColour = 0xff343434;
    static constexpr juce::uint32 kBoxFrameColour = 0xff6a6a6a;
    static constexpr juce::uint32 kFilledColour = 0xff202020;

private:
    int m_iImage = 0;
    int m_iStyle = cs_none;
};
