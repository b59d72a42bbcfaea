# Included by ctest through the file kesto_add_suite_tests writes (see Modules.cmake): lists the
# GoogleTest cases of KESTO_SUITES_EXE and writes into KESTO_SUITES_FILE the binary's CTest
# entries, each running one or more whole suites in one process of the binary. An entry is named
# <binary>/<suite> (test_pak/PakInterface): two binaries may hold suites of the same name.
#
# Short suites share an entry: there a process start (the sanitizer runtime, the binary's static
# set-up, the leak check at exit) costs more than the suite's own cases. KESTO_SUITES_COSTS names
# the seed of suite times (tests/ctest-costs.txt, "<binary>/<suite> <runs> <seconds>" lines, the
# format of ctest's own record); a suite under KESTO_SUITES_ALONE seconds there (or not there
# at all) joins the short suites next to it in the binary's order until their times add up to
# KESTO_SUITES_ALONE, and such an entry is named after all of its suites
# (test_floor/KtTray:KtTrash:KtWorker), so ctest -R still finds a suite by its name. A suite
# whose name ends in DeathTest keeps an entry of its own (its cases fork the process). Each entry
# carries the COST of its suites, so a fresh tree starts the longest first. KESTO_SUITES_ALONE 0
# gives every suite its own entry.

execute_process(COMMAND "${KESTO_SUITES_EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${KESTO_SUITES_WORKDIR}" TIMEOUT 120
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${KESTO_SUITES_EXE} failed (${result}):\n${listing}")
endif()

get_filename_component(binary "${KESTO_SUITES_EXE}" NAME)

# The seed's time of each suite of this binary, in whole seconds (cost_<suite>).
if(KESTO_SUITES_COSTS AND EXISTS "${KESTO_SUITES_COSTS}")
  file(STRINGS "${KESTO_SUITES_COSTS}" cost_lines)
  foreach(line IN LISTS cost_lines)
    if(line MATCHES "^([^/ ]+)/([^ ]+) [0-9]+ ([0-9]+)")
      if(CMAKE_MATCH_1 STREQUAL binary)
        set("cost_${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}")
      endif()
    endif()
  endforeach()
endif()
if(NOT DEFINED KESTO_SUITES_ALONE OR KESTO_SUITES_ALONE STREQUAL "")
  set(KESTO_SUITES_ALONE 0)
endif()

# Suite lines start in the first column and end in '.' (a typed suite adds a comment); case
# lines are indented.
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(script "")
# Writes the entry of the suites in `entry_suites`, whose seed times add up to `entry_cost`.
macro(kesto_write_entry)
  list(JOIN entry_suites ":" joined)
  set(name "${binary}/${joined}")
  list(TRANSFORM entry_suites APPEND ".*" OUTPUT_VARIABLE patterns)
  list(JOIN patterns ":" filter)
  string(APPEND script
    "add_test([==[${name}]==] [==[${KESTO_SUITES_EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${KESTO_SUITES_WORKDIR}]==]"
    " ENVIRONMENT [==[SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy]==] COST ${entry_cost}")
  if(KESTO_SUITES_LABEL)
    string(APPEND script " LABELS [==[${KESTO_SUITES_LABEL}]==]")
  endif()
  string(APPEND script ")\n")
endmacro()

set(group)
set(group_cost 0)
foreach(suite IN LISTS suites)
  # Every suite counts at least a second: a group of suites the seed does not know yet ends too.
  set(cost 1)
  if(DEFINED "cost_${suite}" AND "${cost_${suite}}" GREATER 1)
    set(cost "${cost_${suite}}")
  endif()
  if(cost LESS KESTO_SUITES_ALONE AND NOT suite MATCHES "DeathTest$")
    list(APPEND group "${suite}")
    math(EXPR group_cost "${group_cost} + ${cost}")
    if(NOT group_cost LESS KESTO_SUITES_ALONE)
      set(entry_suites ${group})
      set(entry_cost ${group_cost})
      kesto_write_entry()
      set(group)
      set(group_cost 0)
    endif()
  else()
    set(entry_suites "${suite}")
    set(entry_cost ${cost})
    kesto_write_entry()
  endif()
endforeach()
if(group)
  set(entry_suites ${group})
  set(entry_cost ${group_cost})
  kesto_write_entry()
endif()
file(WRITE "${KESTO_SUITES_FILE}" "${script}")
