#!/usr/bin/env bash
# Builds the Windows (x86_64-w64-mingw32) libraries the cross build needs, once, into a cache folder
# outside the source tree:
#   OpenSSL 3    static, from Debian's `openssl` source package, with no configuration file, module,
#                engine or DSO loading compiled in, and its folders named under one that only an
#                administrator can create (see below)
#   brotli       static, from Debian's `brotli` source package
#   GoogleTest   static, from /usr/src/googletest (Debian's googletest package)
#   include/     links to Boost's and nlohmann's header trees only (never the whole /usr/include)
# Usage: tools/windows-deps.sh [folder]   (default $LARK_WINDOWS_DEPS or ~/.cache/larkspiral/windows-deps-r2)
#
# The default folder's name carries the recipe: a build with another recipe goes to a new folder and
# leaves the old one to the checkouts that still use it. cmake/mingw-w64-x86_64.cmake names the same
# default.
#
# The source packages are fetched with a private apt set-up (its own sources list holding only
# deb-src entries for this machine's Debian mirror, its own package lists); the machine's apt
# configuration is never touched.
set -euo pipefail

deps=${1:-${LARK_WINDOWS_DEPS:-$HOME/.cache/larkspiral/windows-deps-r2}}
jobs=${JOBS:-$(nproc)}
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$here/cmake/mingw-w64-x86_64.cmake
mingw=x86_64-w64-mingw32
# Bump when what this script builds changes: the cache is then rebuilt.
recipe=2

for tool in $mingw-gcc-posix $mingw-g++-posix cmake ninja; do
  command -v "$tool" >/dev/null || { echo "windows-deps: $tool is missing (run tools/install-deps.sh all)" >&2; exit 1; }
done

# One build at a time: several checkouts on one machine share the cache, and a second run must wait
# for the first and then find its stamp rather than remove the folder under it.
mkdir -p "$(dirname "$deps")"
exec 9>"$deps.lock"
flock 9

stamp=$deps/.complete
compiler=$($mingw-g++-posix -dumpfullversion)
want="recipe=$recipe compiler=$compiler"
if [ -f "$stamp" ] && [ "$(head -n1 "$stamp")" = "$want" ]; then
  exit 0
fi

echo "windows-deps: building into $deps"
rm -rf "$deps"
mkdir -p "$deps/include" "$deps/lib/pkgconfig" "$deps/lib/cmake"
work=$(mktemp -d "${TMPDIR:-/tmp}/lark-windows-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- the header-only libraries: links to their trees, nothing else of /usr/include -------------
[ -d /usr/include/boost/asio ] || { echo "windows-deps: Boost headers missing (libboost1.81-dev)" >&2; exit 1; }
[ -f /usr/include/nlohmann/json.hpp ] || { echo "windows-deps: nlohmann headers missing (nlohmann-json3-dev)" >&2; exit 1; }
ln -s /usr/include/boost "$deps/include/boost"
ln -s /usr/include/nlohmann "$deps/include/nlohmann"
nl_version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev | sed 's/-.*//')
mkdir -p "$deps/lib/cmake/nlohmann_json"
cat >"$deps/lib/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" <<EOF
# nlohmann-json for the Windows build: its headers through the dependency folder's include tree.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "\${CMAKE_CURRENT_LIST_DIR}/../../../include")
endif()
EOF
cat >"$deps/lib/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake" <<EOF
set(PACKAGE_VERSION "$nl_version")
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION OR NOT PACKAGE_FIND_VERSION_MAJOR EQUAL 3)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
  if(PACKAGE_FIND_VERSION VERSION_EQUAL PACKAGE_VERSION)
    set(PACKAGE_VERSION_EXACT TRUE)
  endif()
endif()
EOF

