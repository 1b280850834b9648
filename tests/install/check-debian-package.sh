#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-debian-package.sh BUILD_DIR VERSION
# Builds the Debian package with cpack into a temporary folder, lists it, checks that its
# Depends (from dpkg-shlibdeps) names the Qt 6 libraries, and runs lintian: an error-level
# tag fails; warnings are printed.
set -uo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if ! cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack -G DEB failed" >&2
  exit 1
fi
deb=$work/vexmire-commander_${version}_$(dpkg --print-architecture).deb
if [ ! -s "$deb" ]; then
  ls "$work" >&2
  echo "FAIL: no package $(basename "$deb")" >&2
  exit 1
fi

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/vexmire-cli ./usr/bin/vexmire-commander \
  ./usr/share/applications/org.vexmire.commander.desktop \
  ./usr/share/metainfo/org.vexmire.commander.metainfo.xml \
  ./usr/share/mime/packages/vexmire-commander.xml \
  ./usr/share/icons/hicolor/scalable/apps/vexmire-commander.svg \
  ./usr/share/icons/hicolor/48x48/apps/vexmire-commander.png \
  ./usr/share/man/man1/vexmire-cli.1.gz ./usr/share/man/man1/vexmire-commander.1.gz \
  ./usr/share/bash-completion/completions/vexmire-cli \
  ./usr/share/doc/vexmire-commander/copyright ./usr/share/doc/vexmire-commander/changelog.gz \
  ./usr/share/vexmire-commander/program-folder/vxmmasterlist.txt \
  ./usr/share/vexmire-commander/program-folder/banking/SCHEMEA.bnk; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
# Only the two programs go to /usr/bin: no test or benchmark.
programs=$(grep '^\./usr/bin/.' <<<"$contents" | sort | tr '\n' ' ')
[ "$programs" = "./usr/bin/vexmire-cli ./usr/bin/vexmire-commander " ] || fail "/usr/bin holds: $programs"

[ "$(dpkg-deb -f "$deb" Recommends)" = fonts-liberation ] ||
  fail "Recommends is \"$(dpkg-deb -f "$deb" Recommends)\", not the stand-in fonts fonts-liberation"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -qE "(^|, )$library \(>= [0-9.]+\)" <<<"$depends" || fail "Depends does not name $library with a version"
done

# Its scratch files go with the work folder, not into the temporary folder.
TMPDIR=$work lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1
status=$?
grep -E '^[EW]: ' "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log"; then
  fail "lintian reports errors"
elif [ "$status" -ne 0 ] && ! grep -qE '^[WIPNX]: ' "$work/lintian.log"; then
  cat "$work/lintian.log" >&2
  fail "lintian did not run (exit $status)"
fi

[ "$failures" -eq 0 ] && echo "Debian package checked"
exit $((failures > 0))
