#!/bin/bash
# The cross build for the appliance's CPU, in one place for the test
# command's powerpc stage and serve.sh --target powerpc: the target's
# libraries from scripts/ppc-sysroot.sh (cached), then CMake with the
# powerpc toolchain, the web front end included.
#
#   bash scripts/ppc-build.sh DIR [TARGET ...]    # no TARGET: everything
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?ppc-build: name the build folder}
shift
t0=$SECONDS
sysroot=$(bash "$top/scripts/ppc-sysroot.sh")
echo "powerpc: target libraries ready in $((SECONDS - t0)) s ($sysroot)"
mkdir -p "$(dirname "$dir")"
# A build tree made against another sysroot keeps that one's paths in its cache.
if [ -e "$dir/CMakeCache.txt" ] && ! grep -qx "TUNORA_PPC_SYSROOT:PATH=$sysroot" "$dir/CMakeCache.txt"; then
  rm -rf "$dir"
fi
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/powerpc-linux-gnu.cmake" \
  -DTUNORA_PPC_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNORA_WERROR=ON \
  -DTUNORA_BENCH=OFF -DTUNORA_FUZZ=OFF -DTUNORA_WEB=ON \
  > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
echo "powerpc: built in $((SECONDS - t0)) s"