# --- source packages through a private apt set-up ------------------------------------------------
# This machine's Debian mirror: the enabled "deb" entries of its own release (one-line and deb822).
. /etc/os-release
codename=${VERSION_CODENAME:?}
entries=$(
  {
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      # deb [options] uri suite components...
      sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\)[[:space:]]\+\([^[:space:]]\+\)[[:space:]]\+\(.*\)$/\2 \3 \4/p' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk '
        function flush() {
          if (types ~ /(^|[[:space:]])deb([[:space:]]|$)/ && enabled != "no")
            for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print uris[i], suites[j], comps
          types = ""; enabled = ""; comps = ""; nu = 0; ns = 0
        }
        /^[[:space:]]*$/ { flush(); next }
        /^#/ { next }
        tolower($1) == "types:" { types = $0; sub(/^[^:]*:[[:space:]]*/, "", types) }
        tolower($1) == "enabled:" { enabled = tolower($2) }
        tolower($1) == "uris:" { nu = 0; for (i = 2; i <= NF; i++) uris[++nu] = $i }
        tolower($1) == "suites:" { ns = 0; for (i = 2; i <= NF; i++) suites[++ns] = $i }
        tolower($1) == "components:" { comps = $0; sub(/^[^:]*:[[:space:]]*/, "", comps) }
        END { flush() }' "$f"
    done
  } | awk -v c="$codename" '$2 == c || index($2, c "-") == 1' | sort -u
)
[ -n "$entries" ] || { echo "windows-deps: no Debian $codename entry found in /etc/apt/sources.list*" >&2; exit 1; }
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
while read -r uri suite comps; do
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite $comps"
done <<<"$entries" >"$apt_dir/sources.list"
apt_opts=(
  -o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=-"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::archives=$apt_dir/archives"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1" -q
)
apt-get "${apt_opts[@]}" update >"$work/apt-update.log" 2>&1 || { cat "$work/apt-update.log" >&2; exit 1; }
fetch_source() {  # fetch_source <package>: unpacks its newest fetchable source into $work/src
  local version log=$work/source-$1.log
  mkdir -p "$work/src"
  # A mirror may lack the newest upload's files for a while: fall back to older versions.
  for version in $(apt-cache "${apt_opts[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -u -r -V); do
    rm -rf "$work/src"/"$1"[-_]*
    if (cd "$work/src" && apt-get "${apt_opts[@]}" source "$1=$version" >>"$log" 2>&1); then
      find "$work/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n1
      return 0
    fi
  done
  cat "$log" >&2
  echo "windows-deps: cannot fetch the source of $1" >&2
  exit 1
}

# --- OpenSSL -------------------------------------------------------------------------------------
# The library must never read a configuration file or load code from a folder: a configuration's
# `module =` line (or an engine or provider section) loads any DLL into the program. So automatic
# configuration loading, engines, loadable modules and DSO support are compiled out, and the program
# also starts OpenSSL with configuration loading off.
#
# OPENSSLDIR, ENGINESDIR and MODULESDIR stay compiled in as text. Unix-style folders there are read
# by Windows relative to the current drive (`/usr/local/ssl` is `C:\usr\local\ssl`, a folder any
# local user may create), so they name a folder under the system folder instead, which only an
# administrator can create; the build machine's folders never appear in the program.
ssl_dir='C:/Windows/System32/OpenSSL'
ssl_src=$(fetch_source openssl)
echo "windows-deps: OpenSSL from $(basename "$ssl_src")"
(
  cd "$ssl_src"
  CC=$mingw-gcc-posix AR=$mingw-ar RANLIB=$mingw-ranlib RC=$mingw-windres \
    ./Configure mingw64 no-shared no-tests no-autoload-config no-module no-engine no-dso \
    --prefix=/lark-openssl --libdir=lib --openssldir=/lark-openssl/ssl \
    >"$work/openssl-configure.log" 2>&1 || { cat "$work/openssl-configure.log" >&2; exit 1; }
  # Configure takes only Unix-absolute folders on this machine; the Windows ones go straight into
  # the generated Makefile's definitions.
  sed -i \
    -e "s|^OPENSSLDIR=.*|OPENSSLDIR=$ssl_dir|" \
    -e "s|^ENGINESDIR=.*|ENGINESDIR=$ssl_dir/engines-3|" \
    -e "s|^MODULESDIR=.*|MODULESDIR=$ssl_dir/ossl-modules|" Makefile
  for var in OPENSSLDIR ENGINESDIR MODULESDIR; do
    grep -q "^$var=$ssl_dir" Makefile || { echo "windows-deps: OpenSSL's $var was not set" >&2; exit 1; }
  done
  make -j"$jobs" build_libs >"$work/openssl-build.log" 2>&1 || { tail -n 40 "$work/openssl-build.log" >&2; exit 1; }
  # The headers and static libraries only: nothing is ever installed into the folders above.
  mkdir -p "$deps/include/openssl"
  cp include/openssl/*.h "$deps/include/openssl/"
  cp libssl.a libcrypto.a "$deps/lib/"
  version=$(sed -n 's/^VERSION=//p' Makefile)
  printf '%s\n' "prefix=$deps" 'libdir=${prefix}/lib' 'includedir=${prefix}/include' '' \
    'Name: OpenSSL-libcrypto' 'Description: OpenSSL cryptography library' "Version: $version" \
    'Libs: -L${libdir} -lcrypto' 'Libs.private: -lws2_32 -lgdi32 -lcrypt32' \
    'Cflags: -I${includedir}' >"$deps/lib/pkgconfig/libcrypto.pc"
  printf '%s\n' "prefix=$deps" 'libdir=${prefix}/lib' 'includedir=${prefix}/include' '' \
    'Name: OpenSSL-libssl' 'Description: Secure Sockets Layer and cryptography libraries' \
    "Version: $version" 'Requires.private: libcrypto' 'Libs: -L${libdir} -lssl' \
    'Cflags: -I${includedir}' >"$deps/lib/pkgconfig/libssl.pc"
)

# --- brotli --------------------------------------------------------------------------------------
brotli_src=$(fetch_source brotli)
echo "windows-deps: brotli from $(basename "$brotli_src")"
cmake -S "$brotli_src" -B "$work/brotli-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DLARK_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" \
  -DBROTLI_DISABLE_TESTS=ON >"$work/brotli.log" 2>&1 || { cat "$work/brotli.log" >&2; exit 1; }
cmake --build "$work/brotli-build" -j "$jobs" >>"$work/brotli.log" 2>&1 || { tail -n 40 "$work/brotli.log" >&2; exit 1; }
cmake --install "$work/brotli-build" >>"$work/brotli.log" 2>&1
# Its .pc files name the DLL import libraries; put the static archives in their place.
for lib in common dec enc; do
  mv -f "$deps/lib/libbrotli$lib-static.a" "$deps/lib/libbrotli$lib.a"
  rm -f "$deps/lib/libbrotli$lib.dll.a"
done
rm -f "$deps"/bin/*.dll "$deps"/bin/brotli.exe

# --- GoogleTest ----------------------------------------------------------------------------------
cmake -S /usr/src/googletest -B "$work/gtest-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DLARK_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" \
  -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF >"$work/gtest.log" 2>&1 || { cat "$work/gtest.log" >&2; exit 1; }
cmake --build "$work/gtest-build" -j "$jobs" >>"$work/gtest.log" 2>&1 || { tail -n 40 "$work/gtest.log" >&2; exit 1; }
cmake --install "$work/gtest-build" >>"$work/gtest.log" 2>&1

{
  echo "$want"
  echo "openssl $(basename "$ssl_src")"
  echo "brotli $(basename "$brotli_src")"
  echo "googletest $(dpkg-query -W -f='${Version}' googletest)"
} >"$stamp"
echo "windows-deps: done"
