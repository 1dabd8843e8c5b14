include(${CMAKE_CURRENT_LIST_DIR}/UnityLoners.cmake)

# Units of ten are the default; the standard switches choose otherwise for a
# build folder: -DCMAKE_UNITY_BUILD=OFF compiles each source alone, so an edit
# to one source rebuilds that source rather than its unit (seconds against
# half a minute), and -DCMAKE_UNITY_BUILD_BATCH_SIZE=N sets a unit's size.
if(DEFINED CMAKE_UNITY_BUILD)
  set(TOVIK_UNITY_BUILD ${CMAKE_UNITY_BUILD})
else()
  set(TOVIK_UNITY_BUILD ON)
endif()
if(DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  set(TOVIK_UNITY_BUILD_BATCH_SIZE ${CMAKE_UNITY_BUILD_BATCH_SIZE})
else()
  set(TOVIK_UNITY_BUILD_BATCH_SIZE 10)
endif()

# Makes a target's sources compile in units, as the switches above say.
function(tovik_units target)
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ${TOVIK_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${TOVIK_UNITY_BUILD_BATCH_SIZE})
endfunction()

# Collects the sources of a subsystem from its areas, so that adding a file to
# an area needs no build-file edit. Tests mirror the same areas under tests/.
#
# tovik_area_files(<out> ROOT <dir> AREAS <area>... [EXCLUDE <regex>...] [SUBDIR <dir>] [PATTERN <glob>])
function(tovik_area_files out)
  cmake_parse_arguments(A "" "ROOT;SUBDIR;PATTERN" "AREAS;EXCLUDE" ${ARGN})
  if(NOT A_PATTERN)
    set(A_PATTERN "*.cpp")
  endif()
  set(files)
  foreach(area ${A_AREAS})
    # An area ending in "*" ("Math/Curve*") is a file-name prefix inside a directory.
    set(base ${CMAKE_SOURCE_DIR}/${A_ROOT}/${A_SUBDIR}${area})
    if(area MATCHES "\\*$")
      string(REGEX REPLACE "\\*$" "" base ${base})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${base}${A_PATTERN})
    else()
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${base}/${A_PATTERN})
    endif()
    list(APPEND files ${found})
  endforeach()
  foreach(ex ${A_EXCLUDE})
    list(FILTER files EXCLUDE REGEX "/${A_ROOT}/${A_SUBDIR}${ex}")
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# tovik_library(<name> ROOT <dir> AREAS <area>... [EXCLUDE <regex>...] [LINKS <target>...])
# Creates the library only when it has sources; links that name absent targets are dropped.
function(tovik_library name)
  cmake_parse_arguments(L "" "ROOT" "AREAS;EXCLUDE;LINKS" ${ARGN})
  if(L_ROOT STREQUAL "Quendal")
    tovik_area_files(srcs ROOT Quendal SUBDIR src/ AREAS ${L_AREAS} EXCLUDE ${L_EXCLUDE})
  else()
    tovik_area_files(srcs ROOT ${L_ROOT} AREAS ${L_AREAS} EXCLUDE ${L_EXCLUDE})
  endif()
  set_property(GLOBAL PROPERTY ${name}_AREAS ${L_AREAS})
  set_property(GLOBAL PROPERTY ${name}_EXCLUDE ${L_EXCLUDE})
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  # A library's sources compile ten to a unit (unless switched off above):
  # most of a source's compile time went to parsing the same headers again,
  # which cost a cold build on two cores a quarter of an hour. File-local names must therefore be unique
  # within a library (hence kFluidsRenderTag rather than kTag), helpers
  # included: a call would quietly find a neighbour's better-matching overload,
  # which shows as the file's own helper "defined but not used".
  tovik_units(${name})
  foreach(loner ${TOVIK_UNITY_LONERS})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${loner} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  target_include_directories(${name} PUBLIC
    ${CMAKE_SOURCE_DIR}/Quendal/include ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/services)
  set_property(GLOBAL APPEND PROPERTY TOVIK_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY ${name}_LINKS ${L_LINKS})
endfunction()

# Links are resolved once every library is declared, so a library may name one
# declared after it, and a subsystem with no sources yet is simply left out.
function(tovik_resolve_links)
  get_property(libs GLOBAL PROPERTY TOVIK_LIBRARIES)
  foreach(name ${libs})
    get_property(links GLOBAL PROPERTY ${name}_LINKS)
    foreach(dep ${links})
      if(TARGET ${dep})
        target_link_libraries(${name} PUBLIC ${dep})
      endif()
    endforeach()
  endforeach()
endfunction()
