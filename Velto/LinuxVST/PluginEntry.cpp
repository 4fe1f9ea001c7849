// The plug-in's entry points and host glue: JUCE's wrapper, built with the
// product's characteristics around the core that createPluginFilter makes,
// behind a dispatcher of our own that gives the identity's can-do answers the
// last word.
#include "Velto/LinuxVST/PluginCharacteristics.h"

// The interface headers as JUCE's wrapper includes them (it finds them
// included already), so that the dispatcher below can be declared first.
namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
}

#include <cstring>

// Every request reaches the wrapper's dispatcher through this one: the
// wrapper puts the name dispatcherCB into the effect record it hands hosts,
// and with its own function of that name renamed, the name finds this one.
static Vst2::t_fstPtrInt dispatcherCB(Vst2::AEffect* pEffect, int iOpcode, int iIndex, Vst2::t_fstPtrInt value,
                                      void* pData, float fOpt);
#define dispatcherCB(...) JuceDispatcherCB(__VA_ARGS__)
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
#undef dispatcherCB

static_assert(Vst2::kPlugCategEffect == kVstCategory);

namespace
{
// A capability the identity denies is denied, whatever the wrapper claims.
bool IdentityDenies(const void* pQuestion)
{
    if (pQuestion == nullptr)
        return false;
    for (const CanDoAnswer& answer : krgVstCanDo)
        if (!answer.bYes && std::strcmp(answer.szQuestion, static_cast<const char*>(pQuestion)) == 0)
            return true;
    return false;
}
}

static Vst2::t_fstPtrInt dispatcherCB(Vst2::AEffect* pEffect, int iOpcode, int iIndex, Vst2::t_fstPtrInt value,
                                      void* pData, float fOpt)
{
    const Vst2::t_fstPtrInt answer = JuceVSTWrapper::JuceDispatcherCB(pEffect, iOpcode, iIndex, value, pData, fOpt);
    if (iOpcode == Vst2::effCanDo && answer > 0 && IdentityDenies(pData))
        return 0;
    return answer;
}
