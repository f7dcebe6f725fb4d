# Warnings for the project's own code (not Expat or GoogleTest).
function(uninstall_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
endfunction()
