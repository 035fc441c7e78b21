#!/bin/bash
# The accounts of a server started with scripts/serve.sh --music DIR --data DATA:
# lists, adds, removes and changes users in DATA, whether the server runs or
# not. A password is read from standard input (without echo on a terminal),
# never taken from the command line.
#
#   bash scripts/users.sh [--data DATA] [--build-dir DIR] list
#   bash scripts/users.sh [--data DATA] [--build-dir DIR] add NAME [--admin]
#   bash scripts/users.sh [--data DATA] [--build-dir DIR] password NAME
#   bash scripts/users.sh [--data DATA] [--build-dir DIR] remove NAME
#
# --data DATA       the server's data folder (default /var/lib/tunora)
# --build-dir DIR   the build tree serve.sh used (default build/release)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

data=/var/lib/tunora
build=$top/build/release
arguments=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --data) data=${2:?--data needs a folder}; shift 2 ;;
    --build-dir) build=${2:?--build-dir needs a folder}; shift 2 ;;
    -h | --help) awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) break ;;
  esac
done
command=${1:-}
shift || true
case "$command" in
  list) [ $# = 0 ] || { echo "users: list takes nothing more" >&2; exit 2; }; sim=(list-users) ;;
  add)
    name=${1:?users: add needs a name}
    shift
    sim=(add-user "$name")
    for flag in "$@"; do
      case "$flag" in --admin) sim+=(--admin) ;; *) echo "users: add takes only --admin after the name" >&2; exit 2 ;; esac
    done
    ;;
  password | remove)
    [ $# = 1 ] || { echo "users: $command takes a name" >&2; exit 2; }
    sim=("$([ "$command" = password ] && echo set-password || echo remove-user)" "$1")
    ;;
  *) echo "users: say list, add, password or remove (try --help)" >&2; exit 2 ;;
esac
[ -d "$data/appliance" ] || { echo "users: no server data in $data (start serve.sh --music ... --data $data once)" >&2; exit 1; }
data=$(cd "$data" && pwd -P)
build=$(cd "$build" && pwd) || exit 1
for program in sim/tunora-sim tools/private_mounts/tunora-private-run; do
  [ -x "$build/$program" ] || { echo "users: no $program in $build (serve.sh builds it)" >&2; exit 1; }
done

# The database's paths are those the server sees: the same private view,
# a namespace of its own even when called from the server's (its --run).
if [ "${TUNORA_USERS_INSIDE:-}" != 1 ]; then
  exec env TUNORA_USERS_INSIDE=1 "$build/tools/private_mounts/tunora-private-run" --keep "$top" --keep "$build" \
    --keep "$data" -- bash "$0" "${arguments[@]}"
fi
source "$top/web/server/own-music.sh"
own_music_bind "$data"
# As the account the appliance's files belong to (the programs' one).
own_music_as "$(stat -c %u "$data/appliance")" "$(stat -c %g "$data/appliance")" \
  "$(own_music_tool sim/tunora-sim)" --root "$own_music_root" "${sim[@]}"
