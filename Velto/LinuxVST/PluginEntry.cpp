// The plug-in's entry points and host glue: JUCE's wrapper, built with the
// product's characteristics around the core that createPluginFilter makes,
// behind a dispatcher of our own that cleans the texts hosts hand in and gives
// the identity's can-do answers the last word.
#include "Velto/LinuxVST/PluginCharacteristics.h"
#include "qel/core/IParameterTextReader.h"
#include "qel/state/Utf8Text.h"

// The interface headers as JUCE's wrapper includes them (it finds them
// included already), so that the dispatcher below can be declared first.
namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
}

#include <cstring>
#include <string>

// Every request reaches the wrapper's dispatcher through this one: the
// wrapper puts the name dispatcherCB into the effect record it hands hosts,
// and with its own function of that name renamed, the name finds this one.
static Vst2::t_fstPtrInt dispatcherCB(Vst2::AEffect* pEffect, int iOpcode, int iIndex, Vst2::t_fstPtrInt value,
                                      void* pData, float fOpt);
#define dispatcherCB(...) JuceDispatcherCB(__VA_ARGS__)
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
#undef dispatcherCB

static_assert(Vst2::kPlugCategEffect == kVstCategory);

// JUCE's wrapper keeps its processor to itself. An explicit instantiation may
// name a private member, so the pointer to that member is handed out here, for
// the requests whose texts the dispatcher reads itself.
struct WrappedProcessor
{
    using Member = std::unique_ptr<juce::AudioProcessor> JuceVSTWrapper::*;
    friend Member MemberOf(WrappedProcessor);
};

template <WrappedProcessor::Member pMember>
struct CMemberExposer
{
    friend WrappedProcessor::Member MemberOf(WrappedProcessor) { return pMember; }
};
template struct CMemberExposer<&JuceVSTWrapper::processor>;

namespace
{
// Hosts keep program names and parameter texts in fields of 24 characters and
// a terminator, as JUCE writes them; a capability question is a name.
constexpr size_t kcbHostTextField = 25;

// The requests that hand in a text, and the size of its field.
struct HostTextRequest
{
    int iOpcode;
    size_t cbField;
};
constexpr HostTextRequest krgHostTextRequests[] = {
    {Vst2::effSetProgramName, kcbHostTextField},
    {Vst2::effString2Parameter, kcbHostTextField},
    {Vst2::effCanDo, kcVstNameBuffer},
};

// The field size of a request that hands in a text, 0 for any other.
size_t HostTextField(int iOpcode)
{
    for (const HostTextRequest& request : krgHostTextRequests)
        if (request.iOpcode == iOpcode)
            return request.cbField;
    return 0;
}

juce::AudioProcessor* WrappedProcessorOf(Vst2::AEffect* pEffect)
{
    auto* pWrapper = static_cast<JuceVSTWrapper*>(pEffect->object);
    return pWrapper != nullptr ? (pWrapper->*MemberOf(WrappedProcessor{})).get() : nullptr;
}

// A capability the identity denies is denied, whatever the wrapper claims.
bool IdentityDenies(const char* szQuestion)
{
    for (const CanDoAnswer& answer : krgVstCanDo)
        if (!answer.bYes && std::strcmp(answer.szQuestion, szQuestion) == 0)
            return true;
    return false;
}
}

// Every text a host hands in reaches the wrapper and the core as well-formed
// UTF-8 cut to its field, a copy made here: JUCE sizes its strings by the
// characters a text decodes to and copies its bytes, so an ill-formed text
// would overrun them. A program name is given to the processor here, as the
// wrapper would read its bytes one character each; a parameter text that names
// no value is refused before the wrapper, which would report it read.
static Vst2::t_fstPtrInt dispatcherCB(Vst2::AEffect* pEffect, int iOpcode, int iIndex, Vst2::t_fstPtrInt value,
                                      void* pData, float fOpt)
{
    const size_t cbField = HostTextField(iOpcode);
    if (cbField == 0)
        return JuceVSTWrapper::JuceDispatcherCB(pEffect, iOpcode, iIndex, value, pData, fOpt);

    std::string strText = SanitiseUtf8Field(static_cast<const char*>(pData), cbField);
    juce::AudioProcessor* pProcessor = WrappedProcessorOf(pEffect);
    if (iOpcode == Vst2::effSetProgramName)
    {
        if (pProcessor != nullptr && pProcessor->getNumPrograms() > 0)
            pProcessor->changeProgramName(pProcessor->getCurrentProgram(), juce::String::fromUTF8(strText.c_str()));
        return 0;
    }
    if (iOpcode == Vst2::effString2Parameter)
    {
        auto* pReader = dynamic_cast<IParameterTextReader*>(pProcessor);
        float fValue = 0.0f;
        if (pReader == nullptr || !pReader->ReadParameterText(iIndex, strText.c_str(), &fValue))
            return 0;
    }
    const Vst2::t_fstPtrInt answer = JuceVSTWrapper::JuceDispatcherCB(pEffect, iOpcode, iIndex, value, strText.data(), fOpt);
    if (iOpcode == Vst2::effCanDo && answer > 0 && IdentityDenies(strText.c_str()))
        return 0;
    return answer;
}
