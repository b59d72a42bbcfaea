# Compiler flags shared by every target of the project.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(KESTO_WERROR)
  # CI builds with it, so no warning lands unseen; a player's build of a newer compiler, which may
  # warn about more, still builds without it.
  add_compile_options(-Werror)
endif()

if(KESTO_SANITIZE)
  # Sanitizer builds optimise lightly and keep only functions and line tables in their debug
  # information: the test build compiles about three times faster, and sanitizer and crash
  # reports still name functions, files and lines.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KESTO_THREAD_SANITIZE)
  # ThreadSanitizer build for the tests that run work on other threads (level loading,
  # start-up loading). It cannot be combined with the address sanitizer.
  if(KESTO_SANITIZE)
    message(FATAL_ERROR "KESTO_THREAD_SANITIZE and KESTO_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=thread)
endif()

if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "FUZZ=ON needs clang: CC=clang CXX=clang++")
  endif()
  # Every library of the project is built with the fuzzer's coverage and the sanitizers, so
  # libFuzzer is steered by the code under test and AddressSanitizer sees bad reads inside it.
  # Undefined behaviour stops the run like a crash. The fuzz targets link libFuzzer itself
  # (kesto_fuzzer); everything else links the sanitizers only.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
