# The build's unit switch, as a developer uses it: a build folder configured
# with -DCMAKE_UNITY_BUILD=OFF compiles every source alone, and one configured
# without the switch (as the test command's is) compiles them in units.
#   cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder> -P UnitySwitch.cmake
# Only configures, so it costs seconds; WORK_DIR is removed at the end.

function(configure_and_read out)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G Ninja ${ARGN}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE ${WORK_DIR})
    message(FATAL_ERROR "configure ${ARGN} failed:\n${errors}")
  endif()
  file(READ ${WORK_DIR}/build.ninja ninja)
  set(${out} "${ninja}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})

configure_and_read(ninja -DCMAKE_UNITY_BUILD=OFF)
string(REGEX MATCHALL "/Unity/unity_[0-9]+_cxx\\.cxx" units "${ninja}")
list(LENGTH units count)
if(NOT count EQUAL 0)
  file(REMOVE_RECURSE ${WORK_DIR})
  message(FATAL_ERROR "with -DCMAKE_UNITY_BUILD=OFF the build still compiles ${count} units")
endif()
# Every library, tool and test source is then an object of its own.
foreach(source quendal_foundation.dir/Quendal/src/Utilities/StringHelper.cpp
               tovik_menus.dir/src/Screens/Screen_MenuOverlay.cpp levelsim.dir/levelsim/main.cpp
               quendal_foundation_tests.dir/Utilities/ValueTweakerTest.cpp)
  string(FIND "${ninja}" "${source}.o:" at)
  if(at EQUAL -1)
    file(REMOVE_RECURSE ${WORK_DIR})
    message(FATAL_ERROR "with -DCMAKE_UNITY_BUILD=OFF ${source} is not compiled alone")
  endif()
endforeach()

# Dropping the switch again gives the default: units.
configure_and_read(ninja -UCMAKE_UNITY_BUILD)
string(REGEX MATCHALL "/Unity/unity_[0-9]+_cxx\\.cxx" units "${ninja}")
list(LENGTH units count)
file(REMOVE_RECURSE ${WORK_DIR})
if(count EQUAL 0)
  message(FATAL_ERROR "without the switch the build compiles no units")
endif()
message(STATUS "the unit switch is honoured")
