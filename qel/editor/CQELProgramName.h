// The toolbar's program field: "n. name", with "*" while the program differs
// from its stored state. A click renames the program, inline in a text editor
// laid over the field or, when popup dialogs run modally, in a small dialog.
// The new name goes to the core; the shown name changes only when the core
// reports it back. A rename belongs to the program it was started on: a name
// the user did not change, or one finished after the program changed, is not
// sent.
#pragma once

#include "qel/widget/CQELWidget.h"

#include <memory>

class CQELProgramName : public CQELWidget, public juce::TextEditor::Listener
{
public:
    CQELProgramName();
    ~CQELProgramName() override;

    // The name the core reported; repaints.
    void SetProgramName(const juce::String& name);
    const juce::String& GetProgramName() const { return m_strName; }
    // What the field shows: number, name and the modified mark.
    juce::String GetDisplayText() const;
    // The inline editor while renaming, else null.
    juce::TextEditor* GetInlineEditor() const { return m_pEditor.get(); }

    bool RefreshValue() override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    // The program store keeps names of up to this many UTF-8 bytes.
    static constexpr int kcbMaxName = 23;
    static constexpr juce::uint32 kFrameColour = 0xff343434;
    static constexpr juce::uint32 kArrowColour = 0xff202020;
    static constexpr juce::uint32 kDialogColour = 0xffc0c0c0;

private:
    void RenameInDialog();
    void OpenInlineEditor();
    void CloseInlineEditor(bool bCommit);
    // Remembers the program a rename starts on and its name.
    void BeginRename();
    // Sends the name to the core when the user changed it and the program the
    // rename began on is still the current one.
    void CommitName(const juce::String& name);
    int GetCurrentProgramIndex() const;

    juce::String m_strName;
    std::unique_ptr<juce::TextEditor> m_pEditor;
    // The program and name the open rename began with.
    int m_iRenamedProgram = -1;
    juce::String m_strRenamedName;
    juce::Font m_Font{11.5f};
};
