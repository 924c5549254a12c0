#!/usr/bin/env bash
# Writes a release: the program file, its minisign signature made with the given secret key, and
# the update manifest that points at the package, ready to serve.
# Usage: tools/release.sh VERSION KEY URL PROGRAM OUT
#   URL: the https folder the package will be served from; the manifest names URL/larkspiral-VERSION.
set -euo pipefail
version=${1:-} key=${2:-} url=${3:-} program=${4:-} out=${5:-}
fail() { echo "release: $*" >&2; exit 2; }

[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "VERSION must be a version such as 1.2.3, got '$version'"
[ -n "$key" ] && [ -f "$key" ] || fail "KEY must name a minisign secret-key file (never one kept in the repository)"
[[ $url =~ ^https://[A-Za-z0-9.:-]+(/[A-Za-z0-9._~/-]*)?$ ]] || fail "URL must be an https address of a folder, got '$url'"
[ -f "$program" ] && [ -x "$program" ] || fail "no program at '$program'"
[ -n "$out" ] || fail "no output folder"
command -v minisign >/dev/null || fail "minisign is missing (tools/install-deps.sh release installs it)"

mkdir -p "$out"
package=$out/larkspiral-$version
cp "$program" "$package.tmp" && chmod 755 "$package.tmp" && mv -f "$package.tmp" "$package"
rm -f "$package.minisig"
minisign -S -s "$key" -m "$package" -x "$package.minisig" -t "larkspiral $version" >/dev/null ||
  fail "cannot sign $package with $key"
signature=$(base64 -w0 "$package.minisig")
date=$(date -u +%Y-%m-%dT%H:%M:%SZ)
cat >"$out/manifest.json.tmp" <<MANIFEST
{"version":"$version","notes":null,"pub_date":"$date","platforms":{"linux-x86_64":{"url":"${url%/}/larkspiral-$version","signature":"$signature"}}}
MANIFEST
mv -f "$out/manifest.json.tmp" "$out/manifest.json"
echo "release $version: $package, $package.minisig, $out/manifest.json"
