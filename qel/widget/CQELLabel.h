// A line of text in the white bitmap font.
#pragma once

#include "qel/widget/CQELWidget.h"

class CQELLabel : public CQELWidget
{
public:
    void SetText(const juce::String& text);
    const juce::String& GetText() const { return m_strText; }

    void paint(juce::Graphics& g) override;


private:
    juce::String m_strText;
};
