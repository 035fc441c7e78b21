#!/bin/bash
# Compares the symbols the shared object defines in its dynamic symbol table
# with the list of the exported interface; any difference fails.
set -eu
nm=$1 lib=$2 expected=$3
actual=$("$nm" -D --defined-only "$lib" | awk '{print $NF}' | sed 's/@.*//' | LC_ALL=C sort -u)
want=$(grep -v '^#' "$expected" | LC_ALL=C sort -u)
if [ "$actual" = "$want" ]; then
  echo "exports: $(echo "$actual" | wc -l) symbols, as listed"
  exit 0
fi
echo "exported symbols differ from $expected (< listed, > defined by the library):"
diff <(echo "$want") <(echo "$actual") || true
exit 1
