#pragma once

// Folders that tests and tools find at run time: the checkout, its fixtures,
// the database and program the build makes. They are defined in one source
// generated per build tree (cmake/BuildPaths.cmake) rather than passed as -D
// strings, so every other object compiles to the same bytes in any clone
// folder and the compiler cache can serve one clone what another compiled.
// Targets name the ones they use as TOVIK_<NAME> macros, which expand to these.

extern "C" {
extern const char tovik_path_source_dir[];
extern const char tovik_path_test_fixtures[];
extern const char tovik_path_content_dir[];
extern const char tovik_path_built_database[];
extern const char tovik_path_database_builder[];
extern const char tovik_path_program[];
extern const char tovik_path_levelsim[];
extern const char tovik_path_bundle[];
}
