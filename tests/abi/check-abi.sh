#!/bin/bash
# Compares the ABI of the shared object with its committed description: the
# exported functions and tables, their signatures and the types they reach
# (record layouts included). Types of the C and C++ libraries are theirs
# (not-ours.suppr): what changes inside them is left out. Any other
# difference fails; scripts/abi-accept.sh records an intended change.
#
#   check-abi.sh [--write] <abidw> <abidiff> <library> <description> <source dir>
#
# With --write the description is (re)written from the library instead.
set -euo pipefail
write=0
if [ "${1:-}" = --write ]; then
  write=1
  shift
fi
abidw=$1 abidiff=$2 lib=$3 description=$4 top=$5
suppressions=$(dirname "$0")/not-ours.suppr

current=$lib.abi
# Locations and build paths are left out so that the description only
# changes with the interface itself.
"$abidw" --headers-dir "$top/include" --headers-dir "$top/platform" --drop-private-types --exported-interfaces-only \
  --no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash --out-file "$current" "$lib"
sed -i "s|path='$top/|path='|" "$current"

if [ $write = 1 ]; then
  cp "$current" "$description"
  echo "abi: wrote $description"
  exit 0
fi
if [ ! -e "$description" ]; then
  echo "abi: no description $description; scripts/abi-accept.sh writes it"
  exit 1
fi
status=0
"$abidiff" --no-default-suppression --suppressions "$suppressions" --harmless "$description" "$current" || status=$?
if [ $status = 0 ]; then
  echo "abi: $(basename "$lib") matches $(basename "$description")"
  exit 0
fi
echo "abi: the interface differs from $description (abidiff status $status, report above)."
echo "abi: if the change is intended, bump the SOVERSION and run scripts/abi-accept.sh"
exit 1
