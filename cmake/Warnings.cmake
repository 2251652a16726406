# Warnings for every target of ours; QNWORLD_WERROR makes them errors (CI).
# The GCC-only checks are left out under clang, which does not know them;
# clang tools that read a compile database made by GCC are told to ignore
# unknown warning flags instead (.clang-tidy).
# Product code (every folder but tests, benchmarks, fuzz and examples) is
# also kept free of implicit conversions that may change a value or its sign;
# QNWORLD_CONVERSION_WARNINGS extends that check to the rest.
option(QNWORLD_CONVERSION_WARNINGS "Warn on value-changing conversions in tests and benchmarks too" OFF)

function(qnworld_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Woverloaded-virtual -Wformat=2 -Wcast-align -Wold-style-cast)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wlogical-op -Wduplicated-cond)
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(QNWORLD_CONVERSION_WARNINGS OR NOT folder MATCHES "^(tests|benchmarks|fuzz|examples)(/|$)")
    target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
  endif()
  if(QNWORLD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
