#!/bin/bash
# getcover.cgi does not load GraphicsMagick at its start: no DT_NEEDED entry
# of the program names it, and the scaler module beside it carries the
# entry the program looks up (where the image libraries are shared, the
# module is what needs them). That the module really scales is shown by
# the cover tests, which scale through the program.
#
#   check-cover-links.sh READELF PROGRAM MODULE
set -euo pipefail
readelf=$1 program=$2 module=$3
fail() {
  echo "cover-links: $*"
  exit 1
}
needed() { "$readelf" -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

program_needs=$(needed "$program")
[ -n "$program_needs" ] || fail "no DT_NEEDED entries read from $program"
if grep -Ei 'magick|jpeg|png|tiff|webp|lcms|freetype|xml2' <<< "$program_needs"; then
  fail "$(basename "$program") loads image libraries at its start (above)"
fi
[ "$(dirname "$program")" = "$(dirname "$module")" ] || fail "the module is not beside the program"
# Whole outputs in variables: grep -q ending a pipe early would fail it under pipefail.
exported=$("$readelf" --dyn-syms -W "$module")
grep -Eq ' FUNC +GLOBAL +DEFAULT +[0-9]+ tunora_cover_scale$' <<< "$exported" ||
  fail "$(basename "$module") does not export tunora_cover_scale"
module_needs=$(needed "$module")
# A shared GraphicsMagick comes in through the module only; a static one
# (the appliance's build) is inside it.
if ! grep -qi magick <<< "$module_needs"; then
  symbols=$("$readelf" -s -W "$module")
  grep -q Magick <<< "$symbols" ||
    fail "$(basename "$module") holds no GraphicsMagick, neither linked nor inside it"
fi
echo "cover-links: $(basename "$program") needs $(wc -l <<< "$program_needs") libraries, none of them an image library"
