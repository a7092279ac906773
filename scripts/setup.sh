#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tembra needs.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache git
  juce-modules-source libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxcomposite-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libsqlite3-dev sqlite3 libpng-dev libjpeg-dev
  libtesseract-dev libleptonica-dev tesseract-ocr-eng
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xfonts-base x11-utils openbox twm fonts-dejavu-core fonts-liberation2 fonts-noto-core fonts-open-sans libxtst-dev
  iproute2 util-linux python3
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev tcl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
