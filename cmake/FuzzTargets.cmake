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

# Links `target`, built from the fuzz target `name`, with the library it
# fuzzes: the tool's for the commands, the sensor file's for its paths, the
# stand-in host's for the scan file, the plug-in's for the rest.
function(qnworld_link_fuzz_target target name)
  if(name MATCHES "^fuzz_tool_")
    target_link_libraries(${target} PRIVATE qnworld_app)
  elseif(name STREQUAL "fuzz_sensor_paths" OR name STREQUAL "fuzz_xml_prescan")
    target_link_libraries(${target} PRIVATE qnworld_sensorfile)
  elseif(NOT name STREQUAL "fuzz_scan_file")
    target_link_libraries(${target} PRIVATE qnworld_plugin qnworld_sensorfile)
  endif()
  target_link_libraries(${target} PRIVATE qnhost PkgConfig::TINYXML)
  # Fuzz targets sit above every layer and include from the project root; they
  # may reach the stand-in host's internal format headers.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/standin/src
                                               ${PROJECT_SOURCE_DIR}/fuzz)
  qnworld_set_warnings(${target})
endfunction()
