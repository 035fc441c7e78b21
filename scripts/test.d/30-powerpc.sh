#!/bin/bash
# The appliance's CPU: cross builds everything for 32-bit big-endian PowerPC
# and runs the whole test suite under qemu-user (the sandboxed tests make
# their mount namespace natively and run the emulated test inside it). The
# target's libraries come from scripts/ppc-sysroot.sh, cached between runs.
# Benchmarks and fuzz targets stay native.
set -euo pipefail
jobs=$(nproc)
dir=build/ppc
mkdir -p build
t0=$SECONDS
sysroot=$(bash scripts/ppc-sysroot.sh)
echo "powerpc: target libraries ready in $((SECONDS - t0)) s ($sysroot)"
# A build tree made against another sysroot keeps that one's paths in its cache.
if [ -e "$dir/CMakeCache.txt" ] && ! grep -qx "TUNORA_PPC_SYSROOT:PATH=$sysroot" "$dir/CMakeCache.txt"; then
  rm -rf "$dir"
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/powerpc-linux-gnu.cmake \
  -DTUNORA_PPC_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNORA_WERROR=ON \
  -DTUNORA_BENCH=OFF -DTUNORA_FUZZ=OFF -DTUNORA_WEB=OFF \
  > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$jobs"
echo "powerpc: built in $((SECONDS - t0)) s"
# The run proves something only if it runs the target's code.
header=$(powerpc-linux-gnu-readelf -h "$dir/libtunora_iphone.so")
for want in 'Class: *ELF32' 'Data: *.*big endian' 'Machine: *PowerPC$'; do
  grep -q "$want" <<< "$header" || { echo "powerpc: libtunora_iphone.so is no 32-bit big-endian PowerPC object"; exit 1; }
done
(cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900)
