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

void CQELAudioProcessor::ReleaseEditor(juce::AudioProcessorEditor* pEditor)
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
    if (pEditor != nullptr && getActiveEditor() == pEditor)
        editorBeingDeleted(pEditor);
    editorLock.exit();
}

int CQELAudioProcessor::GetEditorUseCount() const
{
    const juce::ScopedLock lock(editorLock);
    return editorUseCount;
}
