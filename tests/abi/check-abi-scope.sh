#!/bin/bash
# Shows what the ABI check watches. A change inside a type of the C++ or C
# library (std::string, FILE) passes; a std::string parameter that becomes
# another type fails; a library built from a copy of the sources in which one
# _PLAYLIST_REC field has another type and one export is gone fails, and the
# report names both.
#
#   check-abi-scope.sh <abidw> <abidiff> <description> <source dir> [cmake options...]
#
# The cmake options choose the compiler (and the cross toolchain) of the
# build under test.
set -euo pipefail
abidw=$1 abidiff=$2 description=$3 top=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tunora-abi.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Their insides are not ours: a member moved in FILE's struct or in
# std::string is left out, while without the suppressions the same edit is
# seen. (A CPU's debug information may keep both opaque; then its
# description holds nothing of theirs.)
moved="layout-offset-in-bits='8'>"
sed -z -e "s/layout-offset-in-bits='[0-9]*'>\(\n *<var-decl name='_IO_read_ptr'\)/$moved\1/" \
  -e "s/layout-offset-in-bits='[0-9]*'>\(\n *<var-decl name='_M_string_length'\)/$moved\1/" \
  "$description" > "$work/libraries-changed.abi"
if cmp -s "$description" "$work/libraries-changed.abi"; then
  echo "abi-scope: $(basename "$description") spells out no member of FILE or std::string"
else
  if "$abidiff" --no-default-suppression --harmless "$description" "$work/libraries-changed.abi" > /dev/null; then
    echo "abi-scope: abidiff sees no change in the edited std::string and FILE"
    exit 1
  fi
  "$abidiff" --no-default-suppression --suppressions "$here/not-ours.suppr" --harmless "$description" \
    "$work/libraries-changed.abi" || { echo "abi-scope: a change inside std::string or FILE fails the check"; exit 1; }
  echo "abi-scope: changes inside std::string and FILE are left out"
fi

# The suppressions leave the signatures alone: the playlist export's user
# parameter, a const std::string&, turned into an int still fails.
int_type=$(sed -n "s/.*<parameter type-id='\([0-9a-f]*\)' name='shared'\/>.*/\1/p" "$description" | head -1)
sed "s/<parameter type-id='[0-9a-f]*' name='user'\/>/<parameter type-id='$int_type' name='user'\/>/" \
  "$description" > "$work/signature-changed.abi"
if [ -z "$int_type" ] || cmp -s "$description" "$work/signature-changed.abi"; then
  echo "abi-scope: the edit of IPhoneCreateEmptyPlaylist's parameters did not apply to $description"
  exit 1
fi
if "$abidiff" --no-default-suppression --suppressions "$here/not-ours.suppr" --harmless "$description" \
  "$work/signature-changed.abi" > /dev/null; then
  echo "abi-scope: a std::string parameter that became an int passes the check"
  exit 1
fi
echo "abi-scope: a changed parameter of a std::string type still fails"

mkdir "$work/src"
tar -C "$top" --exclude=./build --exclude=./.git --exclude=node_modules -cf - . | tar -C "$work/src" -xf -

# mutate <file> <sed expression> <text the file must then hold>
mutate() {
  sed -i "$2" "$work/src/$1"
  grep -q -- "$3" "$work/src/$1" || { echo "abi-scope: the change to $1 did not apply"; exit 1; }
}
mutate platform/playlist_rec.h 's/^  uint32_t ulBitrate; /  int32_t ulBitrate;  /' '^  int32_t ulBitrate;'
mutate cmake/exports.map '/^ *GetByte;$/d' 'ParseMPEG;'
if grep -q '^ *GetByte;$' "$work/src/cmake/exports.map"; then
  echo "abi-scope: GetByte is still exported"
  exit 1
fi

cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNORA_BUILD_SIM=OFF \
  -DTUNORA_INSTALL=OFF "$@" > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" --target tunora_iphone -j 4 > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

status=0
"$here/check-abi.sh" "$abidw" "$abidiff" "$work/build/libtunora_iphone.so" "$description" "$work/src" \
  > "$work/report" 2>&1 || status=$?
cat "$work/report"
if [ $status = 0 ]; then
  echo "abi-scope: the check passed a library with a changed _PLAYLIST_REC and without GetByte"
  exit 1
fi
for want in "_PLAYLIST_REC" "ulBitrate" "GetByte"; do
  grep -q "$want" "$work/report" || { echo "abi-scope: the report does not name $want"; exit 1; }
done
echo "abi-scope: the changed _PLAYLIST_REC field and the removed export both fail the check"
