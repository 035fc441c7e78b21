#!/bin/bash
# Every stored format end to end (tests/web/own-formats.sh): a folder of one
# song per format through serve.sh --music, the scanner, the API and the
# page's stream. Native only: the powerpc build decodes MP3 and FLAC alone,
# which web_cgi_test checks under emulation. Needs the native build.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
build=${TUNORA_WEB_BUILD_DIR:-build/release}
[ -d "$build" ] || { echo "48-web-formats: no build tree at $build: run after the native build" >&2; exit 1; }
bash tests/web/own-formats.sh "$(cd "$build" && pwd)"
