/*
 * Keeps a process-wide list of event listeners, guarded by one mutex. Add and remove change the
 * list under the lock. Notify copies it under the lock and calls the copies outside it.
 * Function-local statics create both the list and the mutex on first use.
 */
#include "Velto/audiounit/layer/AUEvents.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
struct Registration
{
    AUEventListenerProc pfnListener;
    void* pUserData;
};

std::mutex& ListenerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<Registration>& Listeners()
{
    static std::vector<Registration> listeners;
    return listeners;
}
}

void AUEventListenerAdd(AUEventListenerProc pfnListener, void* pUserData)
{
    // A null callback is ignored, so notify never calls through null.
    if (pfnListener == nullptr)
        return;
    const std::lock_guard<std::mutex> lock(ListenerMutex());
    Listeners().push_back({pfnListener, pUserData});
}

void AUEventListenerRemove(AUEventListenerProc pfnListener, void* pUserData)
{
    const std::lock_guard<std::mutex> lock(ListenerMutex());
    auto& listeners = Listeners();
    auto it = std::find_if(listeners.begin(), listeners.end(), [&](const Registration& r) {
        return r.pfnListener == pfnListener && r.pUserData == pUserData;
    });
    if (it != listeners.end())
        listeners.erase(it);
}

OSStatus AUEventListenerNotify(void* pListener, void* pObject, const AudioUnitEvent* pEvent)
{
    if (pEvent == nullptr)
        return kAUErrNullArgument;
    // Called outside the lock, so a listener may register or unregister.
    std::vector<Registration> listeners;
    {
        const std::lock_guard<std::mutex> lock(ListenerMutex());
        listeners = Listeners();
    }
    for (const Registration& registration : listeners)
        if (pListener == nullptr || pListener == registration.pUserData)
            registration.pfnListener(registration.pUserData, pObject, *pEvent);
    return kAUNoErr;
}
