# Compiles one probe source of the product (product/) with the include path
# a real target of the build compiles with, and checks the outcome:
#   EXPECT=compiles        the probe compiles
#   EXPECT=<header>        the probe fails to compile for want of <header>
# Arguments: -DCXX= -DSOURCE= -DINCLUDES=dir|dir|... -DEXPECT=
string(REPLACE "|" ";" dirs "${INCLUDES}")
set(flags -std=c++17 -fsyntax-only)
foreach(dir IN LISTS dirs)
  list(APPEND flags -I${dir})
endforeach()
execute_process(COMMAND ${CXX} ${flags} ${SOURCE}
  RESULT_VARIABLE compiled OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT STREQUAL "compiles")
  if(NOT compiled EQUAL 0)
    message(FATAL_ERROR "${SOURCE} did not compile with ${INCLUDES}:\n${out}${err}")
  endif()
  return()
endif()
string(REPLACE "." "\\." missing "${EXPECT}")
if(compiled EQUAL 0 OR NOT "${out}${err}" MATCHES "${missing}: No such file")
  message(FATAL_ERROR
    "${SOURCE} compiled, or failed for another reason than a missing ${EXPECT}, with ${INCLUDES}:\n${out}${err}")
endif()
