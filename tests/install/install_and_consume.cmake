function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed: ${command}\n${out}\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${PREFIX} ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})

# Every installed header compiles on its own from the prefix: it includes
# nothing that stayed in the source tree, and all it uses.
file(GLOB_RECURSE headers RELATIVE ${PREFIX}/include ${PREFIX}/include/*.h)
set(header_units "")
foreach(header IN LISTS headers)
  string(MAKE_C_IDENTIFIER ${header} unit)
  file(WRITE ${WORK}/headers/${unit}.cpp "#include \"${header}\"\n")
  list(APPEND header_units ${WORK}/headers/${unit}.cpp)
endforeach()
run(${CXX} -std=c++17 -fsyntax-only -I${PREFIX}/include ${header_units})

# The tool is a host like any other: what it includes of the plug-in and the
# stand-in host is installed. Its own headers (its shell and commands, the
# georeferencing run engine, the cloud formats, with its trajectory import
# and CRS lookup), the sensor file writer, the simulator's (for simulate and demo) and the shared
# helpers' are not the plug-in's.
set(tool_sources "")
foreach(folder cli georef cloud)
  file(GLOB folder_sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  list(APPEND tool_sources ${folder_sources})
endforeach()
set(not_installed "")
foreach(source IN LISTS tool_sources)
  file(STRINGS ${source} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*$" "\\1" header "${line}")
    if(header MATCHES "^(cli|georef|cloud|simulator|common|trajectory|crs|sensorfile)/")
      continue()
    endif()
    if(NOT EXISTS ${PREFIX}/include/${header})
      string(APPEND not_installed "  ${source}: ${header}\n")
    endif()
  endforeach()
endforeach()
if(not_installed)
  message(FATAL_ERROR "the tool includes headers that are not installed:\n${not_installed}")
endif()

# find_package
run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/cmake -DCMAKE_PREFIX_PATH=${PREFIX}
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK}/cmake)
run(${WORK}/cmake/consumer)

# pkg-config
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs qnworld OUTPUT_VARIABLE flags
  RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know qnworld")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(extra UNIX_COMMAND "${FLAGS}")
run(${CXX} -std=c++17 ${extra} ${CONSUMER}/main.cpp -o ${WORK}/consumer-pc ${flags}
    -Wl,-rpath,${PREFIX}/lib)
run(${WORK}/consumer-pc)

# The installed tool and the example host program run from the prefix alone:
# no library path, the libraries found through the programs' own RUNPATH.
unset(ENV{LD_LIBRARY_PATH})
run(${PREFIX}/bin/qnworld simulate ${WORK}/moving --lines 60 --points 30 --encoder)
run(${PREFIX}/bin/qnworld simulate ${WORK}/static --static --lines 60 --points 40)
run(${CMAKE_COMMAND} -S ${EXAMPLE} -B ${WORK}/example -DCMAKE_PREFIX_PATH=${PREFIX}
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK}/example)
run(${WORK}/example/host_program ${WORK}/moving/scan.qns ${WORK}/static/scan.qns)

# The example says what it did, and refuses what the tool refuses: the moving
# scan with encoders names the encoder file it wrote; the same scan without
# its sensor position file fails with a line naming that file.
execute_process(COMMAND ${WORK}/example/host_program ${WORK}/moving/scan.qns
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "encoder file: [^\n]*scan\\.enc\n")
  message(FATAL_ERROR "host_program names no encoder file it wrote:\n${out}\n${err}")
endif()
file(MAKE_DIRECTORY ${WORK}/bare)
file(COPY ${WORK}/moving/scan.qns DESTINATION ${WORK}/bare)
execute_process(COMMAND ${WORK}/example/host_program ${WORK}/bare/scan.qns
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "bare/scan\\.user\\.qnpos: no sensor position file")
  message(FATAL_ERROR "host_program without a sensor file: exit ${status}\n${out}\n${err}")
endif()
