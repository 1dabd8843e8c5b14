# CTest runs a test binary's GoogleTest suites in shards of a few suites, one
# process each; a long suite is a shard of its own. A process per test case
# spent most of the run starting sanitizer processes that load Mesa (about
# 1.9 s each over 1,800 cases), and even a process per suite spent a quarter of
# a two-core run starting the larger binaries (up to 2 s each, 500 of them).
# A shard is named "<binary>.<Suite>:<Suite>:..." after its suites, so
# `ctest -R <Suite>` still finds any suite, and --output-on-failure names the
# failing case.
#
# The suites are listed after each link, as gtest_discover_tests does, by
# running this file as a script (the branch at the bottom).

# Suites that run whole levels or the whole game; each is a shard of its own
# and they start first, longest first, so that a parallel run does not end
# with one of them alone. Seconds, as measured in a whole parallel run.
set(TOVIK_LONG_SUITES
  "tovik_shell_tests.Pages/DocsCommandsTest=239"
  "tovik_shell_tests.StoryPackScriptBudgetTest=200"
  "tovik_shell_tests.DeveloperToolScriptsTest=174"
  "tovik_shell_tests.EveryLanguageWalkTest=167"
  "tovik_shell_tests.StoryPackScriptTest=107"
  "tovik_shell_tests.PackScriptOutcomeTest=100"
  "tovik_shell_tests.PackScriptKilledTest=45"
  "tovik_shell_tests.KillsA/PackScriptGameKilledTest=45"
  "tovik_shell_tests.KillsB/PackScriptGameKilledTest=45"
  "tovik_shell_tests.KillsC/PackScriptGameKilledTest=45"
  "tovik_shell_tests.KillsD/PackScriptGameKilledTest=45"
  "tovik_shell_tests.ContentArchiveScriptTest=60"
  "tovik_shell_tests.ContentScriptYieldTest=70"
  "tovik_shell_tests.EveryMenuWalkTabletTest=107"
  "tovik_shell_tests.CloudFolderScriptTest=97"
  "tovik_shell_tests.PackScriptsTest=95"
  "tovik_menus_tests.MenuOverlayTest=90"
  "tovik_shell_tests.GameplayStories/DocsCommandsTest=80"
  "tovik_shell_tests.EveryMenuWalkTest=78"
  "tovik_shell_tests.MainContentScriptTest=70"
  "tovik_shell_tests.AppScriptTest=59"
  "tovik_flow_tests.PlayedLevelTest=57"
  "tovik_world_tests.WorldGLTest=50"
  "tovik_shell_tests.GameplayOutcomes/DocsCommandsTest=49"
  "tovik_world_tests.CatalogueLevelsTest=47"
  "tovik_shell_tests.Challenge/GameEndPlayScriptTest=45"
  "tovik_shell_tests.AppProgramTest=41"
  "tovik_shell_tests.Level/GameEndPlayScriptTest=40"
  "tovik_flow_tests.PlayRulesTest=41"
  "tovik_menus_tests.EditorSessionDeletesTest=40"
  "tovik_menus_tests.LevelPlayCountsTest=35"
  "tovik_world_tests.BenchmarkScenes/FluidsPairCapTest=35"
  "tovik_menus_tests.EditorSessionGoalNoticeTest=33"
  "tovik_shell_tests.RepeatedRunTest=32"
  "tovik_shell_tests.Agents/ChallengeListScriptTest=32"
  "tovik_menus_tests.PlayFlowTest=30"
  "tovik_shell_tests.ReadmeCloud/DocsCommandsTest=29"
  "tovik_shell_tests.FirstLevelScriptTest=29"
  "tovik_shell_tests.ReadmeDeveloper/DocsCommandsTest=27"
  "tovik_menus_tests.EditorSessionGroupsTest=27"
  "tovik_menus_tests.EditorSessionGoalsTest=27"
  "tovik_shell_tests.ShellDeveloper/DocsCommandsTest=25"
  "tovik_menus_tests.MainMenuTest=25"
  "tovik_menus_tests.WalkthroughTest=24"
  "tovik_menus_tests.EditorSessionLongNamesTest=22"
  "tovik_shell_tests.Villain/ChallengeListScriptTest=22"
  "tovik_flow_tests.PopupTest=22"
  "tovik_shell_tests.EditorSaveProgramTest=20"
  "tovik_shell_tests.ReadmeFirstLevel/DocsCommandsTest=19"
  "tovik_shell_tests.StoryPackScriptReadingTest=18"
  "tovik_shell_tests.ReadmePack/DocsCommandsTest=17"
  "tovik_menus_tests.Seeds51/EditorRandomRunsTest=15"
  "tovik_menus_tests.Seeds26/EditorRandomRunsTest=15"
  "tovik_menus_tests.EditorSaveTest=15"
  "tovik_menus_tests.Seeds76/EditorRandomRunsTest=14"
  "tovik_flow_tests.PlayScreenTest=14"
  "tovik_menus_tests.LevelsCToN/EditorCatalogueRoundTripTest=13"
  "tovik_shell_tests.ShellShare/DocsCommandsTest=13"
  "tovik_menus_tests.Seeds1/EditorRandomRunsTest=13"
  "tovik_menus_tests.LevelsFromZ/EditorCatalogueRoundTripTest=12"
  "tovik_menus_tests.LevelsToB/EditorCatalogueRoundTripTest=12"
  "tovik_menus_tests.LevelsOToY/EditorCatalogueRoundTripTest=12"
  "tovik_shell_tests.ReadmeLanguages/DocsCommandsTest=12"
  "tovik_shell_tests.WorldSelectAfterCloseScriptTest=12"
  "tovik_shell_tests.WithoutConnector/EditorCatalogueProgramTest=10"
  "tovik_shell_tests.WithoutOpenSpout/EditorCatalogueProgramTest=10"
  "tovik_shell_tests.WithoutStar/EditorCatalogueProgramTest=10"
  "tovik_shell_tests.AsShipped/EditorCatalogueProgramTest=10"
  "tovik_shell_tests.WithoutGoal/EditorCatalogueProgramTest=10"
  "tovik_shell_tests.WithoutGenerator/EditorCatalogueProgramTest=10"
  "tovik_shell_tests.SharePackScriptTest=10"
  "tovik_shell_tests.FailedLevelScriptTest=8"
  "tovik_shell_tests.PauseMenuLeaveScriptTest=7"
  "tovik_shell_tests.WithoutDrain/EditorCatalogueProgramTest=5"
  "tovik_shell_tests.WithoutConverter/EditorCatalogueProgramTest=5")

