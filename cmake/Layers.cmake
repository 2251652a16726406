# Layers the build enforces. Each library target declares the folder it
# compiles and the layers (folders) it uses:
#
#   qnworld_layer(TARGET target FOLDER folder [USES folder...])
#
# The target then gets a private include root of its own,
# ${CMAKE_BINARY_DIR}/include-roots/<target>/, holding one symlink per folder
# it may include: its own and every layer it uses, directly or through the
# layers those use (a header of a used layer may include that layer's own
# uses). `#include "folder/File.h"` of any other folder finds no file and
# fails to compile. This holds only while the root is the target's one way to
# the project's folders: neither the target nor anything it links may publish
# the project root as an include directory. Installed headers (include/,
# host/include/) stay public include directories and are outside this rule.
#
# Layers may be declared in any order; the roots are made once the whole
# project is read, and a layer that uses an undeclared one, or a circle of
# uses, stops the configuration.
include_guard(GLOBAL)

function(qnworld_layer)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TARGET;FOLDER" "USES")
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_TARGET OR NOT ARG_FOLDER)
    message(FATAL_ERROR "qnworld_layer(TARGET target FOLDER folder [USES folder...]), not: ${ARGN}")
  endif()
  if(NOT TARGET ${ARG_TARGET})
    message(FATAL_ERROR "qnworld_layer: ${ARG_TARGET} is not a target")
  endif()
  set(path ${PROJECT_SOURCE_DIR}/${ARG_FOLDER})
  if(NOT IS_DIRECTORY ${path})
    message(FATAL_ERROR "qnworld_layer: ${ARG_TARGET}: no folder ${path}")
  endif()
  get_property(layers GLOBAL PROPERTY QNWORLD_LAYERS)
  if(ARG_FOLDER IN_LIST layers)
    get_property(owner GLOBAL PROPERTY QNWORLD_LAYER_TARGET_${ARG_FOLDER})
    message(FATAL_ERROR "qnworld_layer: ${ARG_FOLDER} is already the layer of ${owner}")
  endif()
  set_property(GLOBAL APPEND PROPERTY QNWORLD_LAYERS ${ARG_FOLDER})
  set_property(GLOBAL PROPERTY QNWORLD_LAYER_TARGET_${ARG_FOLDER} ${ARG_TARGET})
  set_property(GLOBAL PROPERTY QNWORLD_LAYER_PATH_${ARG_FOLDER} ${path})
  set_property(GLOBAL PROPERTY QNWORLD_LAYER_USES_${ARG_FOLDER} ${ARG_USES})
  target_include_directories(${ARG_TARGET} PRIVATE ${CMAKE_BINARY_DIR}/include-roots/${ARG_TARGET})

  get_property(pending GLOBAL PROPERTY QNWORLD_LAYER_ROOTS_PENDING)
  if(NOT pending)
    set_property(GLOBAL PROPERTY QNWORLD_LAYER_ROOTS_PENDING TRUE)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _qnworld_make_layer_roots)
  endif()
endfunction()

# The folders `layer` may include, in `out`: itself and the closure of its uses.
function(_qnworld_layer_closure layer out)
  get_property(layers GLOBAL PROPERTY QNWORLD_LAYERS)
  set(allowed ${layer})
  set(queue ${layer})
  while(queue)
    list(POP_FRONT queue current)
    get_property(uses GLOBAL PROPERTY QNWORLD_LAYER_USES_${current})
    foreach(used IN LISTS uses)
      if(NOT used IN_LIST layers)
        message(FATAL_ERROR "qnworld_layer: ${current} uses ${used}, which no qnworld_layer declares")
      endif()
      if(used STREQUAL layer)
        message(FATAL_ERROR "qnworld_layer: ${layer} uses itself through ${current}: layers form a circle")
      endif()
      if(NOT used IN_LIST allowed)
        list(APPEND allowed ${used})
        list(APPEND queue ${used})
      endif()
    endforeach()
  endwhile()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

function(_qnworld_make_layer_roots)
  get_property(layers GLOBAL PROPERTY QNWORLD_LAYERS)
  foreach(layer IN LISTS layers)
    _qnworld_layer_closure(${layer} allowed)
    get_property(target GLOBAL PROPERTY QNWORLD_LAYER_TARGET_${layer})
    # Made anew each time, so a use taken out of USES takes its link along.
    set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
    file(REMOVE_RECURSE ${root})
    foreach(folder IN LISTS allowed)
      get_property(path GLOBAL PROPERTY QNWORLD_LAYER_PATH_${folder})
      get_filename_component(parent ${root}/${folder} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${path} ${root}/${folder} SYMBOLIC)
    endforeach()
  endforeach()
endfunction()
