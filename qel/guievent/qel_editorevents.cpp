/*
 * Finds an editor's queue through a dynamic_cast to IEventQueueAccessor and posts an event built
 * on the stack. The queue copies that event, or merges it into the one already queued for the
 * widget and kind.
 */
#include "qel/guievent/qel_editorevents.h"

#include "qel/core/IEventQueueAccessor.h"
#include "qel/guievent/CGuiEventQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

bool PostEditorEvent(juce::AudioProcessorEditor* pEditor, GuiEventType kind, int iWidgetId, const void* pPayload,
                     int cbPayload)
{
    auto* pAccessor = dynamic_cast<IEventQueueAccessor*>(pEditor);
    if (pAccessor == nullptr || !IsValidGuiEventType(kind))
        return false;
    CGuiEventQueue* pQueue = pAccessor->GetGuiEventQueue();
    if (pQueue == nullptr)
        return false;
    GuiEvent event(iWidgetId, kind);
    // A null payload or a size of zero or less leaves the payload all zero.
    if (pPayload != nullptr && cbPayload > 0)
        std::memcpy(event.rgbPayload, pPayload, static_cast<size_t>(juce::jmin(cbPayload, kGuiEventPayloadSize)));
    return pQueue->Post(event);
}
