#!/bin/bash
# A listener's own music (serve.sh --music DIR --data DIR) on a small folder
# of MP3s, started twice (tests/web/own-music.sh): natively, then with the
# appliance CPU's programs (the powerpc stage's tree). Needs the native build.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
build=${TUNORA_WEB_BUILD_DIR:-build/release}
[ -d "$build" ] || { echo "48-web-music: no build tree at $build: run after the native build" >&2; exit 1; }
build=$(cd "$build" && pwd)
status=0
echo "48-web-music: native"
bash tests/web/own-music.sh "$build" || status=1
echo "48-web-music: powerpc"
bash tests/web/own-music.sh "$build" --target powerpc || status=1
exit "$status"
