/*
 * Builds test images in which every pixel encodes its own source position and a tag, so that a
 * painted widget can be read back to tell which image and which pixel it drew. DecodePixel
 * reverses MakeCoordinateImage, MakeTestImageManager registers one such image per ID, and
 * PaintWidget paints a component into a cleared image for decoding. RepaintCounter counts repaint
 * requests through a cached image, and MouseAt and Wheel build input events for calling widget
 * handlers directly.
 */
#include "WidgetRig.h"

juce::Image MakeCoordinateImage(int nWidth, int nHeight, int iTag)
{
    juce::Image image(juce::Image::ARGB, nWidth, nHeight, false);
    // Red holds the low byte of x, blue the low byte of y, and green the tag plus x's high part.
    // Alpha is opaque so drawn pixels can be told from untouched ones.
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<juce::uint8>(x & 255), static_cast<juce::uint8>(iTag + (x >> 8)),
                                          static_cast<juce::uint8>(y & 255), static_cast<juce::uint8>(255)));
    return image;
}

SourcePixel DecodePixel(const juce::Image& image, int x, int y)
{
    const auto colour = image.getPixelAt(x, y);
    if (colour.getAlpha() == 0)
        return {false, -1, -1, -1};
    const int iGreen = colour.getGreen();
    // A green of at least 60 splits into a tag rounded down to tens and a remainder giving x's
    // high part: green 75 with red 4 decodes as tag 70, x = 4 + 256 × 5 = 1284. A lower green
    // reads as tag 0, with the whole green as x's high part.
    const int iTag = iGreen >= 60 ? iGreen / 10 * 10 : 0;
    return {true, iTag, colour.getRed() + 256 * (iGreen - iTag), colour.getBlue()};
}

std::unique_ptr<CImageManager> MakeTestImageManager()
{
    struct Entry
    {
        int iID, nWidth, nHeight, iTag;
    };
    const Entry entries[] = {
        {10000, 12288, 48, tag_filmStrip},   {10003, 23, 23, tag_toggleOn},
        {10004, 23, 23, tag_toggleOff},      {10005, 23, 23, tag_togglePressed},
        {10006, 10, 58, tag_vuBackground},   {10007, 384, 63, tag_vuLevel},
        {10008, 384, 63, tag_vuOverload},    {10010, 256, 128, tag_controlFont},
        {10011, 256, 128, tag_midiFont},     {10014, 67, 16, tag_comboBack},
        {10015, 13, 13, tag_voiceSymbol},    {10016, 69, 5, tag_digits},
        {10017, 256, 256, tag_whiteFont},    {42, 4, 3, tag_container},
    };
    auto pManager = std::make_unique<CImageManager>();
    for (const auto& entry : entries)
        pManager->AddImage(new juce::Image(MakeCoordinateImage(entry.nWidth, entry.nHeight, entry.iTag)), entry.iID);
    return pManager;
}

juce::Image PaintWidget(juce::Component& widget)
{
    // Cleared to transparent, so every pixel the widget leaves alone has alpha 0 and decodes as
    // not drawn.
    juce::Image image(juce::Image::ARGB, widget.getWidth(), widget.getHeight(), true);
    juce::Graphics g(image);
    widget.paint(g);
    return image;
}

namespace
{
// Installed as a component's cached image only to count invalidations; it never draws.
class CountingImage : public juce::CachedComponentImage
{
public:
    explicit CountingImage(int& cRepaints) : m_cRepaints(cRepaints) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return Count(); }
    bool invalidate(const juce::Rectangle<int>&) override { return Count(); }
    void releaseResources() override {}

private:
    bool Count()
    {
        ++m_cRepaints;
        return false;
    }
    int& m_cRepaints;
};
} // namespace

RepaintCounter::RepaintCounter(juce::Component& component) : m_Component(component)
{
    m_Component.setVisible(true);
    m_Component.setCachedComponentImage(new CountingImage(m_cRepaints));
    m_cRepaints = 0;   // installing the image repaints once
}

RepaintCounter::~RepaintCounter()
{
    // The component owns its cached image, so clearing it deletes the counting image before the
    // count it refers to goes away.
    m_Component.setCachedComponentImage(nullptr);
}

juce::MouseEvent MouseAt(juce::Component& widget, float x, float y, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    // The down position equals the current position and the click count is 1, so each event looks
    // like a fresh single press at (x, y).
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &widget, &widget, now,
                            {x, y}, now, 1, false);
}

juce::MouseWheelDetails Wheel(float fDeltaX, float fDeltaY)
{
    // A plain notch: not reversed, smooth or inertial, so handlers see the raw deltas.
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = fDeltaX;
    wheel.deltaY = fDeltaY;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    return wheel;
}
