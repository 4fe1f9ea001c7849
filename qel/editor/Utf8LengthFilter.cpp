/*
 * Limits new input to the UTF-8 bytes still free once the selection it replaces is removed.
 */
#include "qel/editor/Utf8LengthFilter.h"

#include "qel/editor/Utf8Text.h"

juce::String CUtf8LengthFilter::filterNewText(juce::TextEditor& editor, const juce::String& newInput)
{
    // The new input replaces the selection.
    const juce::String text = editor.getText();
    const juce::Range<int> selection = editor.getHighlightedRegion();
    const juce::String kept = text.substring(0, selection.getStart()) + text.substring(selection.getEnd());
    // With a limit of 23 and 20 bytes kept, the room is 3, so typing "éé" (4 bytes) keeps one é.
    const int cbRoom = m_cbMax - static_cast<int>(kept.getNumBytesAsUTF8());
    return juce::String::fromUTF8(CutUtf8(newInput, cbRoom).c_str());
}
