#!/bin/bash
# A host's own build that takes the library in with add_subdirectory: it gets
# TunoraIphone::tunora_iphone and nothing else (no stand-in, tool or test),
# and the configure step asks for no package but JsonCpp: the others are
# disabled here, so any search for them fails the configure.
#
#   check-subdirectory.sh <source dir> <c compiler> <c++ compiler>
set -euo pipefail
top=$1 cc=$2 cxx=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/tunora-subdirectory.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/host"
cat > "$work/host/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(host C CXX)
add_subdirectory("$top" tunora)
foreach(target tunora_platform tunora tunora-sim session_test music_list_bench)
  if(TARGET \${target})
    message(FATAL_ERROR "the library as a subdirectory builds \${target}")
  endif()
endforeach()
if(NOT TARGET TunoraIphone::tunora_iphone)
  message(FATAL_ERROR "no TunoraIphone::tunora_iphone")
endif()
CMAKE

disabled=()
for package in GTest benchmark CLI11 SQLite3 PkgConfig; do
  disabled+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=TRUE")
done
cmake -S "$work/host" -B "$work/build" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "${disabled[@]}" \
  > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; echo "subdirectory: configure failed"; exit 1; }
cmake --build "$work/build" --target tunora_iphone -j 4 > "$work/build.log" 2>&1 ||
  { cat "$work/build.log"; echo "subdirectory: the library did not build"; exit 1; }
[ -e "$work/build/tunora/libtunora_iphone.so.1" ] || { echo "subdirectory: no libtunora_iphone.so.1"; exit 1; }
echo "subdirectory: the library alone builds inside a host's project, needing only JsonCpp"
