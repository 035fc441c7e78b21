#!/bin/bash
# Accepts the current interface as the ABI baseline: builds the shared object
# for x86_64 and for powerpc, shows how each differs from its committed
# description in tests/abi/, and rewrites the descriptions. Commit them with
# the change that altered the interface (and its SOVERSION bump).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)

bash scripts/install-deps.sh
sysroot=$(bash scripts/ppc-sysroot.sh)

configure() {
  local dir=$1
  shift
  bash scripts/configure.sh "$dir" "$@"
  cmake --build "$dir" -j "$jobs" --target tunora_iphone
}

accept() {
  local dir=$1 cpu=$2 description=tests/abi/tunora_iphone.$2.abi
  echo "==== $cpu"
  tests/abi/check-abi.sh abidw abidiff "$dir/libtunora_iphone.so" "$description" "$top" || true
  tests/abi/check-abi.sh --write abidw abidiff "$dir/libtunora_iphone.so" "$description" "$top"
}

mkdir -p build
configure build/release
configure build/ppc -DTUNORA_BENCH=OFF -DCMAKE_TOOLCHAIN_FILE=cmake/powerpc-linux-gnu.cmake -DTUNORA_PPC_SYSROOT="$sysroot"
accept build/release x86_64
accept build/ppc powerpc
git status --short tests/abi
