# The values BuildInfo answers, learnt from git when the tree is configured.
# Each one git cannot give stays empty, which BuildInfo reads as "unknown".
function(tovik_build_info target)
  set(TOVIK_BUILD_VERSION "${PROJECT_VERSION}")
  set(TOVIK_BUILD_NUMBER "")
  set(TOVIK_BUILD_DATE "")
  set(TOVIK_BUILD_COMMIT "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE TOVIK_BUILD_NUMBER OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cs WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE TOVIK_BUILD_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short HEAD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE TOVIK_BUILD_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  set(dir ${CMAKE_BINARY_DIR}/generated/buildinfo)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildInfoValues.h.in ${dir}/BuildInfoValues.h @ONLY)
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
