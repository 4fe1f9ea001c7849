// The test product's editor: the framework's editor base with no panel of its
// own, recording what reaches its product hooks.
#pragma once

#include "qel/editor/CQELEditorBase.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

class CQELCore;

class CQELEditor : public CQELEditorBase
{
public:
    explicit CQELEditor(CQELCore* pCore);
    ~CQELEditor() override;

    bool ProgramNameChanged(const char* szProgramName) override;
    bool HandleEditorCommand(int iCommandId, int iArgument) override;
    void OnParameterChanged(int iIndex, float fPlainValue, float fNormalisedValue) override;
    void OnInternalParameterChanged(int iIndex, int cbData, const void* pData) override;
    void Detach() override;

    std::atomic<int> m_cParameterChanges{0};
    // Each internal parameter's index and block, in order.
    std::vector<std::pair<int, std::vector<unsigned char>>> m_vInternalChanges;
    std::vector<std::string> m_vProgramNames;
    std::vector<int> m_vCommands;
    bool m_bDetached = false;
};
