# One place per system. Shared code stays free of #ifdef: a system's differences live in its own
# files, and the tree shows whose a file is.
#
# - A library area that needs a system call (discovery's process list, the restart, the file
#   writers, the number reader, the trust store, the install target) keeps both systems' versions
#   inside the area, as `name_linux.cpp` / `name_windows.cpp` beside the shared `name.hpp`, chosen
#   by lark_system_sources below. No other folder injects sources into an area's library.
# - The windowed layer is src/platform/: the system-neutral shell and the interfaces of its
#   services, and one folder per system (src/platform/linux/, src/platform/windows/) with that
#   system's implementation of every service, one file per service named alike on both sides
#   (main_window.cpp, web_view.cpp, tray.cpp, main_loop.cpp, secret_store.cpp, downloads.cpp),
#   plus its start-up (app.cpp).
# - Each folder's CMakeLists.txt builds only its own files; tests follow the same split.
#
# `name_linux.cpp` is built for Linux only, `name_windows.cpp` for Windows only; everything else
# for both.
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
