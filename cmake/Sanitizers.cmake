# AddressSanitizer + UndefinedBehaviorSanitizer for the whole build, halting
# on the first error. The fuzz configuration compiles everything the same
# way, with libFuzzer's coverage instrumentation added, so a fault is caught
# in whichever library it happens and every program of the build still links.
if(QNWORLD_BUILD_FUZZERS AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QNWORLD_BUILD_FUZZERS=ON needs clang: configure with CXX=clang++-14")
endif()
if(QNWORLD_SANITIZE OR QNWORLD_BUILD_FUZZERS)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(QNWORLD_BUILD_FUZZERS)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Our shared libraries are linked with --no-undefined, so that a missing
# symbol fails the build rather than the host that loads them. A library
# built with clang's sanitizers takes their runtime from the executable that
# loads it, so there the check is left out.
function(qnworld_link_no_undefined target)
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (QNWORLD_SANITIZE OR QNWORLD_BUILD_FUZZERS)))
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()
