#include "qel/editor/CQELProgramName.h"

#include "qel/core/IGetStateValue.h"
#include "qel/editor/CProgramNameDialog.h"
#include "qel/editor/CQELModalDialogWindow.h"
#include "qel/editor/EditorIds.h"
#include "qel/editor/EditorPlatform.h"
#include "qel/editor/InlineTextEditor.h"
#include "qel/editor/Utf8LengthFilter.h"
#include "qel/editor/Utf8Text.h"

CQELProgramName::CQELProgramName()
{
    SetWidgetID(EditorIds::kiWidgetProgramName);
}

CQELProgramName::~CQELProgramName() = default;

void CQELProgramName::SetProgramName(const juce::String& name)
{
    m_strName = name;
    repaint();
}

juce::String CQELProgramName::GetDisplayText() const
{
    const bool bModified = m_pGetStateValue != nullptr && m_pGetStateValue->IsCurrentProgramModified();
    return juce::String(GetCurrentProgramIndex() + 1) + ". " + m_strName + (bModified ? "*" : "");
}

int CQELProgramName::GetCurrentProgramIndex() const
{
    return m_pGetStateValue != nullptr ? m_pGetStateValue->GetCurrentProgram() : -1;
}

bool CQELProgramName::RefreshValue()
{
    char szName[24] = {};
    if (m_pGetStateValue != nullptr)
        m_pGetStateValue->GetCurrentProgramName(szName);
    m_strName = ReadUtf8Buffer(szName, sizeof szName);
    return true;
}

void CQELProgramName::paint(juce::Graphics& g)
{
    const juce::String text = GetDisplayText();
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colour(kFrameColour));
    g.drawRoundedRectangle(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()), 5.0f, 4.0f);
    juce::Path arrow;
    arrow.addTriangle(180.0f, 12.0f, 184.0f, 7.2f, 176.0f, 7.2f);
    g.setColour(juce::Colour(kArrowColour));
    g.fillPath(arrow);
    g.setColour(juce::Colour(kFrameColour));
    g.setFont(m_Font);
    g.drawText(text, 4, 2, getWidth() - 4, getHeight() - 2, juce::Justification::centredLeft, false);
}

void CQELProgramName::mouseUp(const juce::MouseEvent&)
{
    if (g_bModalPopupDialogs)
        RenameInDialog();
    else if (m_pEditor == nullptr)
        OpenInlineEditor();
}

// The dialog runs a nested message loop, during which the host may close the
// editor and with it this widget: nothing is touched after that.
void CQELProgramName::RenameInDialog()
{
    const juce::Component::SafePointer<CQELProgramName> pThis(this);
    BeginRename();
    CProgramNameDialog dialog(m_strName);
    const int iResult = CQELModalDialogWindow::RunModal("Program Name", dialog, juce::Colour(kDialogColour), true,
                                                        false, false);
    if (pThis == nullptr || iResult == 0)
        return;
    CommitName(dialog.GetResult());
}

void CQELProgramName::OpenInlineEditor()
{
    BeginRename();
    OpenInlineTextEditor(*this, m_pEditor, *this, m_Font, m_strName, new CUtf8LengthFilter(kcbMaxName));
}

void CQELProgramName::CloseInlineEditor(bool bCommit)
{
    if (m_pEditor == nullptr)
        return;
    if (bCommit)
        CommitName(m_pEditor->getText());
    // Deleting the editor inside its own listener call is safe: JUCE delivers
    // return, escape and focus loss as posted messages.
    m_pEditor.reset();
}

void CQELProgramName::BeginRename()
{
    m_iRenamedProgram = GetCurrentProgramIndex();
    m_strRenamedName = m_strName;
}

// The shown name follows the core while the rename is open (a program change
// from the host or by MIDI reports the new program's name), so the typed text
// is compared with the name the rename began with, not with the shown one.
void CQELProgramName::CommitName(const juce::String& name)
{
    if (m_pGetStateValue == nullptr || name == m_strRenamedName || GetCurrentProgramIndex() != m_iRenamedProgram)
        return;
    m_pGetStateValue->SetCurrentProgramName(CutUtf8(name, kcbMaxName).c_str());
}

void CQELProgramName::textEditorReturnKeyPressed(juce::TextEditor&)
{
    CloseInlineEditor(true);
}

void CQELProgramName::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    CloseInlineEditor(false);
}

void CQELProgramName::textEditorFocusLost(juce::TextEditor&)
{
    CloseInlineEditor(true);
}
