# One CTest test per gtest suite (test class), run as one process with
# --gtest_filter=Suite.*: a process per test spent most of its time starting.
# The suites are listed after each build of the program, as gtest_discover_tests
# does with its tests; ctest --output-on-failure shows gtest's own report, which
# names each failed test.
#
#   tresoria_add_test_suites(target PREFIX name. [ENVIRONMENT var=value...]
#                            [SLOW suite...])
#
# SLOW names the suites that run longest: a fresh build has no timings yet, and
# ctest -j starts these first so that they do not end the run alone.

set(_tresoria_list_suites ${CMAKE_CURRENT_LIST_DIR}/ListSuites.cmake)

function(tresoria_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX" "ENVIRONMENT;SLOW")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "program=$<TARGET_FILE:${target}>" -D "output=${list_file}"
            -P ${_tresoria_list_suites}
    BYPRODUCTS ${list_file}
    VERBATIM)

  # A suite's tests now share one time limit; sanitizers make them several times slower.
  if(TRESORIA_SANITIZE OR TRESORIA_FUZZ)
    set(timeout 900)
  else()
    set(timeout 300)
  endif()
  list(JOIN arg_ENVIRONMENT ";" environment)
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(NOT EXISTS [==[${list_file}]==])
  add_test([==[${arg_PREFIX}NOT_BUILT]==] [==[${arg_PREFIX}NOT_BUILT]==])
  return()
endif()
file(STRINGS [==[${list_file}]==] suites)
foreach(suite IN LISTS suites)
  add_test(\"${arg_PREFIX}\${suite}\" \"$<TARGET_FILE:${target}>\"
    \"--gtest_filter=\${suite}.*\")
  set_tests_properties(\"${arg_PREFIX}\${suite}\" PROPERTIES TIMEOUT ${timeout}
    ENVIRONMENT [==[${environment}]==])
endforeach()
foreach(suite IN ITEMS ${arg_SLOW})
  list(FIND suites \"\${suite}\" found)
  if(found GREATER -1)
    set_tests_properties(\"${arg_PREFIX}\${suite}\" PROPERTIES COST 1000)
  endif()
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
