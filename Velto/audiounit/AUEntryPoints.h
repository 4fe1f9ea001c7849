// The entry functions of the Audio Unit and of its view.
#pragma once

#include "Velto/audiounit/layer/AUComponent.h"

extern "C" OSStatus VeltoAUEntry(ComponentParameters* pParams, void* pStorage);
extern "C" OSStatus VeltoAUViewEntry(ComponentParameters* pParams, void* pStorage);
