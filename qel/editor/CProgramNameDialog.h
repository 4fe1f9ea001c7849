// The modal dialog that renames the current program: a caption, a text
// editor and "OK" and "Cancel". OK (or return) ends its window's modal loop
// with 1 and keeps the typed name; Cancel (or escape) with 0. The name field
// takes no more than a program slot keeps.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CProgramNameDialog : public juce::Component,
                           public juce::Button::Listener,
                           public juce::TextEditor::Listener
{
public:
    explicit CProgramNameDialog(const juce::String& name);
    ~CProgramNameDialog() override;

    // The accepted name; empty until OK.
    const juce::String& GetResult() const { return m_strResult; }
    juce::TextEditor& GetEditor() { return *m_pEditor; }
    juce::Button& GetOKButton() { return *m_pOKButton; }
    juce::Button& GetCancelButton() { return *m_pCancelButton; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* pButton) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    static constexpr int kWidth = 250;
    static constexpr int kHeight = 100;
    static constexpr juce::uint32 kBackgroundColour = 0xff343434;

private:
    void Accept();
    void Dismiss();
    void EndModal(int iResult);

    juce::Label* m_pLabel;
    juce::TextEditor* m_pEditor;
    juce::TextButton* m_pOKButton;
    juce::TextButton* m_pCancelButton;
    juce::Font m_Font{13.0f, juce::Font::bold};
    juce::String m_strResult;
};
