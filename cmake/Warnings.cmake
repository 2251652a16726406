# Warnings for every target of ours; QNWORLD_WERROR makes them errors (CI).
# The GCC-only checks are left out under clang, which does not know them.
function(qnworld_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Woverloaded-virtual -Wformat=2 -Wcast-align -Wold-style-cast)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wlogical-op -Wduplicated-cond)
  endif()
  if(QNWORLD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
