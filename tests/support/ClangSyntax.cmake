# Reads every library and fuzz-target unit of the test build with clang
# (-fsyntax-only), as it is compiled there: the fuzz build (scripts/fuzz) is
# made with clang, and a construct GCC takes that clang does not would
# otherwise be found only by whoever runs the fuzzers next. Parsing without
# code generation is a few seconds a unit; the units are read side by side.
#   cmake -DCOMPILE_COMMANDS=<build>/compile_commands.json -DCLANG=<clang++>
#         -DWORK_DIR=<folder> -DJOBS=<n> -P ClangSyntax.cmake
# The test suites' units are left out: the fuzz build makes none of them.

if(NOT EXISTS "${CLANG}")
  message(FATAL_ERROR "clang++ not found (${CLANG}); scripts/deps installs it")
endif()
file(READ "${COMPILE_COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")

# One ninja edge per unit, so ninja reads them side by side and names each
# one that fails. Its outputs are never made, so every run reads them all.
set(ninja "rule clang\n  command = $cmd\n  description = clang -fsyntax-only $unit\n")
set(units 0)
foreach(i RANGE ${last})
  string(JSON command GET "${commands}" ${i} command)
  string(JSON directory GET "${commands}" ${i} directory)
  string(JSON file GET "${commands}" ${i} file)
  if(NOT command MATCHES "-o CMakeFiles/|-o tests/fuzz/")
    continue()
  endif()
  # The build's compiler is the command's first word; GCC's own warning
  # switches are unknown to clang, and warnings are GCC's to give here.
  string(FIND "${command}" " " space)
  string(SUBSTRING "${command}" ${space} -1 flags)
  string(REGEX REPLACE " -o [^ ]+" "" flags "${flags}")
  string(REPLACE "$" "$$" flags "${flags}")
  string(APPEND ninja "build unit${i}: clang\n  cmd = cd ${directory} && ${CLANG} -fsyntax-only -w ${flags}\n"
                      "  unit = ${file}\n")
  math(EXPR units "${units} + 1")
endforeach()
if(units EQUAL 0)
  message(FATAL_ERROR "no library unit in ${COMPILE_COMMANDS}")
endif()
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/build.ninja" "${ninja}")
execute_process(COMMAND ninja -C "${WORK_DIR}" -k 0 -j ${JOBS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "clang does not compile every unit the fuzz build makes (see above)")
endif()
message(STATUS "clang read ${units} units")
