// A text editor input filter that keeps the whole text within a number of
// UTF-8 bytes, so what is typed always fits the core's name buffers and is
// never cut inside a character.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CUtf8LengthFilter : public juce::TextEditor::InputFilter
{
public:
    explicit CUtf8LengthFilter(int cbMax) : m_cbMax(cbMax) {}

    juce::String filterNewText(juce::TextEditor& editor, const juce::String& newInput) override;

private:
    int m_cbMax;
};
