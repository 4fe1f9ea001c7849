// JUCE's helpers for plug-in wrappers (host detection, the wrapper type),
// built with the same characteristics as the wrapper.
#include "Velto/LinuxVST/PluginCharacteristics.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client_utils.cpp>
