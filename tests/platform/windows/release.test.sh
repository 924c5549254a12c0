#!/usr/bin/env bash
# `make release`'s last step: tools/release.sh writes beside the Linux package the Windows setup
# program of the same version, each signed, and a manifest with their two platform entries. A
# setup program of another version is refused before anything is written.
# Usage: release.test.sh <source folder> <Larkspiral-0.1.1-setup.exe>
set -uo pipefail
src=$1 setup=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

minisign -G -W -p "$work/key.pub" -s "$work/key.sec" >/dev/null || fail "cannot make a key pair"
printf '#!/bin/sh\necho linux program\n' >"$work/larkspiral" && chmod 755 "$work/larkspiral"
url=https://updates.example.invalid/pkg
dist=$work/dist

"$src/tools/release.sh" 0.1.1 "$work/key.sec" "$url" "$work/larkspiral" "$dist" "$setup" >"$work/out" 2>&1 ||
  fail "release: $(cat "$work/out")"
cmp -s "$dist/Larkspiral-0.1.1-setup.exe" "$setup" || fail "the setup program was not published as it is"
for file in larkspiral-0.1.1 Larkspiral-0.1.1-setup.exe; do
  minisign -V -q -p "$work/key.pub" -m "$dist/$file" -x "$dist/$file.minisig" >/dev/null ||
    fail "$file: the signature does not verify"
done
python3 - "$dist" "$url" <<'PY' || fail "manifest: $(cat "$dist/manifest.json")"
import base64, json, sys
dist, url = sys.argv[1], sys.argv[2]
manifest = json.load(open(f"{dist}/manifest.json"))
assert manifest["version"] == "0.1.1", manifest
platforms = manifest["platforms"]
assert sorted(platforms) == ["linux-x86_64", "windows-x86_64-nsis"], platforms
for key, name in (("linux-x86_64", "larkspiral-0.1.1"), ("windows-x86_64-nsis", "Larkspiral-0.1.1-setup.exe")):
    entry = platforms[key]
    assert entry["url"] == f"{url}/{name}", entry
    assert base64.b64decode(entry["signature"]) == open(f"{dist}/{name}.minisig", "rb").read(), key
PY

# The same setup program under another version number: refused, nothing written.
rm -rf "$dist"
if "$src/tools/release.sh" 0.1.2 "$work/key.sec" "$url" "$work/larkspiral" "$dist" "$setup" >"$work/out" 2>&1; then
  fail "a setup program of version 0.1.1 was released as 0.1.2"
fi
grep -q "is not the setup program of version 0.1.2" "$work/out" || fail "unclear refusal: $(cat "$work/out")"
[ ! -e "$dist" ] || fail "a refused release wrote $(ls "$dist")"
echo "release with the Windows setup program: signed, in the manifest; another version refused"
