#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-hardening.sh PROGRAM...
# hardening-check (devscripts) on the built programs: PIE, stack protector, fortified libc
# calls, full RELRO and BIND_NOW must all be found. Control-flow protection is not required:
# Debian 12's C start files do not carry the CET property, so no program linked there (not
# /bin/ls either) can have it, whatever the flags. Exit 77 (skipped) without the tool,
# unless CI is set.
set -uo pipefail
if ! command -v hardening-check >/dev/null; then
  echo "Not installed: hardening-check (Debian package devscripts)."
  [ -n "${CI:-}" ] && exit 1
  exit 77
fi
hardening-check --nocfprotection --verbose "$@"
