#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-installed-tree.sh BUILD_DIR SOURCE_DIR VERSION
# Installs the build into a temporary DESTDIR under /usr and checks the tree: every file in
# its place, the desktop entry, metainfo and MIME type valid for their tools, the man pages
# made, and the installed vexmire-cli running from there, finding its samples.
set -uo pipefail
build=$1
source_dir=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
usr=$root/usr
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install failed"
  exit 1
fi

desktop=$usr/share/applications/org.vexmire.commander.desktop
metainfo=$usr/share/metainfo/org.vexmire.commander.metainfo.xml
mime=$usr/share/mime/packages/vexmire-commander.xml
for file in "$usr/bin/vexmire-cli" "$usr/bin/vexmire-commander" "$desktop" "$metainfo" "$mime" \
  "$usr/share/icons/hicolor/scalable/apps/vexmire-commander.svg" \
  "$usr/share/icons/hicolor/scalable/mimetypes/application-x-vexmire-definition.svg" \
  "$usr/share/doc/vexmire-commander/copyright" "$usr/share/doc/vexmire-commander/README.md" \
  "$usr/share/doc/vexmire-commander/changelog.gz" "$usr/share/bash-completion/completions/vexmire-cli"; do
  [ -s "$file" ] || fail "missing or empty: ${file#"$root"}"
done
for program in vexmire-cli vexmire-commander; do
  [ -x "$usr/bin/$program" ] || fail "not executable: /usr/bin/$program"
done

# Each PNG is a PNG of its size (the width and height of its IHDR chunk).
for size in 16 22 24 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/vexmire-commander.png
  if [ ! -s "$png" ]; then
    fail "missing icon: ${png#"$root"}"
    continue
  fi
  header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  expected_size=$(printf '%08x%08x' "$size" "$size")
  [ "${header:0:16}" = "89504e470d0a1a0a" ] || fail "not a PNG: ${png#"$root"}"
  [ "${header:32:16}" = "$expected_size" ] || fail "${png#"$root"} is not ${size}x${size}"
done

# The sample program folder, whole.
diff -r "$source_dir/examples/program-folder" "$usr/share/vexmire-commander/program-folder" >&2 ||
  fail "the installed sample program folder differs from examples/program-folder"

desktop-file-validate "$desktop" >&2 || fail "desktop-file-validate: ${desktop#"$root"}"
grep -qx 'MimeType=application/x-vexmire-definition;' "$desktop" || fail "the desktop entry does not handle .vxn files"
appstreamcli validate --no-net "$metainfo" >&2 || fail "appstreamcli validate: ${metainfo#"$root"}"
grep -qx 'StartupWMClass=vexmire-commander' "$desktop" || fail "the desktop entry does not name the windows' class"
grep -q '<icon name="application-x-vexmire-definition"/>' "$mime" || fail "the MIME type names no icon"

# One source for the version and the date: the changelog, its first entry.
changelog=$source_dir/debian/changelog
changelog_version=$(dpkg-parsechangelog -l "$changelog" -S Version)
# The date as written, in the offset it names.
read -r _ day month year _ < <(dpkg-parsechangelog -l "$changelog" -S Date)
changelog_date=$(LC_ALL=C date -u -d "$day $month $year" +%F)
month_year=$(LC_ALL=C date -u -d "$day $month $year" '+%B %Y')
[ "$changelog_version" = "$version" ] || fail "the build's version $version is not the changelog's $changelog_version"
grep -q "<release version=\"$version\" date=\"$changelog_date\">" "$metainfo" ||
  fail "the metainfo names no release $version of $changelog_date"
grep -qF "$(gzip -dc "$usr/share/doc/vexmire-commander/changelog.gz" | head -1)" "$changelog" ||
  fail "the installed changelog is not debian/changelog"
xmllint --noout "$mime" >&2 || fail "xmllint: ${mime#"$root"}"
# The MIME database built from it knows the glob.
mkdir -p "$work/mime/packages"
cp "$mime" "$work/mime/packages/"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || fail "update-mime-database rejects ${mime#"$root"}"
grep -q '^50:application/x-vexmire-definition:\*\.vxn$' "$work/mime/globs2" 2>/dev/null ||
  fail "the MIME database has no *.vxn glob for application/x-vexmire-definition"

