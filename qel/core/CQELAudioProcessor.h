// The framework's host-facing processor base: JUCE's processor with eight
// operations that describe a parameter in display units, and the editor-use
// guard that lets the processor forget its editor while other threads may be
// using it.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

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

    // Every use of the attached editor is bracketed by these two: the editor
    // is read after BeginEditorUse and forgotten before EndEditorUse.
    void BeginEditorUse();
    void EndEditorUse();

    // Runs use with the attached editor inside the editor-use guard. With no
    // editor attached it runs use with null and takes no guard, which only
    // keeps an editor from going while it is used: the guard's lock, taken
    // twice, is a good part of a program change on the audio thread. use
    // reaches the editor only through its argument.
    template <typename FUse>
    void UseEditor(FUse use)
    {
        if (GetAttachedEditor() == nullptr)
        {
            use(nullptr);
            return;
        }
        BeginEditorUse();
        use(GetAttachedEditor());
        EndEditorUse();
    }

    // The editor this processor built, from the end of its construction until
    // it is released, or null; call inside the editor-use guard. Threads read
    // it here rather than through getActiveEditor(), whose lock JUCE holds
    // while it builds an editor: a thread that reaches the editor while
    // holding a lock the editor's construction takes would deadlock with it.
    juce::AudioProcessorEditor* GetAttachedEditor() const;

    // Called before an editor is deleted: by its holder, and by the editor
    // itself as it is destroyed, so twice is harmless. Holds the callback
    // lock, waits while a thread is inside the editor-use guard (at most 99
    // pauses of 5 ms), then forgets the editor if it is the attached one, and
    // then JUCE's active editor if it is that one.
    void ReleaseEditor(juce::AudioProcessorEditor* pEditor);

    // Threads inside the editor-use guard right now.
    int GetEditorUseCount() const;

protected:
    // Called by createEditor once the editor is completely built.
    void AttachEditor(juce::AudioProcessorEditor* pEditor);

private:
    juce::CriticalSection editorLock;
    int editorUseCount = 0;
    std::atomic<juce::AudioProcessorEditor*> attachedEditor{nullptr};
};
