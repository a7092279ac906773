#!/usr/bin/env bash
# Installs the Debian packages Tembra needs: scripts/setup.sh [run|test]
#   run   what building and running the program needs (scripts/run.sh)
#   test  that and what the tests add (scripts/test.sh; the default): GoogleTest and Google
#         Benchmark, clang for the sanitizers and the fuzzers, Xvfb and two window managers,
#         MinGW-w64 and Wine for the Windows build
set -euo pipefail
part=${1:-test}

run_packages=(
  build-essential cmake ninja-build pkg-config ccache
  juce-modules-source libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev fontconfig
  libx11-dev libxext-dev libxcomposite-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libsqlite3-dev libpng-dev libjpeg-dev
  libtesseract-dev libleptonica-dev tesseract-ocr-eng
  fonts-dejavu-core fonts-liberation2
  xdg-utils
)
test_packages=(
  git sqlite3 python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xfonts-base x11-utils openbox twm libxtst-dev fonts-noto-core fonts-open-sans
  iproute2 util-linux
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev tcl
)

case $part in
  run)  packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)    echo "usage: scripts/setup.sh [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Fonts just installed are not in the font cache yet, and until they are every program that
# uses fontconfig scans them again at its start: openbox then takes seconds to get ready. Quick
# when the cache is current; without root it brings the user's own cache up to date.
fc-cache
