#!/bin/bash
# No program or library of the build tree or of an install searches the
# current folder or a folder relative to it for its libraries: every RUNPATH
# and RPATH entry is absolute or starts at $ORIGIN, and none is empty (an
# empty entry means the current folder). The two programs that had one are
# also started from a folder that holds planted libraries of their names.
#
#   check-runpath.sh <build dir>
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tunora-runpath.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "runpath: $*"
  exit 1
}

prefix=$work/prefix
for component in "" Sim Tools; do
  cmake --install "$build" --prefix "$prefix" ${component:+--component "$component"} > /dev/null
done

checked=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] || continue
  paths=$(readelf -d "$file" 2> /dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  checked=$((checked + 1))
  [ -n "$paths" ] || continue
  IFS=: read -r -a entries <<< "$paths:"
  # "a:b:" splits into a, b; an empty entry anywhere stays one.
  [ "${paths: -1}" != : ] && [ "${paths:0:1}" != : ] && [[ $paths != *::* ]] ||
    fail "$file searches the current folder (RUNPATH '$paths')"
  for entry in "${entries[@]}"; do
    case $entry in
      /* | '$ORIGIN' | '$ORIGIN/'*) ;;
      *) fail "$file searches a folder relative to the current one: '$entry' (RUNPATH '$paths')" ;;
    esac
  done
done < <(find "$build" "$prefix" -type f -not -name '*.o' -not -path '*/CMakeFiles/*' -print0)
[ "$checked" -gt 10 ] || fail "only $checked ELF files found under $build and $prefix"

# Planted libraries in the working folder are never loaded.
mkdir "$work/planted"
for library in libjsoncpp.so.25 libtunora_platform.so.1 libtunora_iphone.so.1; do
  echo "planted" > "$work/planted/$library"
done
for program in "$build/tools/tunora" "$build/sim/tunora-sim" "$prefix/bin/tunora" "$prefix/bin/tunora-sim"; do
  (cd "$work/planted" && "$program" --help > /dev/null 2> "$work/errors") ||
    fail "$program --help failed from a folder of planted libraries: $(head -3 "$work/errors")"
done
echo "runpath: $checked ELF files checked; none searches the current folder"