for program in vexmire-cli vexmire-commander; do
  page=$usr/share/man/man1/$program.1.gz
  if [ ! -s "$page" ]; then
    fail "missing man page: ${page#"$root"}"
    continue
  fi
  text=$(gzip -dc "$page")
  upper=$(echo "$program" | tr a-z A-Z)
  grep -q "^\.TH $upper \"1\"" <<<"$text" || fail "${page#"$root"} has no .TH line"
  grep -qF -- '\-\-version' <<<"$text" || fail "${page#"$root"} does not come from --help"
  grep -q "$program $version" <<<"$text" || fail "${page#"$root"} does not name version $version"
  grep -q "^\.TH $upper \"1\" \"$month_year\"" <<<"$text" || fail "${page#"$root"} is not dated $month_year"
  for section in "EXIT STATUS" FILES ENVIRONMENT EXAMPLES "SEE ALSO"; do
    grep -q "^\.SH \"\?$section\"\?\$" <<<"$text" || fail "${page#"$root"} has no section $section"
  done
done

# Each command of vexmire-cli is a term of its own in the page, as help2man read the help.
terms=$(gzip -dc "$usr/share/man/man1/vexmire-cli.1.gz" | awk 'prev == ".TP" { print } { prev = $0 }')
for command in show identify scan 'add\\-all' add sort burn update check 'import\\-card'; do
  grep -q "^$command " <<<"$terms" || fail "vexmire-cli(1) has no entry of its own for $command"
done
grep -q '^\[' <<<"$terms" && fail "vexmire-cli(1) has a term that is only options: $(grep '^\[' <<<"$terms")"

# The bash completion registers itself for vexmire-cli when bash-completion loads it.
registered=$(bash --norc --noprofile -c 'source "$1" && complete -p vexmire-cli' _ \
  "$usr/share/bash-completion/completions/vexmire-cli" 2>&1)
[ "$registered" = "complete -F _vexmire_cli vexmire-cli" ] || fail "the bash completion did not register: $registered"

# The installed programs, run from there, with a home of their own.
export HOME=$work/home XDG_DATA_HOME=$work/data
unset VEXMIRE_PROGRAM_FOLDER DISPLAY WAYLAND_DISPLAY
out=$("$usr/bin/vexmire-cli" --version) || fail "vexmire-cli --version failed"
[ "$out" = "vexmire-cli $version" ] || fail "vexmire-cli --version printed: $out"
out=$(QT_QPA_PLATFORM= "$usr/bin/vexmire-commander" --version) || fail "vexmire-commander --version failed"
[ "$out" = "vexmire-commander $version" ] || fail "vexmire-commander --version printed: $out"
out=$(QT_QPA_PLATFORM= "$usr/bin/vexmire-commander" --help) || fail "vexmire-commander --help failed"
[ "${out%%$'\n'*}" = "Usage: vexmire-commander [DEFINITION.vxn]" ] || fail "vexmire-commander --help printed: $out"
out=$("$usr/bin/vexmire-cli" --help) || fail "vexmire-cli --help failed"
grep -q 'VEXMIRE_PROGRAM_FOLDER' <<<"$out" || fail "vexmire-cli --help does not say where the program folder is: $out"
[ ! -e "$XDG_DATA_HOME" ] || fail "--version or --help made the data folder"
# An answer that could not be written is said on standard error, by both programs alike.
if [ -w /dev/full ]; then
  for program in vexmire-cli vexmire-commander; do
    err=$(QT_QPA_PLATFORM= "$usr/bin/$program" --version 2>&1 >/dev/full)
    status=$?
    [ "$status" -eq 1 ] && [ "$err" = "Could not write to standard output: No space left on device." ] ||
      fail "$program --version into a full disk: status $status, said: $err"
  done
fi

# The first use fills the data folder from the installed samples, so that the sample
# master list recognises the sample image.
out=$("$usr/bin/vexmire-cli" identify "$usr/share/vexmire-commander/program-folder/sample-roms/Skyrace.bin" 2>"$work/err")
[ "${out%%$'\t'*}" = "recognised" ] || fail "the installed vexmire-cli did not recognise Skyrace.bin: $out $(cat "$work/err")"
cmp -s "$usr/share/vexmire-commander/program-folder/vxmmasterlist.txt" "$XDG_DATA_HOME/vexmire-commander/vxmmasterlist.txt" ||
  fail "the first use did not copy the master list into $XDG_DATA_HOME/vexmire-commander/"

# A data folder that cannot be made is said once.
echo "not a folder" >"$work/file"
XDG_DATA_HOME=$work/file "$usr/bin/vexmire-cli" identify "$work/none.bin" >/dev/null 2>"$work/err"
count=$(grep -c "^Could not create the folder \"$work/file/vexmire-commander/\": Not a directory\.$" "$work/err")
[ "$count" = 1 ] || fail "the unusable data folder was said $count times: $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "installed tree checked"
exit $((failures > 0))
