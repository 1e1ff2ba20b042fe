# Writes the names of the gtest suites of `program`, one a line, to `output`.
# Run after each build of a test program (see GTestSuites.cmake).
execute_process(COMMAND "${program}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  file(REMOVE "${output}")
  message(FATAL_ERROR "${program} --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # A suite's line starts unindented and its name ends with '.'; a typed suite's
  # line goes on with "  # TypeParam = ...".
  string(REGEX REPLACE " .*" "" name "${line}")
  if(NOT name MATCHES "^DISABLED_" AND name MATCHES "^(.+)\\.$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(JOIN suites "\n" text)
file(WRITE "${output}" "${text}\n")
