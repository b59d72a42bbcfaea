# Compiler flags shared by every target of the project.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(KESTO_SANITIZE)
  # Sanitizer builds optimise lightly and keep only functions and line tables in their debug
  # information: the test build compiles about three times faster, and sanitizer and crash
  # reports still name functions, files and lines.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=address,undefined)
endif()
