# Warnings for our own targets only (ImGui and GoogleTest keep their own).
function(kestrix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                         -Wcast-align -Wunused -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
endfunction()
