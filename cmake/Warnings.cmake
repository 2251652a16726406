# Warnings for every target of ours; QNWORLD_WERROR makes them errors (CI).
function(qnworld_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(QNWORLD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
