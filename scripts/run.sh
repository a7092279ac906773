#!/usr/bin/env bash
# Installs what is needed, builds Tembra and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
TEMBRA_TARGETS=Tembra bash scripts/build.sh build
exec build/Tembra_artefacts/RelWithDebInfo/Tembra "$@"
