/*
 * Creates and shows the editor a field lays over itself; the caller's pointer keeps the editor.
 */
#include "qel/editor/InlineTextEditor.h"

void OpenInlineTextEditor(juce::Component& field, std::unique_ptr<juce::TextEditor>& pEditor,
                          juce::TextEditor::Listener& listener, const juce::Font& font, const juce::String& text,
                          juce::TextEditor::InputFilter* pFilter)
{
    // Assigning here deletes any editor already in pEditor.
    pEditor = std::make_unique<juce::TextEditor>();
    pEditor->setFont(font);
    pEditor->setPopupMenuEnabled(false);
    pEditor->addListener(&listener);
    pEditor->setBounds(0, 0, field.getWidth(), field.getHeight() - 1);
    pEditor->setSelectAllWhenFocused(true);
    // Passing false sends no change message for the starting text.
    pEditor->setText(text, false);
    pEditor->setInputFilter(pFilter, true);
    field.addAndMakeVisible(pEditor.get());
    pEditor->grabKeyboardFocus();
}
