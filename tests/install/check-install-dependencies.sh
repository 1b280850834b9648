#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-install-dependencies.sh SOURCE_DIR
# Runs .ci/run on a copy of the repository's scripts, with stand-ins for id, sudo,
# dpkg-query and apt-get on PATH: the stand-in sudo resets the environment as the real one
# does. Checks that the package lists are updated once and that apt-get is told to ask
# nothing, both as root and through sudo.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tree/.ci" "$work/tree/scripts" "$work/fake"
cp "$source_dir/.ci/run" "$work/tree/.ci/run"
cp "$source_dir/scripts/install-dependencies.sh" "$work/tree/scripts/"
printf '# a comment\nalpha\n\nbeta  \n' >"$work/tree/scripts/dependencies.txt"
# The suite itself is not run here: only its call of the installer.
printf '#!/usr/bin/env bash\nexec "$(dirname "$0")/install-dependencies.sh"\n' >"$work/tree/scripts/test.sh"
chmod +x "$work/tree/.ci/run" "$work/tree/scripts/"*.sh

cat >"$work/fake/id" <<'FAKE'
#!/bin/sh
echo "$FAKE_UID"
FAKE
cat >"$work/fake/sudo" <<'FAKE'
#!/bin/sh
exec env -i PATH="$PATH" APT_LOG="$APT_LOG" "$@"
FAKE
cat >"$work/fake/dpkg-query" <<'FAKE'
#!/bin/sh
exit 1
FAKE
cat >"$work/fake/apt-get" <<'FAKE'
#!/bin/sh
echo "apt-get $* DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-unset}" >>"$APT_LOG"
FAKE
chmod +x "$work/fake/"*

failed=0
for uid in 0 1000; do
  log="$work/apt-$uid.log"
  : >"$log"
  FAKE_UID=$uid APT_LOG=$log PATH="$work/fake:$PATH" "$work/tree/.ci/run" >/dev/null
  expected="apt-get update DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends alpha beta DEBIAN_FRONTEND=noninteractive"
  if [ "$(cat "$log")" != "$expected" ]; then
    echo "as uid $uid, apt-get was called as:" >&2
    cat "$log" >&2
    failed=1
  fi
done
exit $failed
