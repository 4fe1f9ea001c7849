/*
 * Counts the live adapters and views under one process-wide mutex. It starts JUCE's GUI support
 * when the combined count rises from zero and shuts it down when the count falls back to zero.
 * Each add or remove reads the combined count, applies its change and calls JuceNeededFor while
 * still holding the lock, so the check and the change are one step.
 */
#include "Velto/audiounit/CAUInstanceRegistry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

namespace
{
// Views are only counted, because nothing here needs to know which view is which; units are stored
// so removal can match the pointer.
struct Registry
{
    std::mutex mutex;
    // The live adapters, growing eight at a time.
    juce::Array<JuceAU*, juce::DummyCriticalSection, 8> units;
    int cViews = 0;
};

// A function-local static is built on first use, and C++ makes that construction thread-safe.
Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Called with the lock held, before a first user joins or after the last left.
void JuceNeededFor(int cUsersBefore, int cUsersAfter)
{
    if (cUsersBefore == 0 && cUsersAfter > 0)
        juce::initialiseJuce_GUI();
    else if (cUsersBefore > 0 && cUsersAfter == 0)
        juce::shutdownJuce_GUI();
}
}

void CAUInstanceRegistry::AddUnit(JuceAU* pUnit)
{
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    // For example, with one unit and one view open, cBefore is 2 and cBefore + 1 is 3, so JUCE is
    // left as it is.
    const int cBefore = registry.units.size() + registry.cViews;
    registry.units.add(pUnit);
    JuceNeededFor(cBefore, cBefore + 1);
}

void CAUInstanceRegistry::RemoveUnit(JuceAU* pUnit)
{
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    const int cBefore = registry.units.size() + registry.cViews;
    jassert(registry.units.contains(pUnit));
    registry.units.removeFirstMatchingValue(pUnit);
    // The count after is measured rather than assumed, so removing a pointer that was never added
    // changes nothing and cannot shut JUCE down.
    JuceNeededFor(cBefore, registry.units.size() + registry.cViews);
}

void CAUInstanceRegistry::AddView(JuceAUView*)
{
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    const int cBefore = registry.units.size() + registry.cViews;
    ++registry.cViews;
    JuceNeededFor(cBefore, cBefore + 1);
}

void CAUInstanceRegistry::RemoveView(JuceAUView*)
{
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    const int cBefore = registry.units.size() + registry.cViews;
    jassert(registry.cViews > 0);
    // The guard keeps the count from going below zero when removals outnumber additions.
    if (registry.cViews > 0)
        --registry.cViews;
    JuceNeededFor(cBefore, registry.units.size() + registry.cViews);
}

int CAUInstanceRegistry::GetUnitCount()
{
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.units.size();
}

int CAUInstanceRegistry::GetViewCount()
{
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.cViews;
}
