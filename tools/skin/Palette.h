// The skin's colours, shared by every image the generator draws, so the
// controls, the meters, the text and the panel read as one product.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace palette
{
// Panel: a cool charcoal, lighter at the top of each section.
const juce::Colour kPanel(0xff1f2227);
const juce::Colour kPanelLight(0xff2a2e35);
const juce::Colour kSection(0xff262a31);
const juce::Colour kSectionEdge(0xff3a3f48);
const juce::Colour kRecess(0xff121417);
const juce::Colour kBar(0xff343434);          // the framework's bar and menu grey

// Text.
const juce::Colour kText(0xffdfe3ea);          // values and names
const juce::Colour kTextDim(0xff8d94a0);       // secondary labels
const juce::Colour kTitle(0xffa9b0ff);         // section titles
const juce::Colour kLearn(0xffffc14d);         // MIDI-learn captions
const juce::Colour kGlyphWhite(0xffffffff);
const juce::Colour kGlyphDark(0xff8a8a8a);     // disabled menu items on the bar grey

// Accents.
const juce::Colour kAccent(0xffff9f2e);        // knob value arc and pointer tip
const juce::Colour kAccentCool(0xff585c89);    // the framework's highlight
const juce::Colour kKnobBody(0xff3b4049);
const juce::Colour kKnobBodyDark(0xff23262c);
const juce::Colour kTrack(0xff121417);

// Meters: green, amber near the top, red for overload.
const juce::Colour kMeterLow(0xff37d67a);
const juce::Colour kMeterHigh(0xffffd24a);
const juce::Colour kMeterOverload(0xffff3b30);
const juce::Colour kMeterOff(0xff181b1f);
} // namespace palette
