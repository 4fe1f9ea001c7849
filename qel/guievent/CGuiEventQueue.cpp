/*
 * Keeps posted events as a vector of owned heap events under one lock. Every insertion first looks
 * for a queued event with the same widget and kind and updates it in place, so the vector holds at
 * most one event per pair. PopEvent takes from the front, so the message thread sees pairs in the
 * order first posted.
 */
#include "qel/guievent/CGuiEventQueue.h"

#include <cstring>
#include <new>

namespace
{
// More than an editor's widgets post kinds of events between two ticks, so
// the list itself never grows while audio posts into it.
constexpr size_t kcReservedEvents = 512;
} // namespace

CGuiEventQueue::CGuiEventQueue()
{
    // Reserved once, so the first 512 distinct pairs append without reallocating the vector; each
    // new event is still its own allocation.
    m_vGuiEvent.reserve(kcReservedEvents);
}

CGuiEventQueue::~CGuiEventQueue()
{
    const juce::ScopedLock lock(m_Lock);
    m_vGuiEvent.clear();
}

bool CGuiEventQueue::PushEvent(GuiEvent* pEvent)
{
    std::unique_ptr<GuiEvent> event(pEvent);
    if (event == nullptr)
        return false;
    jassert(IsValidGuiEventType(event->get));

    const juce::ScopedLock lock(m_Lock);
    // When UpdateQueued absorbs the event, the unique_ptr deletes it on return; otherwise
    // ownership moves into Append, where a failed push_back also deletes it.
    return UpdateQueued(*event) || Append(std::move(event));
}

bool CGuiEventQueue::Post(const GuiEvent& event)
{
    jassert(IsValidGuiEventType(event.get));
    const juce::ScopedLock lock(m_Lock);
    if (UpdateQueued(event))
        return true;
    try
    {
        return Append(std::make_unique<GuiEvent>(event));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool CGuiEventQueue::UpdateQueued(const GuiEvent& event)
{
    for (auto& queued : m_vGuiEvent)
    {
        // Only widget id and kind are compared; all 128 payload bytes and the step are
        // overwritten.
        if (queued->iWidgetID == event.iWidgetID && queued->get == event.get)
        {
            // The queued event keeps its place and its own deferrability.
            std::memcpy(queued->rgbPayload, event.rgbPayload, sizeof(queued->rgbPayload));
            queued->nStep = event.nStep;
            return true;
        }
    }
    return false;
}

bool CGuiEventQueue::Append(std::unique_ptr<GuiEvent> event)
{
    try
    {
        m_vGuiEvent.push_back(std::move(event));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool CGuiEventQueue::PopEvent(GuiEvent*& pEvent)
{
    const juce::ScopedLock lock(m_Lock);
    if (m_vGuiEvent.empty())
    {
        pEvent = nullptr;
        return false;
    }
    pEvent = m_vGuiEvent.front().release();
    // Erasing the front moves the remaining pointers down one place, keeping the oldest pair
    // first.
    m_vGuiEvent.erase(m_vGuiEvent.begin());
    return true;
}

bool CGuiEventQueue::HasDeferrableEvents() const
{
    const juce::ScopedLock lock(m_Lock);
    for (const auto& queued : m_vGuiEvent)
        if (queued->bDeferrable)
            return true;
    return false;
}

int CGuiEventQueue::GetEventCount() const
{
    const juce::ScopedLock lock(m_Lock);
    return static_cast<int>(m_vGuiEvent.size());
}
