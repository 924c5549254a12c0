# Cross build for 64-bit Windows with Debian's mingw-w64 (GCC, posix threads, static runtime).
#
# The Windows dependencies (OpenSSL, brotli, GoogleTest, and an include folder that holds only the
# Boost and nlohmann header trees) come from tools/windows-deps.sh; LARK_WINDOWS_DEPS names their
# folder (default ~/.cache/larkspiral/windows-deps-r2). Nothing is ever taken from the Linux system's
# include or library folders.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LARK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LARK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LARK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${LARK_MINGW}-windres)
set(CMAKE_AR ${LARK_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${LARK_MINGW}-ranlib CACHE FILEPATH "")

if(NOT LARK_WINDOWS_DEPS)
  if(DEFINED ENV{LARK_WINDOWS_DEPS})
    set(LARK_WINDOWS_DEPS "$ENV{LARK_WINDOWS_DEPS}")
  else()
    set(LARK_WINDOWS_DEPS "$ENV{HOME}/.cache/larkspiral/windows-deps-r2")
  endif()
endif()
# try_compile projects see the same folder.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LARK_WINDOWS_DEPS)

# A build folder that found its libraries in another recipe's dependency folder forgets them, so
# that this folder's libraries are found and linked instead.
get_cmake_property(lark_cached CACHE_VARIABLES)
foreach(lark_var IN LISTS lark_cached)
  get_property(lark_value CACHE "${lark_var}" PROPERTY VALUE)
  string(FIND "${lark_value}" "/.cache/larkspiral/windows-deps" lark_at)
  string(FIND "${lark_value}" "${LARK_WINDOWS_DEPS}" lark_current)
  if(lark_at GREATER -1 AND lark_current EQUAL -1)
    unset(${lark_var} CACHE)
    unset(__pkg_config_checked_BROTLI CACHE)
  endif()
endforeach()

# Look for libraries, headers and packages in the dependency folder only; programs on this machine.
set(CMAKE_FIND_ROOT_PATH ${LARK_WINDOWS_DEPS} /usr/${LARK_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${LARK_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Static libraries and a static runtime: the .exe files need no DLL beside them.
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(OPENSSL_ROOT_DIR ${LARK_WINDOWS_DEPS})
set(Boost_NO_BOOST_CMAKE ON)
set(BOOST_INCLUDEDIR ${LARK_WINDOWS_DEPS}/include)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Windows 10 and later.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")

# Programs built here run on this machine through Wine (test discovery, tests).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh)
