# Sources of a folder, found again whenever files are added or removed.
function(lumaro_glob_sources out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Test programs are compiled without optimisation (with line tables only in the optimised build): they
# need no more, and they are half of what each build compiles. The libraries under test keep the build's
# flags, the sanitizer builds' -O1 included.
function(lumaro_test_compile_options name)
  target_compile_options(${name} PRIVATE -O0 $<$<CONFIG:RelWithDebInfo,Release>:-g1>)
endfunction()

# One GoogleTest executable per test folder; each test runs as its own process under CTest, so
# process-wide objects (main run loop, user defaults) start fresh for every test.
function(lumaro_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/TestMain.cpp)
  target_link_libraries(${name} PRIVATE lumaro_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
  lumaro_test_compile_options(${name})
  # Exported symbols name the test functions in call stacks.
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${LUMARO_FRAMEWORKS_DIR}" ENABLE_EXPORTS ON)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120)
endfunction()

# Copies a source folder's resources into `destination` at every build, as the custom target `name`,
# which `owner` depends on. A folder that a clean clone lacks (git keeps no empty folders) copies nothing.
function(lumaro_copy_resources name owner source destination comment)
  lumaro_glob_sources(resources ${source}/*)
  if(EXISTS ${source})
    set(from ${source})
  else()
    set(from ${CMAKE_CURRENT_BINARY_DIR}/empty-resources)
    file(MAKE_DIRECTORY ${from})
  endif()
  add_custom_target(${name}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${from} ${destination}
    DEPENDS ${resources}
    COMMENT "${comment}")
  add_dependencies(${owner} ${name})
endfunction()

# The exact name (SONAME) under which the system loader knows the shared library `name` (as in `-lname`),
# found in `ARGN` or the usual places: for a library the build loads on first use instead of linking.
function(lumaro_soname out name)
  find_library(LUMARO_SONAME_${name} NAMES ${name} HINTS ${ARGN} REQUIRED)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${LUMARO_SONAME_${name}} OUTPUT_VARIABLE dump
                  RESULT_VARIABLE failed)
  if(failed OR NOT dump MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "No SONAME in ${LUMARO_SONAME_${name}}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# A shared library of ours binds the calls of its own functions to themselves when it is linked: at start
# the loader then looks up only what the library takes from others, and its calls need no lazy binding.
# Its data (vtables, type information, the static objects of inline functions) stays one copy for the
# whole process, as a plain -Bsymbolic would not keep it. No program replaces one of our functions.
function(lumaro_bind_own_functions target)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
endfunction()
