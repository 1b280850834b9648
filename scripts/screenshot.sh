#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/screenshot.sh BUILD_DIR OUTPUT.png
# The AppStream screenshot, taken from the real window: the built program on a private
# Xvfb display, a definition of the sample ROM images open (made with vexmire-cli add-all),
# the screen grabbed with xwd and turned into a PNG (Debian: xvfb, x11-apps, netpbm).
set -euo pipefail
build=$(cd "$1" && pwd)
output=$2
# A fixed folder, as the window's title shows the definition's path.
work=/tmp/vexmire-screenshot
mkdir "$work"
trap 'kill "${program:-}" "${server:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

samples=$build/bin/sample-roms
"$build/bin/vexmire-cli" add-all "$work/Sample games.vxn" "$samples" >/dev/null

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work/config
"$build/bin/vexmire-commander" "$work/Sample games.vxn" >/dev/null 2>&1 &
program=$!
# The main window (the largest visible window of the program), once it is mapped and has
# drawn itself.
window=
for _ in $(seq 50); do
  window=$(xdotool search --onlyvisible --pid "$program" 2>/dev/null | while read -r id; do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    echo "$((WIDTH * HEIGHT)) $id"
  done | sort -n | tail -1 | cut -d" " -f2) || true
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
sleep 2
xwd -id "$window" -silent | xwdtopnm 2>/dev/null | pnmtopng -compression 9 >"$output"
size=$(head -c 24 "$output" | od -An -tx1 | tr -d ' \n' | cut -c33-48)
echo "$output: $((16#${size:0:8})) x $((16#${size:8:8}))"
