# Settings that keep the test build short on a small machine (CI runs on two cores).

# The test executables link with mold when it is installed: the sanitized test binaries are large
# and the system linker spends seconds on each. The program and the crash reporter's probe keep
# the system linker, whose map file (-Wl,-Map) is the format the crash reporter reads.
find_program(KESTO_MOLD mold)
if(KESTO_MOLD AND NOT DEFINED KESTO_FAST_LINKER)
  set(KESTO_FAST_LINKER mold)
endif()
set(KESTO_FAST_LINKER "${KESTO_FAST_LINKER}" CACHE STRING
    "Linker for test and benchmark executables (mold, lld; empty for the system linker)")

# Test sources are compiled in batches (a unity build): a test file costs more in GoogleTest's
# and the project's headers than in its own code, and a batch pays for them once. The files of a
# test folder must therefore not define the same names at file scope (in an unnamed namespace
# too); KESTO_UNITY_TESTS=OFF compiles them one by one.
option(KESTO_UNITY_TESTS "Compile the test sources of a folder in batches" ON)
# The libraries can be compiled in batches too; the CI builds that only serve a few tests (the
# ThreadSanitizer stage, the Release stage of the balance runs and the benchmarks) do so.
option(KESTO_UNITY_LIBS "Compile the sources of a library folder in batches" OFF)
# Library sources that define at file scope a name another file of their folder defines too
# would be compiled on their own in a unity build (paths from the source root). None do: a file
# keeps its file-local names distinct from its folder's, so every file joins a batch.
set(KESTO_UNITY_SEPARATE)
list(TRANSFORM KESTO_UNITY_SEPARATE PREPEND ${PROJECT_SOURCE_DIR}/)
set(KESTO_UNITY_BATCH 8 CACHE STRING "Sources per batch of the unity build of a library folder")
# Test folders have batches of their own size. A batch compiles every header and every inline
# function its files use once, so a few large batches cost far less CPU than many small ones
# (a whole test folder in one batch takes about a third less than batches of eight); small
# batches keep a rebuild after editing one file short, larger ones suit a fresh build on few
# cores (CI asks for them). 0 puts each folder's files in one batch.
set(KESTO_UNITY_TEST_BATCH 8 CACHE STRING "Sources per batch of the unity build of a test folder")

# kesto_fast_link(TARGET): links TARGET with the fast linker when there is one.
function(kesto_fast_link target)
  if(KESTO_FAST_LINKER)
    target_link_options(${target} PRIVATE -fuse-ld=${KESTO_FAST_LINKER})
  endif()
endfunction()

# In the sanitizer builds the tests' own sources are compiled without optimisation: it halves
# their compile time again, while the code under test keeps the optimisation of its libraries
# and every sanitizer check stays on.
set(KESTO_TEST_CODE_OPTIONS)
if(KESTO_SANITIZE OR KESTO_THREAD_SANITIZE)
  set(KESTO_TEST_CODE_OPTIONS -O0)
endif()

# In the sanitizer builds CTest runs a GoogleTest binary once per suite (all the suite's cases in
# one process, entries named <binary>/<suite>) rather than once per case: there a process start
# (the sanitizer runtime, the binary's static set-up, the leak check at exit) costs 0.2 to 0.6
# CPU-s, more than most cases, and the 1760 cases make 390 suites. ctest -R still picks suites by
# name; one case runs from its binary with --gtest_filter, or in a tree configured with this OFF.
# Release trees keep one entry per case: starts are cheap there and long cases (the balance runs)
# spread over the cores.
if(KESTO_SANITIZE OR KESTO_THREAD_SANITIZE)
  set(per_suite_default ON)
else()
  set(per_suite_default OFF)
endif()
option(KESTO_CTEST_PER_SUITE "One CTest entry per GoogleTest suite instead of one per case"
       ${per_suite_default})
set(KESTO_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)

# A test binary starts hundreds of times per run, so its start counts: a position-independent
# test binary spends most of its start in the dynamic loader applying its relocations (1.2
# million in test_game_board). Test binaries are
# linked as ordinary executables, which need none; on test_widgets this takes a sixth off the
# start (5.0 and 6.1 against 4.6 and 4.4 CPU-s for eight starts with nothing to run).
set(KESTO_TEST_LINK_OPTIONS -no-pie)
