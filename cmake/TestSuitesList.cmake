# Included by ctest through the file kesto_add_suite_tests writes (see Modules.cmake): lists the
# GoogleTest cases of KESTO_SUITES_EXE and writes into KESTO_SUITES_FILE one CTest entry per
# suite, which runs the suite's cases in one process of the binary. An entry is named
# <binary>/<suite> (test_pak/PakInterface): two binaries may hold suites of the same name.

execute_process(COMMAND "${KESTO_SUITES_EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${KESTO_SUITES_WORKDIR}" TIMEOUT 120
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${KESTO_SUITES_EXE} failed (${result}):\n${listing}")
endif()

# Suite lines start in the first column and end in '.' (a typed suite adds a comment); case
# lines are indented.
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
get_filename_component(binary "${KESTO_SUITES_EXE}" NAME)
set(script "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${binary}/${suite}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${KESTO_SUITES_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${KESTO_SUITES_WORKDIR}]==]"
      " ENVIRONMENT [==[SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy]==]")
    if(KESTO_SUITES_LABEL)
      string(APPEND script " LABELS [==[${KESTO_SUITES_LABEL}]==]")
    endif()
    string(APPEND script ")\n")
  endif()
endforeach()
file(WRITE "${KESTO_SUITES_FILE}" "${script}")
