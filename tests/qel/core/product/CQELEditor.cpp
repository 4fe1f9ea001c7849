#include "CQELEditor.h"

#include "qel/plugin/CQELCore.h"

CQELEditor::CQELEditor(CQELCore* pCore) : juce::AudioProcessorEditor(pCore)
{
    setSize(100, 50);
}

CGuiEventQueue* CQELEditor::GetGuiEventQueue()
{
    ++m_cQueueRequests;
    return nullptr;
}

void CQELEditor::ParameterChanged(int, int, float, float)
{
    ++m_cParameterChanges;
}

bool CQELEditor::ProgramNameChanged(const char* szProgramName)
{
    m_vProgramNames.push_back(szProgramName);
    return false;
}

bool CQELEditor::HandleCommand(int iCommandId, int)
{
    m_vCommands.push_back(iCommandId);
    return true;
}

void CQELEditor::Detach()
{
    m_bDetached = true;
}
