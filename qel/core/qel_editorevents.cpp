#include "qel/core/qel_editorevents.h"

#include "qel/core/IEventQueueAccessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

bool PostEditorEvent(juce::AudioProcessorEditor* pEditor, int iKind, int iWidgetId, const void* pPayload,
                     int cbPayload)
{
    auto* pAccessor = dynamic_cast<IEventQueueAccessor*>(pEditor);
    if (pAccessor == nullptr)
        return false;
    CGuiEventQueue* pQueue = pAccessor->GetGuiEventQueue();
    if (pQueue == nullptr)
        return false;
    // The queue's event record and push join here with the GUI event queue.
    juce::ignoreUnused(iKind, iWidgetId, pPayload, cbPayload);
    return false;
}
