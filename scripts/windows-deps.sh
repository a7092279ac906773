#!/usr/bin/env bash
# Builds libpng, libjpeg and SQLite for 64-bit Windows from Debian's own source packages and installs
# them, static only, into a prefix that is kept between builds: scripts/windows-deps.sh PREFIX
# Debian's JUCE leaves libpng and libjpeg to the system; Debian ships none of the three for
# MinGW-w64.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
prefix=$(realpath -m "$1")
stamp="$prefix/.built-from"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# Clones on one machine may share the prefix: one run builds it at a time, the others wait for
# it and then find it built.
mkdir -p "$(dirname "$prefix")"
exec 9> "$prefix.lock"
flock 9

# The stamp names the recipe; a change of this script rebuilds the libraries.
recipe=$(sha256sum "$0" | cut -c1-16)
if [ -f "$stamp" ] && [ "$(head -n1 "$stamp")" = "$recipe" ] \
   && [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/lib/libsqlite3.a" ]; then
  exit 0
fi

work="$prefix.work"
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/sources.list.d" "$work/apt/lists/partial" "$work/src"

# Source entries derived from the machine's own binary entries, in a private apt state so the
# system's configuration is left alone.
: > "$work/apt/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" >> "$work/apt/sources.list"
done
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$work/apt/sources.list.d/$(basename "$f")"
done

apt_opts=(-o Dir::Etc::SourceList="$work/apt/sources.list"
          -o Dir::Etc::SourceParts="$work/apt/sources.list.d"
          -o Dir::State::Lists="$work/apt/lists"
          -o APT::Sandbox::User=root -qq)
apt-get "${apt_opts[@]}" update > "$work/apt-update.log" 2>&1 || { cat "$work/apt-update.log" >&2; exit 1; }

# The newest version whose files the mirror really has: an index may list a version whose
# files are gone, so older ones are tried in turn. A mirror that failed for a moment (the
# update then leaves an index out, or a download fails) is asked again, twice at most.
fetch_source() {
  local package=$1 version round
  for round in 1 2 3; do
    if [ "$round" -gt 1 ]; then
      sleep 10
      apt-get "${apt_opts[@]}" update > "$work/apt-update.log" 2>&1 || true
    fi
    for version in $(apt-cache "${apt_opts[@]}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV | uniq); do
      if (cd "$work/src" && apt-get "${apt_opts[@]}" source "$package=$version" > "$work/apt-source.log" 2>&1); then
        return 0
      fi
    done
  done
  echo "windows-deps: no source of $package could be fetched" >&2
  cat "$work/apt-update.log" "$work/apt-source.log" >&2 2>/dev/null || true
  return 1
}
fetch_source libpng1.6
fetch_source libjpeg-turbo
fetch_source sqlite3

png_src=$(find "$work/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)
jpeg_src=$(find "$work/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)
sqlite_src=$(find "$work/src" -maxdepth 1 -type d -name 'sqlite3-*' | head -n1)

# libjpeg-turbo's Windows jconfig.h leaves out its "boolean" typedef when the Windows headers
# came first (they define one globally). JUCE includes jpeglib.h inside a namespace and then
# names that namespace's boolean, so the typedef must always be there. Windows's boolean is
# unsigned char too, so the library's ABI is the same either way.
sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1  /* always: JUCE includes this header inside a namespace */|' \
  "$jpeg_src/win/jconfig.h.in"
grep -q '^#if 1  /\* always' "$jpeg_src/win/jconfig.h.in"

common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain"
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
command -v ccache >/dev/null && common+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)

# Static zlib, so the program needs no zlib1.dll.
cmake -S "$png_src" -B "$work/build-png" "${common[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
  -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a >/dev/null
cmake --build "$work/build-png" --parallel "$(env -u OMP_THREAD_LIMIT -u OMP_NUM_THREADS nproc)" >/dev/null
cmake --install "$work/build-png" >/dev/null

cmake -S "$jpeg_src" -B "$work/build-jpeg" "${common[@]}" \
  -Wno-dev -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
  -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_INSTALL_BINDIR="$work/unused-bin" >/dev/null
cmake --build "$work/build-jpeg" --parallel "$(env -u OMP_THREAD_LIMIT -u OMP_NUM_THREADS nproc)" >/dev/null
cmake --install "$work/build-jpeg" >/dev/null
# JUCE asks for the library's internal declarations too, as Debian's libjpeg-dev provides them.
install -m 644 "$jpeg_src/jpegint.h" "$prefix/include/"

# SQLite: the one-file amalgamation is generated by the source tree's own tools (built for this
# machine, with tclsh), then compiled for the target.
mkdir -p "$work/build-sqlite"
(cd "$work/build-sqlite" && "$sqlite_src/configure" --disable-tcl >/dev/null && make -j"$(env -u OMP_THREAD_LIMIT -u OMP_NUM_THREADS nproc)" sqlite3.c >/dev/null)
cc=(x86_64-w64-mingw32-gcc-posix)
command -v ccache >/dev/null && cc=(ccache "${cc[@]}")
"${cc[@]}" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -c "$work/build-sqlite/sqlite3.c" \
  -o "$work/build-sqlite/sqlite3.o"
x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" "$work/build-sqlite/sqlite3.o"
install -m 644 "$work/build-sqlite/sqlite3.h" "$prefix/include/"

{ echo "$recipe"; basename "$png_src"; basename "$jpeg_src"; basename "$sqlite_src"; } > "$stamp"
rm -rf "$work"
echo "windows-deps: $(tail -n +2 "$stamp" | tr '\n' ' ')in $prefix"
