// Hands a GUI event to an editor's event queue, from any thread: the one way
// the core and the product's process reach an editor they hold inside the
// editor-use guard. The editor performs the event at its next timer tick.
#pragma once

#include "qel/guievent/GuiEvent.h"

namespace juce
{
class AudioProcessorEditor;
}

// Posts an event of the kind for the widget, not deferrable, with the payload
// copied in (bytes beyond the event's 128 are cut). False when the editor is
// null or has no event queue, the kind is not one the editor performs, or
// the queue refused the event.
bool PostEditorEvent(juce::AudioProcessorEditor* pEditor, GuiEventType kind, int iWidgetId,
                     const void* pPayload = nullptr, int cbPayload = 0);
