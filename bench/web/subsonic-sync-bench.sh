#!/bin/bash
# The music apps' first sync through the REST API, as Amperfy does it:
# getArtists, getAlbumList2 alphabeticalByName 500 at a time with 4 pages at
# once, then getAlbum of every album with 8 at once, on the demo library and
# on it grown by 50,000 generated songs. Each kind of request's p50
# (getAlbumList2's full pages apart from its short ones) as a ratio to that
# of a static file of the same servers and of its median answer size, and
# the sync's cost per album at both sizes. serve.sh on a free loopback port,
# then subsonic_sync_measure.py inside it. --quick: 3 demo rounds, 5,000 songs.
#
#   bash bench/web/subsonic-sync-bench.sh [--quick] [--build-dir DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/served-run.sh"
served_run subsonic-sync TUNORA_BENCH_QUICK 1 "python3 '$here/subsonic_sync_measure.py'" -- "$@"
