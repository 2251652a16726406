# Configures and builds the layers fixture for one case and checks the
# outcome:
#   allowed   every include within the declared uses compiles
#   reach_up  sensors/ including plugin/ fails to compile, for want of the file
#   circle    common/ using plugin/ stops the configuration
# Arguments: -DCASE= -DFIXTURE= -DWORK= -DLAYERS_MODULE= -DCXX=
set(options -DLAYERS_MODULE=${LAYERS_MODULE} -DCMAKE_CXX_COMPILER=${CXX})
if(CASE STREQUAL "reach_up")
  list(APPEND options -DREACH_UP=ON)
elseif(CASE STREQUAL "circle")
  list(APPEND options -DCIRCLE=ON)
elseif(NOT CASE STREQUAL "allowed")
  message(FATAL_ERROR "unknown case '${CASE}'")
endif()

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} ${options}
  RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(CASE STREQUAL "circle")
  if(configured EQUAL 0 OR NOT err MATCHES "layers form a circle")
    message(FATAL_ERROR "a circle of uses was not refused:\n${out}${err}")
  endif()
  return()
endif()
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the fixture did not configure:\n${out}${err}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}
  RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(CASE STREQUAL "allowed")
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "includes within the declared uses did not compile:\n${out}${err}")
  endif()
elseif(built EQUAL 0 OR NOT "${out}${err}" MATCHES "plugin/World\\.h")
  message(FATAL_ERROR "an include from sensors/ into plugin/ compiled, or failed for another reason:\n${out}${err}")
endif()
