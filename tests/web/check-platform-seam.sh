#!/bin/bash
# The front end reaches the appliance only through interfaces the appliance
# provides: the platform's SDK and music library headers (platform/) and the
# front end's own (web/cgi/catalog/music_catalog.h, which the platform's
# catalogue library implements). No file of web/cgi includes the stand-in's
# own headers, which exist only where the stand-in does.
#
#   check-platform-seam.sh SOURCE_DIR
set -euo pipefail
top=$1
[ -d "$top/web/cgi" ] || { echo "platform-seam: no web/cgi in $top"; exit 1; }
if found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*/)?tunora_sim/' "$top/web/cgi"); then
  echo "platform-seam: the front end includes the stand-in's headers:"
  echo "$found"
  exit 1
fi
if found=$(grep -rn 'sim/include' "$top/web/cgi" --include=CMakeLists.txt); then
  echo "platform-seam: the front end's build searches the stand-in's headers:"
  echo "$found"
  exit 1
fi
echo "platform-seam: no file of web/cgi includes the stand-in's headers"
