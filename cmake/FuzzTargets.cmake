# The fuzz targets (fuzz/*.cpp, one target a file) as two kinds of program:
# libFuzzer executables (fuzz/, QNWORLD_BUILD_FUZZERS) and replay tests that
# run a target's committed inputs through a plain main (tests/fuzz/).

# The target sources this configuration can build, in `out`: the targets
# of the tool's commands need the tool.
function(qnworld_fuzz_sources out)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*.cpp)
  set(usable)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    if(name MATCHES "^fuzz_tool_" AND NOT TARGET qnworld_app)
      continue()
    endif()
    list(APPEND usable ${source})
  endforeach()
  set(${out} ${usable} PARENT_SCOPE)
endfunction()

# Links `target`, built from the fuzz target `name`, with what it reaches.
function(qnworld_link_fuzz_target target name)
  target_link_libraries(${target} PRIVATE qnworld_core qnhost PkgConfig::TINYXML)
  if(name MATCHES "^fuzz_tool_")
    target_link_libraries(${target} PRIVATE qnworld_app)
  endif()
  # Fuzz targets may reach the stand-in host's internal format headers.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/standin/src
                                               ${PROJECT_SOURCE_DIR}/fuzz)
  qnworld_set_warnings(${target})
endfunction()
