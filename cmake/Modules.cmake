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

# kesto_library(NAME [DEPENDS lib...] [PRIVATE_DEPENDS lib...] [EXCLUDE file...])
# A static library of the .cpp files of the calling folder but the EXCLUDEd ones (an interface
# library while the folder has only headers). Includes are rooted at the source tree:
# #include "engine/pak/PakInterface.h".
function(kesto_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KESTO_LIBRARIES ${name})
endfunction()

# kesto_test(NAME LIBS lib... [SOURCES file...] [LABEL label])
# One GoogleTest binary of the .cpp files of the calling folder (or SOURCES), run headless; with
# LABEL every test of it carries that CTest label.
function(kesto_test name)
  cmake_parse_arguments(ARG "" "LABEL" "LIBS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    KESTO_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  set(labels)
  if(ARG_LABEL)
    set(labels LABELS ${ARG_LABEL})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    DISCOVERY_MODE PRE_TEST
    # One value per property: a list here would be split into separate property names.
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy" ENVIRONMENT_MODIFICATION "SDL_AUDIODRIVER=set:dummy" ${labels})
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

# kesto_fuzz_corpus_test(NAME SOURCE file CORPUS dir LIBS lib...)
# Runs a fuzz target's entry point over every file of its seed corpus as an ordinary test
# (any compiler): the fuzz source is linked with a small driver instead of libFuzzer.
function(kesto_fuzz_corpus_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCE;CORPUS" ${ARGN})
  add_executable(${name} ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/CorpusDriver.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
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
