// Proves that the JUCE library links (system zlib, libpng and libjpeg
// included) and runs.
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

TEST(JuceLibrary, XmlRoundTripThroughText)
{
    juce::XmlElement bank("Bank");
    bank.setAttribute("Version", 1);
    bank.createNewChildElement("Program")->setAttribute("Name", "Init");

    // Writing without a header and on a single line makes the output predictable enough to compare
    // as an exact string.
    const auto text = bank.toString(juce::XmlElement::TextFormat().withoutHeader().singleLine());
    EXPECT_EQ(text, "<Bank Version=\"1\"><Program Name=\"Init\"/></Bank>");

    const auto parsed = juce::parseXML(text);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->getChildByName("Program")->getStringAttribute("Name"), "Init");
}

TEST(JuceLibrary, PngEncodeDecodeUsesSystemLibpng)
{
    // Passing true clears the image, so every pixel except the one set below stays transparent.
    juce::Image image(juce::Image::ARGB, 4, 3, true);
    image.setPixelAt(2, 1, juce::Colours::red);

    juce::MemoryOutputStream png;
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, png));
    const auto decoded = juce::ImageFileFormat::loadFrom(png.getData(), png.getDataSize());
    ASSERT_TRUE(decoded.isValid());
    EXPECT_EQ(decoded.getWidth(), 4);
    // An exact colour match after the round trip shows that the encode and decode lost nothing for
    // an opaque pixel.
    EXPECT_EQ(decoded.getPixelAt(2, 1), juce::Colours::red);
}
