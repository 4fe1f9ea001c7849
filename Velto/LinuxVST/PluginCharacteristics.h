// The compile-time characteristics JUCE's plug-in wrapper reads, taken from the
// product's identity. The wrapper tests some of them with #if, which needs
// literal numbers: those are written here, or taken from the generated version
// header, and checked against the identity.
#pragma once

#include "Velto/identity/VeltoIdentity.h"

#define JucePlugin_Build_VST 1
#define JucePlugin_Build_VST3 0
#define JucePlugin_Build_AU 0
#define JucePlugin_Build_AUv3 0
#define JucePlugin_Build_RTAS 0
#define JucePlugin_Build_AAX 0
#define JucePlugin_Build_Standalone 0
#define JucePlugin_Build_Unity 0
#define JucePlugin_Build_LV2 0
#define JucePlugin_Enable_IAA 0
#define JucePlugin_Enable_ARA 0

// The effect name answers both the effect-name and the product-string requests.
#define JucePlugin_Name kszVstEffectName
#define JucePlugin_Manufacturer kszVstVendorName
#define JucePlugin_ManufacturerCode kIdentityMakerCode
#define JucePlugin_PluginCode kIdentityPluginCode
#define JucePlugin_VSTUniqueID kVstUniqueId
#define JucePlugin_VSTCategory kPlugCategEffect

#define JucePlugin_VersionCode VELTO_VERSION_CODE
#define JucePlugin_VersionString kszIdentityVersionText
#define JucePlugin_IsSynth 0
#define JucePlugin_IsMidiEffect 0
#define JucePlugin_WantsMidiInput 1
#define JucePlugin_ProducesMidiOutput 0
#define JucePlugin_EditorRequiresKeyboardFocus 0

// The vendor version is the identity's version number as it stands, not
// JUCE's decimal re-encoding of it.
#define JUCE_VST_RETURN_HEX_VERSION_NUMBER_DIRECTLY 1

namespace velto_vst
{
constexpr bool SameText(const char* szA, const char* szB)
{
    return *szA == *szB && (*szA == 0 || SameText(szA + 1, szB + 1));
}
}

static_assert(velto_vst::SameText(kszVstProductName, kszVstEffectName));
static_assert(JucePlugin_VersionCode == kVstVersion && kVstVendorVersion == kVstVersion);
static_assert(JucePlugin_WantsMidiInput == kbIdentityAcceptsMidi);
static_assert(JucePlugin_ProducesMidiOutput == kbIdentityProducesMidi);
static_assert(sizeof(kszVstEffectName) <= kcVstNameBuffer && sizeof(kszVstVendorName) <= kcVstNameBuffer
              && sizeof(kszVstProductName) <= kcVstNameBuffer);
