// The fixed values under which every deliverable presents the product to its
// host and the framework presents it to the user: names, the maker's and the
// plug-in's four-character codes, the version, the web page and the address
// of support, the channel configurations and the per-format capabilities.
#pragma once

#include "VeltoVersion.h"

#include <cstdint>

// A four-character code as hosts store it: the first character in the high byte.
constexpr uint32_t FourCharCode(const char (&szCode)[5])
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(szCode[0])) << 24)
         | (static_cast<uint32_t>(static_cast<unsigned char>(szCode[1])) << 16)
         | (static_cast<uint32_t>(static_cast<unsigned char>(szCode[2])) << 8)
         | static_cast<uint32_t>(static_cast<unsigned char>(szCode[3]));
}

struct ChannelConfiguration
{
    int16_t cInputs;
    int16_t cOutputs;
};

// Shared by every form.
constexpr char kszIdentityProductName[] = "Velto";
constexpr char kszIdentityShortName[] = "Velt";
constexpr char kszIdentityMakerName[] = "Harlun";
constexpr uint32_t kIdentityMakerCode = FourCharCode("Hrln");
constexpr uint32_t kIdentityPluginCode = FourCharCode("Qzpt");
// "major.minor.patch", and as major * 65536 + minor * 256 + patch.
constexpr char kszIdentityVersionText[] = VELTO_VERSION_TEXT;
constexpr int32_t kIdentityVersion = VELTO_VERSION_CODE;
constexpr char kszIdentityWebPage[] = "https://www.harlun.com/velto";
constexpr char kszIdentityEmail[] = "support@harlun.com";
constexpr int kcIdentityChannelConfigurations = 3;
// Mono, mono to stereo, stereo, in this order.
constexpr ChannelConfiguration krgIdentityChannelConfigurations[kcIdentityChannelConfigurations] = {
    {1, 1}, {1, 2}, {2, 2}};
constexpr bool kbIdentityAcceptsMidi = true;
constexpr bool kbIdentityProducesMidi = false;
constexpr char kszIdentityBundleId[] = "com.harlun.velto";

// RTAS: one effect type per channel configuration, ids counting up from the
// first, all under the same name text and product id.
constexpr char kszRtasNameText[] = "Velto\nVelt";
constexpr uint32_t kRtasFirstEffectTypeId = FourCharCode("jcaa");
constexpr int32_t kRtasGroupVersion = kIdentityVersion;
constexpr uint32_t kRtasProductId = kIdentityPluginCode;
constexpr int kiRtasCategory = 4;

constexpr uint32_t RtasEffectTypeId(int iConfiguration)
{
    return kRtasFirstEffectTypeId + static_cast<uint32_t>(iConfiguration);
}

// Audio Unit: the component's version and its custom Carbon view's
// component description.
constexpr int32_t kAuComponentVersion = kIdentityVersion;
constexpr uint32_t kAuViewType = FourCharCode("auvw");
constexpr uint32_t kAuViewSubtype = kIdentityPluginCode;
constexpr uint32_t kAuViewManufacturer = kIdentityMakerCode;
constexpr uint32_t kAuViewFlags = 0;
constexpr uint32_t kAuViewFlagsMask = 0;

// Standalone application.
constexpr char kszStandaloneTitle[] = "Velto";
constexpr const char* kszStandaloneVersionText = kszIdentityVersionText;

// VST 2.
constexpr uint32_t kVstUniqueId = kIdentityPluginCode;
constexpr int32_t kVstVersion = kIdentityVersion;
constexpr int32_t kVstVendorVersion = kIdentityVersion;
constexpr char kszVstEffectName[] = "Velto";
constexpr char kszVstProductName[] = "Velto";
constexpr char kszVstVendorName[] = "Harlun";
constexpr int kcVstNameBuffer = 64;
constexpr int kcVstInputs = 2;
constexpr int kcVstOutputs = 2;
// Has an editor (0x01), replaces its output (0x10), keeps programs as chunks (0x20).
constexpr int32_t kVstFlags = 0x01 | 0x10 | 0x20;
// The effect category.
constexpr int32_t kVstCategory = 1;

struct CanDoAnswer
{
    const char* szQuestion;
    bool bYes;
};

// The interface headers the plug-in is built on have no bypass request, so
// the plug-in cannot bypass itself: hosts that hear "no" bypass it for it.
constexpr int kcVstCanDo = 9;
constexpr CanDoAnswer krgVstCanDo[kcVstCanDo] = {
    {"receiveVstEvents", true},     {"receiveVstMidiEvent", true}, {"receiveVstMidiEvents", true},
    {"receiveVstTimeInfo", true},   {"conformsToWindowRules", true}, {"sendVstEvents", false},
    {"sendVstMidiEvent", false},    {"sendVstMidiEvents", false},    {"bypass", false}};
