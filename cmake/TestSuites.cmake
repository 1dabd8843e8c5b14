# One CTest test per GoogleTest suite of a test binary, named
# "<binary>.<Suite>". A process per test case spent most of the run starting
# sanitizer processes that load Mesa (about 1.9 s each over 1,800 cases); a
# process per suite keeps CTest's parallelism and still names the failing
# suite, and --output-on-failure shows the failing case inside it.
#
# The suites are listed after each link, as gtest_discover_tests does, by
# running this file as a script (the branch at the bottom).

# Suites that run whole levels or the whole game; they start first so that a
# parallel run does not end with one of them alone. Seconds, roughly.
set(TOVIK_LONG_SUITES
  "tovik_shell_tests.PackScriptsTest=240"
  "tovik_shell_tests.FirstLevelScriptTest=136"
  "tovik_shell_tests.RepeatedRunTest=150"
  "tovik_flow_tests.PlayedLevelTest=95"
  "tovik_flow_tests.PlayRulesTest=74"
  "tovik_flow_tests.PopupTest=38"
  "tovik_flow_tests.PlayScreenTest=29"
  "tovik_world_tests.WorldGLTest=28"
  "tovik_world_tests.CatalogueLevelsTest=30"
  "tovik_world_tests.BenchmarkScenes/FluidsPairCapTest=45"
  "tovik_menus_tests.WalkthroughTest=25"
  "tovik_menus_tests.MainMenuTest=23"
  "tovik_menus_tests.EditorSaveTest=25"
  "tovik_shell_tests.EveryMenuWalkTest=330"
  "tovik_shell_tests.EveryLanguageWalkTest=500"
  "tovik_shell_tests.AppScriptTest=120"
  "tovik_shell_tests.CloudFolderScriptTest=75"
  "tovik_shell_tests.SharePackScriptTest=25"
  "tovik_shell_tests.StoryPackScriptTest=35"
  "tovik_shell_tests.DeveloperToolScriptsTest=75"
  "tovik_shell_tests.ReadmeFirstLevel/DocsCommandsTest=106"
  "tovik_shell_tests.ReadmeCloud/DocsCommandsTest=90"
  "tovik_shell_tests.ReadmeDeveloper/DocsCommandsTest=60"
  "tovik_shell_tests.ReadmePack/DocsCommandsTest=75"
  "tovik_shell_tests.GameplayStories/DocsCommandsTest=120"
  "tovik_shell_tests.GameplayOutcomes/DocsCommandsTest=60"
  "tovik_shell_tests.FailedLevelScriptTest=40"
  "tovik_shell_tests.ShellDeveloper/DocsCommandsTest=47"
  "tovik_shell_tests.Pages/DocsCommandsTest=190")

function(tovik_add_test_suites target)
  set(listing ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_TARGET=${target} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
            -D "LONG_SUITES=${TOVIK_LONG_SUITES}" -D OUTPUT=${listing}
            -P ${CMAKE_SOURCE_DIR}/cmake/TestSuites.cmake
    VERBATIM)
  # Until the first build lists them, the binary has no tests.
  if(NOT EXISTS ${listing})
    file(WRITE ${listing} "")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${listing})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND TEST_EXECUTABLE)
  set(ENV{ALSOFT_DRIVERS} null)
  execute_process(COMMAND ${TEST_EXECUTABLE} --gtest_list_tests
                  OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${errors}")
  endif()
  # A suite line is the suite's name and a dot at the start of a line (typed
  # suites add "  # TypeParam = ..."); the cases below it are indented.
  string(REGEX MATCHALL "\n[A-Za-z0-9_/]+\\.(\n|  #)" suite_lines "\n${listed}")
  set(script "")
  set(count 0)
  foreach(line ${suite_lines})
    string(REGEX REPLACE "^\n([A-Za-z0-9_/]+)\\..*" "\\1" suite "${line}")
    set(name "${TEST_TARGET}.${suite}")
    string(APPEND script "add_test([=[${name}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${suite}.*]=])\n")
    set(props "ENVIRONMENT [=[ALSOFT_DRIVERS=null]=]")
    foreach(entry ${LONG_SUITES})
      if(entry MATCHES "^${name}=([0-9]+)$")
        string(APPEND props " COST ${CMAKE_MATCH_1}")
      endif()
    endforeach()
    string(APPEND script "set_tests_properties([=[${name}]=] PROPERTIES ${props})\n")
    math(EXPR count "${count} + 1")
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test suite")
  endif()
  file(WRITE ${OUTPUT} "${script}")
endif()
