#include "qel/core/CQELAudioProcessor.h"

namespace
{
const int kcMaxEditorUseChecks = 100;
const int kmsEditorUsePause = 5;
}

CQELAudioProcessor::~CQELAudioProcessor() = default;

float CQELAudioProcessor::getParameterMinimum(int)
{
    return 0.0f;
}

float CQELAudioProcessor::getParameterMaximum(int)
{
    return 1.0f;
}

float CQELAudioProcessor::getParameterDefaultDisplayValue(int)
{
    return 0.0f;
}

juce::String CQELAudioProcessor::getParameterUnitLabel(int)
{
    return {};
}

void CQELAudioProcessor::getParameterCurveName(int, char[32])
{
}

juce::String CQELAudioProcessor::getParameterValueText(int, int)
{
    return {};
}

float CQELAudioProcessor::getParameterDisplayValue(int)
{
    return 0.0f;
}

void CQELAudioProcessor::setParameterDisplayValue(int, float)
{
}

void CQELAudioProcessor::BeginEditorUse()
{
    const juce::ScopedLock lock(editorLock);
    ++editorUseCount;
}

void CQELAudioProcessor::EndEditorUse()
{
    const juce::ScopedLock lock(editorLock);
    --editorUseCount;
}

juce::AudioProcessorEditor* CQELAudioProcessor::GetAttachedEditor() const
{
    return attachedEditor.load();
}

void CQELAudioProcessor::AttachEditor(juce::AudioProcessorEditor* pEditor)
{
    attachedEditor.store(pEditor);
}

void CQELAudioProcessor::ReleaseEditor(juce::AudioProcessorEditor* pEditor)
{
    {
        // No block runs while the editor is let go; one in progress finishes first.
        const juce::ScopedLock callbackLock(getCallbackLock());
        for (int iCheck = 1;; ++iCheck)
        {
            editorLock.enter();
            if (editorUseCount <= 0 || iCheck == kcMaxEditorUseChecks)
                break;
            editorLock.exit();
            juce::Thread::sleep(kmsEditorUsePause);
        }
        // editorLock is held: a thread entering the guard from now on finds no editor.
        juce::AudioProcessorEditor* pExpected = pEditor;
        attachedEditor.compare_exchange_strong(pExpected, nullptr);
        editorLock.exit();
    }
    // Outside our locks: JUCE holds its editor lock while an editor is built,
    // and the building takes locks that are held around the editor-use guard.
    if (pEditor != nullptr)
        editorBeingDeleted(pEditor);
}

int CQELAudioProcessor::GetEditorUseCount() const
{
    const juce::ScopedLock lock(editorLock);
    return editorUseCount;
}
