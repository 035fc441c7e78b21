#!/bin/bash
# The cross build for the appliance's CPU, in one place for the test
# command's powerpc stage and serve.sh --target powerpc: the target's
# libraries from scripts/ppc-sysroot.sh (cached), then the tree configured
# by scripts/configure.sh with the powerpc toolchain, the web front end
# included, and built. Run from the top of the tree.
#
#   bash scripts/ppc-build.sh DIR [-DNAME=VALUE ...] [TARGET ...]   # no TARGET: everything
set -euo pipefail
dir=${1:?usage: ppc-build.sh DIR [-DNAME=VALUE ...] [TARGET ...]}
shift
options=()
targets=()
for argument in "$@"; do
  case "$argument" in
    -D*) options+=("$argument") ;;
    *) targets+=(--target "$argument") ;;
  esac
done
t0=$SECONDS
sysroot=$(bash scripts/ppc-sysroot.sh)
echo "powerpc: target libraries ready in $((SECONDS - t0)) s ($sysroot)"
# A build tree made against another sysroot keeps that one's paths in its cache.
if [ -e "$dir/CMakeCache.txt" ] && ! grep -qx "TUNORA_PPC_SYSROOT:PATH=$sysroot" "$dir/CMakeCache.txt"; then
  rm -rf "$dir"
fi
bash scripts/configure.sh "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/powerpc-linux-gnu.cmake \
  -DTUNORA_PPC_SYSROOT="$sysroot" -DTUNORA_BENCH=OFF -DTUNORA_FUZZ=OFF -DTUNORA_WEB=ON "${options[@]}"
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
echo "powerpc: built in $((SECONDS - t0)) s"
