#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-debian-source.sh SOURCE_DIR
# Builds the Debian source package from debian/ and the files that debian/copyright names,
# and runs lintian --pedantic on it: an error or a warning fails, as it would for a packager
# who uploads the source. What a package build leaves in debian/ (dh_clean's list) is left
# out, so that the check gives the same answer inside dpkg-buildpackage.
set -uo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(sed -n 's/^Source: *//p' "$source/debian/control")
tree=$work/$name
mkdir -p "$tree/debian"
packages=$(sed -n 's/^Package: *//p' "$source/debian/control")
for entry in "$source"/debian/* "$source"/debian/.[!.]*; do
  [ -e "$entry" ] || continue
  base=$(basename "$entry")
  case $base in
    .debhelper | tmp | files | debhelper-build-stamp | *.substvars | *.debhelper | *.debhelper.log) continue ;;
  esac
  grep -qxF "$base" <<<"$packages" && continue
  cp -r "$entry" "$tree/debian/"
done
cp -r "$source/packaging" "$source/LICENSE" "$source/README.md" "$tree/"

if ! (cd "$tree" && dpkg-source -b . >"$work/dpkg-source.log" 2>&1); then
  cat "$work/dpkg-source.log" >&2
  echo "FAIL: dpkg-source -b failed" >&2
  exit 1
fi
dsc=$(ls "$work"/*.dsc)
TMPDIR=$work lintian --pedantic --no-tag-display-limit "$dsc" >"$work/lintian.log" 2>&1
status=$?
if grep -qE '^[EW]: ' "$work/lintian.log"; then
  grep -E '^[EW]: ' "$work/lintian.log" >&2
  echo "FAIL: lintian reports errors or warnings on the source package" >&2
  exit 1
elif [ "$status" -ne 0 ]; then
  cat "$work/lintian.log" >&2
  echo "FAIL: lintian did not run (exit $status)" >&2
  exit 1
fi
grep -E '^[PI]: ' "$work/lintian.log"
echo "Debian source package checked"
