#!/usr/bin/env bash
# Builds Quillmark (installing missing Debian packages when run as root) and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF -DQM_BENCH=OFF >/dev/null
cmake --build "$here/build" --target quillmark qmcl >/dev/null
exec "$here/build/quillmark" "$@"
