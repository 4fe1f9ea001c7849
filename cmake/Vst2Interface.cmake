# The plug-in interface headers come from Debian's fst-dev, installed under
# pluginterfaces/fst; JUCE's wrapper and hosting code include them as
# pluginterfaces/vst2.x. velto_vst2_interface_folder writes, while CMake
# configures, a folder of one-line forwarding headers that bridges the two
# names; nothing of fst-dev is copied.
find_path(VELTO_FST_INCLUDE_DIR pluginterfaces/fst/fst.h REQUIRED)

# velto_vst2_interface_folder(<out-var> <name> [HOST])
# Sets <out-var> to the folder to add to a target's include path.
# HOST is for programs that host plug-ins through JUCE, which hands plug-ins
# two structures larger than fst-dev declares them:
# - the speaker arrangement: fst-dev holds its speakers as a flexible array
#   (8 bytes); JUCE's hosting code allocates and fills it as holding eight
#   speakers inline;
# - the pin properties: fst-dev ends them at the short label, while plug-ins
#   built with JUCE write one byte past it (a nine-byte copy into the
#   eight-byte short label); hosts reserve 48 bytes after it.
# Such a program gets definitions of both with that room, the same layout as
# fst-dev's up to the end of its fields.
function(velto_vst2_interface_folder out name)
  cmake_parse_arguments(ARG "HOST" "" "" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/vst2-interface/${name})
  set(folder ${root}/pluginterfaces/vst2.x)
  file(MAKE_DIRECTORY ${folder})
  set(note "// Written by CMake (cmake/Vst2Interface.cmake): forwards to fst-dev's header.")
  if(ARG_HOST)
    file(CONFIGURE OUTPUT ${folder}/aeffect.h CONTENT [=[
@note@
#pragma once
#define VstSpeakerArrangement FstFlexibleSpeakerArrangement
#define VstPinProperties FstShortPinProperties
#include <pluginterfaces/fst/aeffect.h>
#include <pluginterfaces/fst/aeffectx.h>
#undef VstSpeakerArrangement
#undef VstPinProperties
struct VstSpeakerArrangement
{
    VstInt32 type;
    VstInt32 numChannels;
    VstSpeakerProperties speakers[8];
};
struct VstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char reserved[48];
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
