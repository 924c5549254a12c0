#!/usr/bin/env bash
# Installs the system and npm packages the build and the tests need, when they are missing.
# Usage: tools/install-deps.sh [runtime|release|all]
set -euo pipefail
mode=${1:-all}
here=$(cd "$(dirname "$0")/.." && pwd)

runtime_pkgs=(
  cmake ninja-build g++ pkg-config make
  libboost1.81-dev libssl-dev nlohmann-json3-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev
  libbrotli-dev nodejs npm openssl
  librsvg2-bin python3
)
test_pkgs=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev ccache
  xvfb xauth dbus-x11 gnome-keyring libsecret-tools locales chromium imagemagick minisign
  clang libclang-rt-14-dev python3
)
# The Windows cross build and its tests under Wine; dpkg-dev unpacks Debian source packages; msitools
# and wixl make the small Windows Installer package of the updater test.
windows_pkgs=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 nsis dpkg-dev msitools wixl
)
pkgs=("${runtime_pkgs[@]}")
[ "$mode" = all ] && pkgs+=("${test_pkgs[@]}" "${windows_pkgs[@]}")
# A release is signed with minisign and holds the Windows setup program (cross build, NSIS).
[ "$mode" = release ] && pkgs+=(minisign g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix nsis dpkg-dev)

missing=()
for p in "${pkgs[@]}"; do
  # nodejs/npm may come from outside Debian's packages; a working binary is enough.
  case $p in
    nodejs) command -v node >/dev/null && continue ;;
    npm) command -v npm >/dev/null && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi

# npm packages: reinstall only when the lock file changed since the last install.
cd "$here/web"
stamp=node_modules/.lark-lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi

# The Windows libraries (OpenSSL, brotli, GoogleTest), built once into a cache folder.
if [ "$mode" = all ]; then
  "$here/tools/windows-deps.sh"
fi
