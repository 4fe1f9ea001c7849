#include "CQELEditor.h"

#include "qel/plugin/CQELCore.h"

CQELEditor::CQELEditor(CQELCore* pCore) : juce::AudioProcessorEditor(pCore), m_pGetStateValue(pCore)
{
    setSize(kcxEditor, kcyEditor);
}

CQELEditor::~CQELEditor()
{
    cancelPendingUpdate();
}

CGuiEventQueue* CQELEditor::GetGuiEventQueue()
{
    return nullptr;
}

// Changes come from any thread; the repaint happens on the message thread.
void CQELEditor::ParameterChanged(int, int, float, float)
{
    triggerAsyncUpdate();
}

bool CQELEditor::ProgramNameChanged(const char*)
{
    triggerAsyncUpdate();
    return true;
}

void CQELEditor::handleAsyncUpdate()
{
    repaint();
}

bool CQELEditor::HandleCommand(int, int)
{
    return false;
}

void CQELEditor::Detach()
{
    m_pGetStateValue = nullptr;
}

void CQELEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
    IGetStateValue* pState = m_pGetStateValue;
    if (pState == nullptr)
        return;
    char szName[24] = {};
    pState->GetCurrentProgramName(szName);
    g.setColour(juce::Colours::white);
    g.drawText(juce::String::fromUTF8(szName), getLocalBounds().removeFromTop(20), juce::Justification::centred);
}
