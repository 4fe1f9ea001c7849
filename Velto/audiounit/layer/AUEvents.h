// Parameter events from units to whoever listens in the process (hosts,
// generic views): listeners register a callback and receive every event sent
// with AUEventListenerNotify, on the thread that sends it.
#pragma once

#include "Velto/audiounit/layer/AUTypes.h"

typedef void (*AUEventListenerProc)(void* pUserData, void* pObject, const AudioUnitEvent& event);

// The same callback and user data registered twice are called twice, and
// unregistered once per registration.
void AUEventListenerAdd(AUEventListenerProc pfnListener, void* pUserData);
void AUEventListenerRemove(AUEventListenerProc pfnListener, void* pUserData);

// Sends the event to every registered listener, or only to pListener's
// registrations when it is given (the user data of a registration).
OSStatus AUEventListenerNotify(void* pListener, void* pObject, const AudioUnitEvent* pEvent);
