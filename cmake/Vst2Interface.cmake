# The plug-in interface headers come from Debian's fst-dev, installed under
# pluginterfaces/fst; JUCE's wrapper and hosting code include them as
# pluginterfaces/vst2.x. velto_vst2_interface_folder writes, while CMake
# configures, a folder of one-line forwarding headers that bridges the two
# names; nothing of fst-dev is copied.
find_path(VELTO_FST_INCLUDE_DIR pluginterfaces/fst/fst.h REQUIRED)

# velto_vst2_interface_folder(<out-var> <name> [EIGHT_SPEAKERS])
# Sets <out-var> to the folder to add to a target's include path.
# EIGHT_SPEAKERS is for programs that host plug-ins through JUCE: fst-dev's
# speaker arrangement holds its speakers as a flexible array (8 bytes), while
# JUCE's hosting code allocates and fills it as holding eight speakers inline;
# such a program gets a definition with eight speakers, the same layout up to
# the end of the eighth.
function(velto_vst2_interface_folder out name)
  cmake_parse_arguments(ARG "EIGHT_SPEAKERS" "" "" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/vst2-interface/${name})
  set(folder ${root}/pluginterfaces/vst2.x)
  file(MAKE_DIRECTORY ${folder})
  set(note "// Written by CMake (cmake/Vst2Interface.cmake): forwards to fst-dev's header.")
  if(ARG_EIGHT_SPEAKERS)
    file(CONFIGURE OUTPUT ${folder}/aeffect.h CONTENT [=[
@note@
#pragma once
#define VstSpeakerArrangement FstFlexibleSpeakerArrangement
#include <pluginterfaces/fst/aeffect.h>
#include <pluginterfaces/fst/aeffectx.h>
#undef VstSpeakerArrangement
struct VstSpeakerArrangement
{
    VstInt32 type;
    VstInt32 numChannels;
    VstSpeakerProperties speakers[8];
};
]=] @ONLY)
    file(CONFIGURE OUTPUT ${folder}/aeffectx.h CONTENT [=[
@note@
#pragma once
#include "aeffect.h"
]=] @ONLY)
  else()
    foreach(header aeffect.h aeffectx.h)
      file(CONFIGURE OUTPUT ${folder}/${header} CONTENT [=[
@note@
#pragma once
#include <pluginterfaces/fst/@header@>
]=] @ONLY)
    endforeach()
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()
