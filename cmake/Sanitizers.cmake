# AddressSanitizer + UndefinedBehaviorSanitizer (QNWORLD_SANITIZE) or
# ThreadSanitizer (QNWORLD_TSAN) for the whole build, halting on the first
# error; the two cannot share one process, so a build takes one of them. The
# fuzz configuration compiles everything the same way as the first, with
# libFuzzer's coverage instrumentation added, so a fault is caught in
# whichever library it happens and every program of the build still links.
if(QNWORLD_BUILD_FUZZERS AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QNWORLD_BUILD_FUZZERS=ON needs clang: configure with CXX=clang++-14")
endif()
option(QNWORLD_TSAN "Build with ThreadSanitizer" OFF)
if(QNWORLD_TSAN AND (QNWORLD_SANITIZE OR QNWORLD_BUILD_FUZZERS))
  message(FATAL_ERROR "QNWORLD_TSAN=ON cannot be combined with QNWORLD_SANITIZE or QNWORLD_BUILD_FUZZERS")
endif()
if(QNWORLD_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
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
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (QNWORLD_SANITIZE OR QNWORLD_TSAN OR QNWORLD_BUILD_FUZZERS)))
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()
