// The text editor a toolbar field (the program name, the tempo) lays over
// itself to take typed text.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Makes the editor in pEditor, over all of the field but its bottom row: in
// the font given, without a popup menu, holding the text given (selected
// whole when it takes the focus) and taking only what the filter lets
// through (the editor owns the filter). The listener hears its return,
// escape and focus loss. Shown and focused on return.
void OpenInlineTextEditor(juce::Component& field, std::unique_ptr<juce::TextEditor>& pEditor,
                          juce::TextEditor::Listener& listener, const juce::Font& font, const juce::String& text,
                          juce::TextEditor::InputFilter* pFilter);
