// The about box: the about image with the product's, the interface engine's
// and the audio engine's versions, the credits and the maker's addresses (the
// product's lines from its identity), drawn in the white bitmap font. A click
// anywhere closes the dialog window it runs in with 1. It keeps its own
// copies of the images it draws, so it outlives the editor that lent them.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CImageManager;

// The text block: one line per line feed, each drawn 13 pixels below the last.
class CAboutDialogLabel : public juce::Label
{
public:
    CAboutDialogLabel(const juce::String& name, const juce::String& text);

    void SetGlyphSheet(const juce::Image& sheet);
    void paint(juce::Graphics& g) override;

    static constexpr int kLineHeight = 13;

private:
    juce::Image m_GlyphSheet;
};

class CAboutDialogComponent : public juce::Component
{
public:
    // The image manager lends the white glyph sheet, copied here.
    CAboutDialogComponent(const juce::String& engineVersion, const CImageManager* pImageManager);
    ~CAboutDialogComponent() override;

    // The box's text for the audio engine version given.
    static juce::String BuildText(const juce::String& engineVersion);
    const CAboutDialogLabel& GetLabel() const { return *m_pLabel; }

    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    static constexpr int kWidth = 330;
    static constexpr int kHeight = 250;

private:
    CAboutDialogLabel* m_pLabel;
    juce::Font m_Font{11.0f};
    juce::Image m_Image;
};
