#include "CQELEditor.h"

#include "qel/plugin/CQELCore.h"

CQELEditor::CQELEditor(CQELCore* pCore) : CQELEditorBase(*pCore)
{
    setSize(400, 60);
}

// Until the processor lets the editor go, another thread may be calling into
// it: no part of it, the base included, is torn down before.
CQELEditor::~CQELEditor()
{
    ReleaseFromProcessor();
}

bool CQELEditor::ProgramNameChanged(const char* szProgramName)
{
    m_vProgramNames.push_back(szProgramName);
    return CQELEditorBase::ProgramNameChanged(szProgramName);
}

bool CQELEditor::HandleEditorCommand(int iCommandId, int)
{
    m_vCommands.push_back(iCommandId);
    return true;
}

void CQELEditor::OnParameterChanged(int, float, float)
{
    ++m_cParameterChanges;
}

void CQELEditor::OnInternalParameterChanged(int iIndex, int cbData, const void* pData)
{
    const auto* pb = static_cast<const unsigned char*>(pData);
    m_vInternalChanges.emplace_back(iIndex, std::vector<unsigned char>(pb, pb + cbData));
}

void CQELEditor::Detach()
{
    CQELEditorBase::Detach();
    m_bDetached = true;
}
