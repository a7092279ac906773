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
# A relative folder is taken from the checkout, an absolute one as it is.
case $dir in
  /*) ;;
  *) dir=$PWD/$dir ;;
esac
deps=${TEMBRA_WIN_DEPS:-$HOME/.cache/tembra/mingw-w64-deps-$(sha256sum scripts/windows-deps.sh | cut -c1-16)}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

echo "== windows: libpng and libjpeg for the target"
bash scripts/windows-deps.sh "$deps"
mkdir -p "$dir"

# Wine in a prefix of this build only, quiet, with no menus, file associations or desktop
# entries written for the user.
export WINEPREFIX="$dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
export OMP_THREAD_LIMIT=1

# setup_step WHAT COMMAND...: one step of the Wine setup, its input /dev/null and its output
# kept in a log of its own; when it fails, says which step it was and shows that output.
setup_step() {
  local what=$1 log
  shift
  log="$dir/wine-setup-$(echo "$what" | tr -c 'a-z0-9\n' '-').log"
  if ! "$@" </dev/null >"$log" 2>&1; then
    echo "test-windows: $what failed ($*); its output ($log):" >&2
    cat "$log" >&2
    exit 1
  fi
}

# Wine's windows need an X display: one of its own, from the range kept for Wine.
display=""
for n in $(seq 200 209); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=$n; break; }
done
[ -n "$display" ] || { echo "test-windows: no free X display in 200-209" >&2; exit 1; }
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >"$dir/wine-setup-xvfb.log" 2>&1 &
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
if [ ! -e "/tmp/.X11-unix/X$display" ]; then
  echo "test-windows: Xvfb on :$display did not start; its output ($dir/wine-setup-xvfb.log):" >&2
  cat "$dir/wine-setup-xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== windows: wine prefix"
  setup_step "wine prefix" "$wine" wineboot -i
  setup_step "wine prefix, waiting for its server" "$wineserver" -w
fi
# Persistent while the build lists the tests and ctest runs them, so each start is quick.
# Wine's own services and the desktop process start with the first program and would keep
# its output pipe open (execute_process and ctest wait on it): start them here, on /dev/null.
# A server of this prefix still shutting down would make the new one fail to start.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
setup_step "wine server" "$wineserver" -p
# Without a window manager, Wine waits two seconds for one on every window it unmaps; the tests'
# windows are Wine's own to manage.
setup_step "wine window settings" "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
setup_step "wine start-up" "$wine" wineboot

echo "== windows: build"
bash scripts/build.sh "$dir" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
  -DTEMBRA_WIN_DEPS="$deps" -DTEMBRA_BUILD_BENCH=OFF

echo "== windows: tests under wine"
ctest --test-dir "$dir" --output-on-failure -j "$(env -u OMP_THREAD_LIMIT -u OMP_NUM_THREADS nproc)" --timeout 300 "$@"
