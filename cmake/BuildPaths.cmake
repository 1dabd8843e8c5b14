# tovik_build_paths(<target> <NAME>...): gives <target> the macros TOVIK_<NAME>
# (SOURCE_DIR, TEST_FIXTURES, CONTENT_DIR, BUILT_DATABASE, DATABASE_BUILDER,
# PROGRAM, BUNDLE), each an absolute path as a C string. The strings live in one
# generated source (see cmake/BuildPaths.h for why); the macros name them.
function(tovik_build_paths target)
  foreach(name ${ARGN})
    string(TOLOWER ${name} lower)
    target_compile_definitions(${target} PRIVATE TOVIK_${name}=tovik_path_${lower})
  endforeach()
  target_compile_options(${target} PRIVATE -include ${CMAKE_SOURCE_DIR}/cmake/BuildPaths.h)
  target_link_libraries(${target} PRIVATE tovik_build_paths)
endfunction()

# Writes the one source that holds the paths; called once every target exists.
function(tovik_write_build_paths)
  set(database "${TOVIK_BUILT_DATABASE}")
  set(builder "")
  if(TARGET dbbuild)
    set(builder "$<TARGET_FILE:dbbuild>")
  endif()
  set(program "")
  if(TARGET tovik)
    set(program "$<TARGET_FILE:tovik>")
  endif()
  set(levelsim "")
  if(TARGET levelsim)
    set(levelsim "$<TARGET_FILE:levelsim>")
  endif()
  set(out ${CMAKE_BINARY_DIR}/generated/paths/BuildPaths.cpp)
  file(GENERATE OUTPUT ${out} CONTENT
"// Written by cmake/BuildPaths.cmake for this build tree.
#include \"${CMAKE_SOURCE_DIR}/cmake/BuildPaths.h\"
const char tovik_path_source_dir[] = \"${CMAKE_SOURCE_DIR}\";
const char tovik_path_test_fixtures[] = \"${CMAKE_SOURCE_DIR}/tests/fixtures\";
const char tovik_path_content_dir[] = \"${CMAKE_SOURCE_DIR}/content\";
// The build's content folder (the baked fonts), declared by its few readers
// (tests/support/ShippedContent.h, tools/common/GameContent.h) rather than in
// BuildPaths.h, which every object of a target with build paths includes.
extern \"C\" const char tovik_path_built_content[] = \"${CMAKE_BINARY_DIR}/content\";
const char tovik_path_built_database[] = \"${database}\";
const char tovik_path_database_builder[] = \"${builder}\";
const char tovik_path_program[] = \"${program}\";
const char tovik_path_levelsim[] = \"${levelsim}\";
const char tovik_path_bundle[] = \"${TOVIK_BUNDLE}\";
")
  add_library(tovik_build_paths STATIC ${out})
endfunction()
