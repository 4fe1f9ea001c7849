# Every target is built IEEE-strict: exact values in the DSP code and its tests
# depend on it. No fast-math, no host-specific instruction sets, no fused
# multiply-add contraction.
add_compile_options(-ffp-contract=off)

# GCC 12's vectoriser, with the cost models -O3 uses, turns a branch that reads
# an input only on one side into masked loads, and on lanes of eight that take
# two vectors a pass it loads the second vector under the first one's mask: the
# sample loops then write 0 where a value belongs. The cheapest model, which
# is -O2's, makes no masked loads; it is pinned so that every build type
# vectorises the loops as the tests have checked them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fvect-cost-model=very-cheap)
endif()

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
