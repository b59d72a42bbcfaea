# Helpers that keep each module's CMakeLists.txt a few lines long.

# Adds every direct subfolder of DIR (and DIR itself when it has sources) that holds a
# CMakeLists.txt, in name order.
function(kesto_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# kesto_library(NAME [DEPENDS lib...] [PRIVATE_DEPENDS lib...] [EXCLUDE file...] [SEPARATE file...])
# A static library of the .cpp files of the calling folder but the EXCLUDEd ones (an interface
# library while the folder has only headers). Includes are rooted at the source tree:
# #include "engine/pak/PakInterface.h". With KESTO_UNITY_LIBS the files are compiled in batches
# (see BuildSpeed.cmake); the SEPARATE ones, which define at file scope a name another file of
# the folder defines too, are compiled on their own.
function(kesto_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS;EXCLUDE;SEPARATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  foreach(file IN LISTS ARG_SEPARATE KESTO_UNITY_SEPARATE)
    if(IS_ABSOLUTE ${file})
      set(path ${file})
    else()
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endif()
    if(path IN_LIST sources)
      set_source_files_properties(${path} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${KESTO_UNITY_LIBS}
      UNITY_BUILD_BATCH_SIZE ${KESTO_UNITY_BATCH})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KESTO_LIBRARIES ${name})
endfunction()

# kesto_test(NAME LIBS lib... [SOURCES file...] [SEPARATE file...] [LABEL label] [COST seconds])
# One GoogleTest binary of the .cpp files of the calling folder (or SOURCES), run headless. The
# files are compiled in batches (see BuildSpeed.cmake); the SEPARATE ones, which define at file
# scope a name another file of the folder defines too, are compiled on their own. LABEL goes to
# every test of the binary (ctest -L), and the target tests_<label> builds the binary (see
# kesto_label_target). COST, where each case of the binary is an entry of its own (a Release
# tree), is each case's CTest cost: a fresh tree, which has no record of earlier runs, starts
# the entries of the highest cost first.
function(kesto_test name)
  cmake_parse_arguments(ARG "" "LABEL;COST" "LIBS;SOURCES;SEPARATE" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  foreach(file IN LISTS ARG_SEPARATE)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    UNITY_BUILD ${KESTO_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE ${KESTO_UNITY_TEST_BATCH})
  # In a batch, a test file's fixtures in an unnamed namespace sit in an included file: GCC's
  # warning about types of internal linkage in a header does not apply.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>
    ${KESTO_TEST_CODE_OPTIONS})
  kesto_fast_link(${name})
  target_link_options(${name} PRIVATE ${KESTO_TEST_LINK_OPTIONS})
  target_compile_definitions(${name} PRIVATE
    KESTO_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  if(KESTO_CTEST_PER_SUITE)
    kesto_add_suite_tests(${name} LABEL "${ARG_LABEL}")
  else()
    set(label_property)
    if(ARG_LABEL)
      set(label_property LABELS ${ARG_LABEL})
    endif()
    if(ARG_COST)
      list(APPEND label_property COST ${ARG_COST})
    endif()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      DISCOVERY_MODE PRE_TEST
      # One value per property: a list here would be split into separate property names.
      PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy" ENVIRONMENT_MODIFICATION "SDL_AUDIODRIVER=set:dummy"
      ${label_property})
  endif()
  if(ARG_LABEL)
    kesto_label_target(${ARG_LABEL} ${name})
  endif()
endfunction()

# Suites shorter than this many seconds in tests/ctest-costs.txt share CTest entries with the
# short suites next to them (see TestSuitesList.cmake); 0 gives every suite an entry of its own.
# After the suites' times change much, run ctest in a tree configured with 0 and copy its record
# (Testing/Temporary/CTestCostData.txt, the lines of the suite entries) into the seed. The
# ThreadSanitizer tree keeps an entry per suite: tools/tsan-loading.sh picks its suites by the
# entries' names.
if(KESTO_THREAD_SANITIZE)
  set(short_suite_default 0)
else()
  set(short_suite_default 10)
endif()
set(KESTO_CTEST_SHORT_SUITE_SECONDS ${short_suite_default} CACHE STRING
    "Suites shorter than this (in the seed of suite times) share CTest entries; 0 for none")
set(KESTO_SUITES_COSTS ${PROJECT_SOURCE_DIR}/tests/ctest-costs.txt)

# kesto_add_suite_tests(TARGET [LABEL label]): CTest entries of whole GoogleTest suites of TARGET,
# a long suite on its own (named after the suite and running the binary with
# --gtest_filter=<suite>.*), short ones together. The suites are listed when ctest runs (the
# binary's listing is cached until the binary, the seed of suite times or the setting changes),
# the same way gtest_discover_tests lists cases.
function(kesto_add_suite_tests target)
  cmake_parse_arguments(ARG "" "LABEL" "" ${ARGN})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
  set(exe "$<TARGET_FILE:${target}>")
  string(CONCAT content
    "if(EXISTS [==[${exe}]==])\n"
    "  if(NOT EXISTS [==[${base}_tests.cmake]==] OR\n"
    "     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[${exe}]==] OR\n"
    "     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[${KESTO_SUITES_SCRIPT}]==] OR\n"
    "     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[${KESTO_SUITES_COSTS}]==] OR\n"
    "     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    set(KESTO_SUITES_EXE [==[${exe}]==])\n"
    "    set(KESTO_SUITES_WORKDIR [==[${CMAKE_BINARY_DIR}/tests]==])\n"
    "    set(KESTO_SUITES_FILE [==[${base}_tests.cmake]==])\n"
    "    set(KESTO_SUITES_LABEL [==[${ARG_LABEL}]==])\n"
    "    set(KESTO_SUITES_COSTS [==[${KESTO_SUITES_COSTS}]==])\n"
    "    set(KESTO_SUITES_ALONE [==[${KESTO_CTEST_SHORT_SUITE_SECONDS}]==])\n"
    "    include([==[${KESTO_SUITES_SCRIPT}]==])\n"
    "  endif()\n"
    "  include([==[${base}_tests.cmake]==])\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# kesto_label_target(LABEL TARGET): the target tests_<LABEL> builds TARGET (and the sample
# data's archives), so a build of only the tests of one label (ctest -L LABEL) needs nothing else:
# CI builds tests_balance in Release and runs ctest -L balance there. A test added with add_test
# and LABELS names its binary here; kesto_test(... LABEL ...) does it itself.
function(kesto_label_target label target)
  if(NOT TARGET tests_${label})
    add_custom_target(tests_${label})
  endif()
  add_dependencies(tests_${label} ${target} data_archives)
endfunction()

# kesto_benchmark(NAME LIBS lib... SOURCES file...): one Google Benchmark binary. It links the
# shared runner of bench/common, whose main() (used unless the binary defines its own) prints
# the ratio table in console format and leaves JSON and CSV output untouched.
function(kesto_benchmark name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kesto_bench_common benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  kesto_fast_link(${name})
  # The target benchmarks builds every benchmark binary (and nothing else of a tree that has
  # the tests too).
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  add_dependencies(benchmarks ${name})
endfunction()

# kesto_fuzzer(NAME SOURCE file LIBS lib...): a libFuzzer target (clang, -DFUZZ=ON).
function(kesto_fuzzer name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCE" ${ARGN})
  add_executable(${name} ${ARG_SOURCE})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# kesto_level_loading_test(NAME LIBS lib...)
# In the ThreadSanitizer tree (tools/tsan-loading.sh), the test files of the calling folder
# that hold suites of the board (KtBoard_Game*), which load levels on the loading thread, also
# make a binary of their own, so that tree compiles those files only. A file is picked by the
# suites it defines, so a new suite of that name is never left out. Like the folder's own test
# binary, it can run the real program (ZAVETTE_PROGRAM). Nothing outside that tree.
function(kesto_level_loading_test name)
  if(NOT KESTO_THREAD_SANITIZE)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(loading_sources)
  foreach(file IN LISTS test_sources)
    file(STRINGS ${file} board_suites REGEX "^TEST(_F|_P)?\\(KtBoard_Game")
    if(board_suites)
      list(APPEND loading_sources ${file})
    endif()
  endforeach()
  kesto_test(${name} LIBS ${ARG_LIBS} SOURCES ${loading_sources})
  target_compile_definitions(${name} PRIVATE ZAVETTE_PROGRAM="$<TARGET_FILE:zavette-cafe>")
endfunction()

# kesto_fuzz_corpus_test(NAME SOURCE file CORPUS dir LIBS lib...)
# Runs a fuzz target's entry point over every file of its seed corpus as an ordinary test
# (any compiler): the fuzz source is linked with a small driver instead of libFuzzer. The
# driver is compiled once for all of them.
function(kesto_fuzz_corpus_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCE;CORPUS" ${ARGN})
  if(NOT TARGET kesto_fuzz_corpus_driver)
    add_library(kesto_fuzz_corpus_driver OBJECT ${PROJECT_SOURCE_DIR}/fuzz/CorpusDriver.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCE})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kesto_fuzz_corpus_driver)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  kesto_fast_link(${name})
  target_link_options(${name} PRIVATE ${KESTO_TEST_LINK_OPTIONS})
  add_test(NAME ${name} COMMAND ${name} ${ARG_CORPUS})
endfunction()

# Adds every folder below DIR that holds a CMakeLists.txt (tests, benchmarks, fuzzers:
# their folders mirror the source tree and never add their own children).
function(kesto_add_tree dir)
  file(GLOB_RECURSE lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(child ${list_file} DIRECTORY)
    add_subdirectory(${dir}/${child})
  endforeach()
endfunction()
