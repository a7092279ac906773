#!/usr/bin/env bash
# Builds Tembra.exe and the test suites for 64-bit Windows with MinGW-w64 and runs the suites
# under Wine: scripts/test-windows.sh [ctest options...]
# TEMBRA_WIN_BUILD names the build folder (build-win), TEMBRA_WIN_DEPS the prefix of the
# cross-built libpng, libjpeg and SQLite (kept in ~/.cache between builds, one prefix for each
# version of scripts/windows-deps.sh, so that clones of different versions never rebuild each
# other's).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${TEMBRA_WIN_BUILD:-build-win}
deps=${TEMBRA_WIN_DEPS:-$HOME/.cache/tembra/mingw-w64-deps-$(sha256sum scripts/windows-deps.sh | cut -c1-16)}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

echo "== windows: libpng and libjpeg for the target"
bash scripts/windows-deps.sh "$deps"
mkdir -p "$dir"

# Wine in a prefix of this build only, quiet, with no menus, file associations or desktop
# entries written for the user.
export WINEPREFIX="$PWD/$dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
export OMP_THREAD_LIMIT=1

# Wine's windows need an X display: one of its own, from the range kept for Wine.
display=""
for n in $(seq 200 209); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=$n; break; }
done
[ -n "$display" ] || { echo "test-windows: no free X display in 200-209" >&2; exit 1; }
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!

# A wineserver left behind keeps ctest waiting for its children: this script starts its own
# and ends it on every way out.
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== windows: wine prefix"
  "$wine" wineboot -i >/dev/null 2>&1
  "$wineserver" -w
fi
# Persistent while the build lists the tests and ctest runs them, so each start is quick.
# Wine's own services and the desktop process start with the first program and would keep
# its output pipe open (execute_process and ctest wait on it): start them here, on /dev/null.
# A server of this prefix still shutting down would make the new one fail to start.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
"$wineserver" -p
# Without a window manager, Wine waits two seconds for one on every window it unmaps; the tests'
# windows are Wine's own to manage.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
"$wine" wineboot </dev/null >/dev/null 2>&1

echo "== windows: build"
bash scripts/build.sh "$dir" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
  -DTEMBRA_WIN_DEPS="$deps" -DTEMBRA_BUILD_BENCH=OFF

echo "== windows: tests under wine"
ctest --test-dir "$dir" --output-on-failure -j "$(env -u OMP_THREAD_LIMIT -u OMP_NUM_THREADS nproc)" --timeout 300 "$@"
