#!/usr/bin/env bash
# Writes a release: the Linux program file and (when given) the Windows setup program, each with
# its minisign signature made with the given secret key, and the update manifest that points at
# them, ready to serve.
# Usage: tools/release.sh VERSION KEY URL PROGRAM OUT [SETUP]
#   URL: the https folder the packages will be served from; the manifest names URL/larkspiral-VERSION
#   ("linux-x86_64") and URL/Larkspiral-VERSION-setup.exe ("windows-x86_64-nsis").
#   SETUP: the NSIS setup program of the same version (tools/make-windows-installer.sh).
set -euo pipefail
version=${1:-} key=${2:-} url=${3:-} program=${4:-} out=${5:-} setup=${6:-}
fail() { echo "release: $*" >&2; exit 2; }

[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "VERSION must be a version such as 1.2.3, got '$version'"
[ -n "$key" ] && [ -f "$key" ] || fail "KEY must name a minisign secret-key file (never one kept in the repository)"
[[ $url =~ ^https://[A-Za-z0-9.:-]+(/[A-Za-z0-9._~/-]*)?$ ]] || fail "URL must be an https address of a folder, got '$url'"
[ -f "$program" ] && [ -x "$program" ] || fail "no program at '$program'"
[ -n "$out" ] || fail "no output folder"
command -v minisign >/dev/null || fail "minisign is missing (tools/install-deps.sh release installs it)"
if [ -n "$setup" ]; then
  [ -f "$setup" ] || fail "no Windows setup program at '$setup'"
  [ "$(head -c2 "$setup")" = MZ ] || fail "'$setup' is not a Windows program"
  # The setup program's version block (UTF-16 text) must name this version: an old setup program
  # would otherwise be offered as the new one.
  strings -el "$setup" | grep -qx "$version" || fail "'$setup' is not the setup program of version $version"
fi

# Copies FILE to DEST (complete or not at all) and signs it; prints the signature file as Base64.
publish() {  # publish FILE DEST MODE
  cp "$1" "$2.tmp" && chmod "$3" "$2.tmp" && mv -f "$2.tmp" "$2"
  rm -f "$2.minisig"
  minisign -S -s "$key" -m "$2" -x "$2.minisig" -t "larkspiral $version" >/dev/null ||
    fail "cannot sign $2 with $key"
  base64 -w0 "$2.minisig"
}

mkdir -p "$out"
package=$out/larkspiral-$version
signature=$(publish "$program" "$package" 755)
platforms="\"linux-x86_64\":{\"url\":\"${url%/}/larkspiral-$version\",\"signature\":\"$signature\"}"
written="$package, $package.minisig"
if [ -n "$setup" ]; then
  windows=$out/Larkspiral-$version-setup.exe
  signature=$(publish "$setup" "$windows" 644)
  platforms+=",\"windows-x86_64-nsis\":{\"url\":\"${url%/}/Larkspiral-$version-setup.exe\",\"signature\":\"$signature\"}"
  written+=", $windows, $windows.minisig"
fi
date=$(date -u +%Y-%m-%dT%H:%M:%SZ)
cat >"$out/manifest.json.tmp" <<MANIFEST
{"version":"$version","notes":null,"pub_date":"$date","platforms":{$platforms}}
MANIFEST
mv -f "$out/manifest.json.tmp" "$out/manifest.json"
echo "release $version: $written, $out/manifest.json"