function(tovik_add_test_suites target)
  set(listing ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_TARGET=${target} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
            -D "LONG_SUITES=${TOVIK_LONG_SUITES}" -D SHARD_SUITES=8 -D OUTPUT=${listing}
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
  # One test for the suites given, in the test environment (TOVIK_TEST_ENVIRONMENT,
  # set by a file CTest includes first); extra properties follow it.
  function(tovik_shard_test suites extra)
    list(JOIN suites ":" joined)
    list(TRANSFORM suites APPEND ".*")
    list(JOIN suites ":" filter)
    set(name "${TEST_TARGET}.${joined}")
    string(APPEND script "add_test([=[${name}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${filter}]=])\n"
           "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT \"\${TOVIK_TEST_ENVIRONMENT}\"${extra})\n")
    set(script "${script}" PARENT_SCOPE)
  endfunction()
  set(script "")
  set(count 0)
  set(shard "")
  foreach(line ${suite_lines})
    string(REGEX REPLACE "^\n([A-Za-z0-9_/]+)\\..*" "\\1" suite "${line}")
    set(cost "")
    foreach(entry ${LONG_SUITES})
      if(entry MATCHES "^${TEST_TARGET}\\.${suite}=([0-9]+)$")
        set(cost ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(cost)
      tovik_shard_test("${suite}" " COST ${cost}")
    else()
      list(APPEND shard "${suite}")
      list(LENGTH shard length)
      if(length EQUAL SHARD_SUITES)
        tovik_shard_test("${shard}" "")
        set(shard "")
      endif()
    endif()
    math(EXPR count "${count} + 1")
  endforeach()
  if(shard)
    tovik_shard_test("${shard}" "")
  endif()
  if(count EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test suite")
  endif()
  file(WRITE ${OUTPUT} "${script}")
endif()
