#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh DIR [cmake options...]
# TEMBRA_TARGETS, when set, names the targets to build (all by default).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # One cache for every build folder and every clone: paths inside the checkout count relative
  # to it, and the build folder is left out of the key (objects taken from another clone's
  # folder keep that folder as their debug information's working directory).
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
# nproc obeys OMP_THREAD_LIMIT, which the test scripts set for Tesseract.
cmake --build "$dir" --parallel "$(env -u OMP_THREAD_LIMIT -u OMP_NUM_THREADS nproc)" ${TEMBRA_TARGETS:+--target $TEMBRA_TARGETS}
