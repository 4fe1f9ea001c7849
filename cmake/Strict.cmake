# Every target is built IEEE-strict: exact values in the DSP code and its tests
# depend on it. No fast-math, no host-specific instruction sets, no fused
# multiply-add contraction.
add_compile_options(-ffp-contract=off)


# Warnings for the project's own targets (not for JUCE's modules).
function(velto_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# velto_library(<name> FOLDERS <folders...> [EXCLUDE <folders...>] [LIBS <targets...>])
# A static library of every .cpp below the folders but outside the excluded
# ones; sources are found when CMake configures, so adding a file needs no edit
# here. Includes are written from
# the repository root ("kab/flow/Event.h").
function(velto_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;EXCLUDE;LIBS" ${ARGN})
  set(sources)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(folder IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${folder}/")
  endforeach()
  if(NOT sources)
    # A folder that holds only headers so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
                                           CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON
                                           LINKER_LANGUAGE CXX)
  velto_warnings(${name})
endfunction()
