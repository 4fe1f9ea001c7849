// The framework's host-facing processor base: JUCE's processor with eight
// operations that describe a parameter in display units, and the editor-use
// guard that lets the processor forget its editor while other threads may be
// using it.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CQELAudioProcessor : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;
    ~CQELAudioProcessor() override;

    // Parameter description in display units (indices are exposed-parameter
    // indices). JUCE's own getParameterDefaultValue(int) keeps its normalised
    // meaning; the display-unit default is getParameterDefaultDisplayValue.
    virtual float getParameterMinimum(int iIndex);
    virtual float getParameterMaximum(int iIndex);
    virtual float getParameterDefaultDisplayValue(int iIndex);
    virtual juce::String getParameterUnitLabel(int iIndex);
    virtual void getParameterCurveName(int iIndex, char szName[32]);
    virtual juce::String getParameterValueText(int iIndex, int iValue);
    virtual float getParameterDisplayValue(int iIndex);
    virtual void setParameterDisplayValue(int iIndex, float fValue);

    // Every use of the active editor is bracketed by these two: the editor is
    // read after BeginEditorUse and forgotten before EndEditorUse.
    void BeginEditorUse();
    void EndEditorUse();

    // Called by every holder of an editor before it deletes it. Holds the
    // callback lock, waits while a thread is inside the editor-use guard (at
    // most 99 pauses of 5 ms), then forgets the editor if it is the active one.
    void ReleaseEditor(juce::AudioProcessorEditor* pEditor);

    // Threads inside the editor-use guard right now.
    int GetEditorUseCount() const;

private:
    juce::CriticalSection editorLock;
    int editorUseCount = 0;
};
