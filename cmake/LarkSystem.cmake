# Per-system source files: `name_linux.cpp` is built for Linux only, `name_windows.cpp` for Windows
# only; everything else for both. Shared code stays free of #ifdef: a system's differences live in
# its own files, chosen here.
if(WIN32)
  set(LARK_SYSTEM windows)
else()
  set(LARK_SYSTEM linux)
endif()

# lark_system_sources(<list variable>): drops the other systems' files from the list.
function(lark_system_sources var)
  set(kept)
  foreach(file ${${var}})
    get_filename_component(stem ${file} NAME_WE)
    if(stem MATCHES "_(linux|windows)(\\.test)?$" AND NOT CMAKE_MATCH_1 STREQUAL LARK_SYSTEM)
      continue()
    endif()
    list(APPEND kept ${file})
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()
