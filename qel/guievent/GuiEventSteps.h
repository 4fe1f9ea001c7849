// How the editor performs queued GUI events on the message thread: one step
// of one event on the widget it names, and one pass over the queue.
#pragma once

class CGuiEventQueue;
class CWidgetManager;
class IGuiEventHandler;
struct GuiEvent;

// Performs one step of the event on its widget and returns true when the
// event stays queued. Redraws (a repeated redraw is a widget's tick, which
// repaints only what changed), moves, shows, image flashes and overload
// resets; a program name needs the program-name widget, which the editor
// serves itself. A widget id not registered does nothing, and only a
// repeated redraw stays queued for it.
bool PerformGuiEvent(GuiEvent& event, const CWidgetManager& widgets);

// Takes every event out of the queue, those posted meanwhile included, and
// hands each to the handler; deferrable ones wait untouched while
// bHoldDeferrable. Kept events go back in the order kept, so they coalesce
// with events posted in the meantime (the queued one takes the kept one's
// payload and step).
void DispatchGuiEvents(CGuiEventQueue& queue, IGuiEventHandler& handler, bool bHoldDeferrable);
