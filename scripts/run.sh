#!/usr/bin/env bash
# Installs what building and running needs, builds Tembra (build/Tembra_artefacts/RelWithDebInfo/
# Tembra) and starts it with the arguments given: scripts/run.sh [Tembra's arguments...]
# Relative paths in the arguments are taken from the folder this is started in.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" run
# The tests and benchmarks need the test packages; scripts/test.sh turns them back on.
TEMBRA_TARGETS=Tembra bash "$root/scripts/build.sh" build -DTEMBRA_BUILD_TESTS=OFF -DTEMBRA_BUILD_BENCH=OFF
exec "$root/build/Tembra_artefacts/RelWithDebInfo/Tembra" "$@"
