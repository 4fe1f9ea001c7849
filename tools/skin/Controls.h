// The framework's control images: knob and meter film strips, toggles, MIDI
// indicators, the toolbar separator, symbols, the choice background and the
// digit strip. Each function returns the image at its tabled size.
#pragma once

#include <juce_graphics/juce_graphics.h>

juce::Image DrawKnobStrip();
juce::Image DrawKnobFrame(float fValue);
juce::Image DrawMidiIndicator(bool bLit);
juce::Image DrawToggle(bool bOn, bool bPressed);
juce::Image DrawVuBackground();
juce::Image DrawVuLevels(bool bOverload);
juce::Image DrawSeparator();
juce::Image DrawTempoSymbol();
juce::Image DrawDspLoadSymbol();
juce::Image DrawComboBackground();
juce::Image DrawVoiceSymbol();
juce::Image DrawDigitStrip();
