// The plug-in's entry points and host glue: JUCE's wrapper, built with the
// product's characteristics around the core that createPluginFilter makes.
#include "Velto/LinuxVST/PluginCharacteristics.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>

static_assert(Vst2::kPlugCategEffect == kVstCategory);
