// Hands a GUI event to an editor's event queue, from any thread: the one way
// the core and the product's process reach an editor they hold inside the
// editor-use guard. The editor performs the event at its next timer tick.
#pragma once

namespace juce
{
class AudioProcessorEditor;
}

// Kinds of GUI events the core and the process post.
const int kiGuiEventRedrawOnce = 1;
const int kiGuiEventFlashImage = 6;
const int kiGuiEventResetVUOverload = 7;

// False when the editor is null or has no event queue. Payloads beyond the
// event's 128 bytes are cut.
bool PostEditorEvent(juce::AudioProcessorEditor* pEditor, int iKind, int iWidgetId, const void* pPayload = nullptr,
                     int cbPayload = 0);
