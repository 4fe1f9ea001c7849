// A processor that does nothing, for the fakes tests build on JUCE's
// processor or on the framework's: every operation JUCE leaves to a processor
// answers as an empty one would (no tail, MIDI in but not out, no editor, one
// program, no state). A fake overrides only what its test watches.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

template <typename Base = juce::AudioProcessor>
class CNullProcessor : public Base
{
public:
    using Base::Base;

    const juce::String getName() const override { return "Null"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using Base::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};
