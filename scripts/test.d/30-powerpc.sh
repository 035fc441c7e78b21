#!/bin/bash
# The appliance's CPU: cross builds everything for 32-bit big-endian PowerPC
# and runs the whole test suite under qemu-user (the sandboxed tests make
# their mount namespace natively and run the emulated test inside it). The
# target's libraries come from scripts/ppc-sysroot.sh, cached between runs.
# The web front end's CGI programs and their tests are built and run there
# too. Benchmarks and fuzz targets stay native.
set -euo pipefail
jobs=$(nproc)
dir=build/ppc
bash scripts/ppc-build.sh "$dir" -DTUNORA_WERROR=ON
# The run proves something only if it runs the target's code.
header=$(powerpc-linux-gnu-readelf -h "$dir/libtunora_iphone.so")
for want in 'Class: *ELF32' 'Data: *.*big endian' 'Machine: *PowerPC$'; do
  grep -q "$want" <<< "$header" || { echo "powerpc: libtunora_iphone.so is no 32-bit big-endian PowerPC object"; exit 1; }
done
(cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900)
