# brindlow_warnings(target): the project's warning set, errors when BRINDLOW_WERROR is on.
function(brindlow_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
                                           -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wnull-dereference)
  if(BRINDLOW_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
