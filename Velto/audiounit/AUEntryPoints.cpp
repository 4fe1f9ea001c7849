// The two functions the Audio Unit's shared object exports: the entry of the
// unit and the entry of its view.
#include "Velto/audiounit/JuceAU.h"
#include "Velto/audiounit/JuceAUView.h"

#define VELTO_AU_EXPORT extern "C" __attribute__((visibility("default")))

VELTO_AU_EXPORT OSStatus VeltoAUEntry(ComponentParameters* pParams, void* pStorage)
{
    return ComponentEntryPoint<JuceAU>::Dispatch(pParams, pStorage);
}

VELTO_AU_EXPORT OSStatus VeltoAUViewEntry(ComponentParameters* pParams, void* pStorage)
{
    return ComponentEntryPoint<JuceAUView>::Dispatch(pParams, pStorage);
}
