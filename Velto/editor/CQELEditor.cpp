#include "CQELEditor.h"

#include "qel/plugin/CQELCore.h"

CQELEditor::CQELEditor(CQELCore* pCore) : CQELEditorBase(*pCore)
{
    setSize(kcxEditor, kcyEditor);
    // Shows and hides posted while the panel was built take effect before
    // the editor is first shown.
    DispatchGuiEvents(false);
}

bool CQELEditor::HandleEditorCommand(int, int)
{
    return false;
}
