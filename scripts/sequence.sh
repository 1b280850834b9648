#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the sequence test (tests/sequence/sequence_test.py) for a bounded time on each kind of
# card: random sequences of vexmire-cli commands and of what a user does between them, each
# step checked for lost files. Prints the seed and, per card, the sequences, steps and
# files lost. A failing sequence, shrunk, is kept in tests/sequence/cases/, where CTest
# replays it from then on. Exits non-zero when a sequence failed.
#
# Environment: VEXMIRE_SEQUENCE_SECONDS for all the cards together (default 120; a failing
# sequence gets up to 20 more to be shrunk),
# VEXMIRE_SEQUENCE_SEED (default: a random one), VEXMIRE_SEQUENCE_BUILD_DIR (default
# build/release, which must be built). The FUSE cards need root; as an ordinary user they
# skip, naming why, unless CI is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEXMIRE_SEQUENCE_BUILD_DIR:-$root/build/release}
seconds=${VEXMIRE_SEQUENCE_SECONDS:-120}
seed=${VEXMIRE_SEQUENCE_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
kinds=(local fat32 exfat)
# Debian's interpreter: hypothesis and fusepy are Debian packages, and a PATH may put
# another python3 first.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

export VEXMIRE_CLI=$build/bin/vexmire-cli
export VEXMIRE_PROGRAM_FOLDER_SAMPLES=$build/bin
export VEXMIRE_LYING_CARD=$root/tests/support/lying_card.py
if [ ! -x "$VEXMIRE_CLI" ]; then
  echo "sequence.sh: $VEXMIRE_CLI is not built" >&2
  exit 1
fi

echo "== sequences of commands for ${seconds}s, seed $seed"
each=$(( seconds / ${#kinds[@]} ))
failed=()
for kind in "${kinds[@]}"; do
  status=0
  "$python" "$root/tests/sequence/sequence_test.py" search --fs "$kind" --seconds "$each" \
    --seed "$seed" --cases "$root/tests/sequence/cases" || status=$?
  if [ "$status" -eq 77 ]; then
    echo "   $kind skipped"
  elif [ "$status" -ne 0 ]; then
    failed+=("$kind")
  fi
done

if [ "${#failed[@]}" -ne 0 ]; then
  echo "sequences lost files or broke a card on: ${failed[*]} (seed $seed)" >&2
  exit 1
fi
echo "no sequence lost a file"
