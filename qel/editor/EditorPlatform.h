// What the editor asks of the program it runs in: which form of the product
// this is, the host process's name, whether popup dialogs run modally, and
// the application menu bar the standalone window shows.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Whether the program-name and tempo widgets edit in modal dialogs and loops;
// one for the whole program, defined with the plug-in core.
extern bool g_bModalPopupDialogs;

// Set once by the standalone application before any editor exists; plug-in
// builds leave it false. Editors then add the tempo field, the audio set-up
// item and the application menu bar.
void SetStandaloneBuild(bool bStandalone);
bool IsStandaloneBuild();

// The host application's file name without its extension.
juce::String GetHostProcessName();
// Replaces where the name comes from (null restores the real one) and returns
// the source before.
using HostProcessNameSource = std::function<juce::String()>;
HostProcessNameSource SetHostProcessNameSource(HostProcessNameSource source);
