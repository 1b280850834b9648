#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Arguments go to the program
# (a definition file to open).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-dependencies.sh"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target vexmire-commander vexmire-cli
exec "$root/build/release/bin/vexmire-commander" "$@"
