# One static library of JUCE's modules, built once and shared by the framework,
# the product, the deliverables and the tests. Position-independent with hidden
# visibility, so the VST 2 plug-in (a shared object) can link it.
find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_IMAGE_LIBS REQUIRED IMPORTED_TARGET zlib libpng libjpeg)

add_library(velto_juce STATIC)
target_link_libraries(velto_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_processors juce::juce_audio_utils
  PUBLIC
    juce::juce_recommended_config_flags
    PkgConfig::VELTO_IMAGE_LIBS)
target_compile_definitions(velto_juce
  PUBLIC
    JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0 JUCE_JACK=1 JUCE_ALSA=1 JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0
  INTERFACE
    $<TARGET_PROPERTY:velto_juce,COMPILE_DEFINITIONS>)
# JACK lists the programs by client name: the standalone application's is the
# product's. Only JUCE's audio device module reads it.
set_property(SOURCE ${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp
  APPEND PROPERTY COMPILE_DEFINITIONS "JUCE_JACK_CLIENT_NAME=\"${PROJECT_NAME}\"")
target_include_directories(velto_juce
  INTERFACE $<TARGET_PROPERTY:velto_juce,INCLUDE_DIRECTORIES>)
set_target_properties(velto_juce PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

# velto_add_binary_data(<target> NAMESPACE <ns> HEADER_NAME <h> SOURCES <files...>)
# juce_add_binary_data, position-independent for the plug-in, and rebuilt when
# one of the files changes (JUCE's own rule watches only the list of names).
function(velto_add_binary_data target)
  cmake_parse_arguments(ARG "" "NAMESPACE;HEADER_NAME" "SOURCES" ${ARGN})
  juce_add_binary_data(${target} NAMESPACE ${ARG_NAMESPACE} HEADER_NAME ${ARG_HEADER_NAME} SOURCES ${ARG_SOURCES})
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode/BinaryData1.cpp
                     APPEND DEPENDS ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
