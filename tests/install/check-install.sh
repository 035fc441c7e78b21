#!/bin/bash
# Installs a build into a temporary prefix and builds the host example of the
# README ("Linking a host") against the installed tree, once through
# find_package and once through pkg-config, and once on the plain command
# line against the build tree; each host must print the root menu and the
# seek offset of a small MP3 file.
#
#   check-install.sh <build dir> <source dir> <c++ compiler> [compiler and linker flags...]
set -euo pipefail
build=$1 top=$2 cxx=$3
shift 3
flags=("$@")
work=$(mktemp -d "${TMPDIR:-/tmp}/tunora-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() {
  echo "install: $*"
  [ -s "$work/install.log" ] && sed 's/^/install log: /' "$work/install.log"
  exit 1
}
# A step that fails without a word of its own still says where, with the log.
trap 'fail "line $LINENO failed (status $?)"' ERR

# A plain install is the library and what a host compiles against, nothing
# that could be linked by accident; the stand-in comes only on request.
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
libdir=$(dirname "$(find "$prefix" -name 'libtunora_iphone.so.1.*' | head -1)")
[ -n "$libdir" ] && [ "$libdir" != . ] || fail "no libtunora_iphone.so.1.x.y installed"
for unwanted in 'libtunora_platform*' '*.a' 'tunora' 'tunora-sim'; do
  found=$(find "$prefix" -name "$unwanted")
  [ -z "$found" ] || fail "a plain install holds $found"
done
soname=$(readelf -d "$libdir"/libtunora_iphone.so.1.* | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libtunora_iphone.so.1 ] || fail "SONAME is '$soname'"
[ "$(readlink "$libdir/libtunora_iphone.so.1")" = "$(basename "$libdir"/libtunora_iphone.so.1.*)" ] ||
  fail "libtunora_iphone.so.1 does not link to the versioned file"
[ "$(readlink "$libdir/libtunora_iphone.so")" = libtunora_iphone.so.1 ] ||
  fail "libtunora_iphone.so does not link to libtunora_iphone.so.1"
cmake --install "$build" --prefix "$prefix" --component Sim >> "$work/install.log"

# The example and its CMakeLists.txt, as the README shows them.
mkdir "$work/host"
# One awk reads the file to the block's end: a reader that left a pipe early
# would kill the writer with SIGPIPE, which pipefail makes a failure.
block() {
  awk -v lang="$1" '/^## Linking a host/ { section = 1; next } section && /^## / { exit }
    section && $0 == "```" lang { on = 1; next } on && /^```/ { exit } on' "$top/README.md"
}
block cpp > "$work/host/host.cpp"
block cmake > "$work/host/CMakeLists.txt"
[ -s "$work/host/host.cpp" ] && [ -s "$work/host/CMakeLists.txt" ] || fail "no example in README.md"

# 150 frames of MPEG-1 Layer III, 128 kbit/s, 44.1 kHz: 417 bytes each.
frame() {
  printf '\xff\xfb\x90\x00'
  head -c 413 /dev/zero
}
for _ in $(seq 150); do frame; done > "$work/song.mp3"
want=$(printf '%s\n' musiclib_music_all musiclib_music_file musiclib_music_album musiclib_music_aa \
  musiclib_music_ca musiclib_music_genre musiclib_random musiclib_music_latestalbum 41700)

# run <how> <host program> [environment...]
run() {
  local how=$1 program=$2 got
  shift 2
  got=$(env "$@" "$program" "$work/song.mp3") || fail "the host built through $how failed: $got"
  [ "$got" = "$want" ] || fail "the host built through $how printed:
$got"
  echo "install: the host built through $how runs"
}

cmake -S "$work/host" -B "$work/host-cmake" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="${flags[*]}" -DCMAKE_EXE_LINKER_FLAGS="${flags[*]}" > "$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log"; fail "find_package did not configure"; }
cmake --build "$work/host-cmake" > "$work/cmake-build.log" 2>&1 || { cat "$work/cmake-build.log"; fail "build failed"; }
run find_package "$work/host-cmake/host"

# Version 1.x answers for 1 only: a host that wants another SOVERSION is refused.
mkdir "$work/host2"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(host2 CXX)\nfind_package(TunoraIphone 2 REQUIRED)\n' \
  > "$work/host2/CMakeLists.txt"
if cmake -S "$work/host2" -B "$work/host2-build" -DCMAKE_PREFIX_PATH="$prefix" > "$work/cmake2.log" 2>&1; then
  fail "find_package(TunoraIphone 2) accepted version 1"
fi

pc=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs tunora_iphone tunora_platform) ||
  fail "pkg-config does not find tunora_iphone and tunora_platform"
# shellcheck disable=SC2086 # pkg-config's answer is a list of words
"$cxx" -std=c++17 "${flags[@]}" "$work/host/host.cpp" $pc -o "$work/host-pkgconfig"
run pkg-config "$work/host-pkgconfig" LD_LIBRARY_PATH="$libdir"

"$cxx" -std=c++17 "${flags[@]}" "$work/host/host.cpp" -I"$top/include" -L"$build" -L"$build/sim" -ltunora_iphone \
  -ltunora_platform -o "$work/host-plain"
run "the plain command line" "$work/host-plain" LD_LIBRARY_PATH="$build:$build/sim"
