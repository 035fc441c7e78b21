#!/bin/bash
# The systemd unit of a listener's own music: `cmake --install --component
# Server` puts it where systemd looks below the prefix, it runs this source
# tree's serve.sh with this build tree and the folders the README names, and
# systemd-analyze accepts it where systemd is installed.
#
#   check-service.sh <build dir> <source dir>
set -euo pipefail
build=$1 top=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tunora-service.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "service: $*"
  exit 1
}
cmake --install "$build" --prefix "$work/prefix" --component Server > "$work/install.log" ||
  { cat "$work/install.log"; fail "the install failed"; }
unit=$work/prefix/lib/systemd/system/tunora.service
[ -f "$unit" ] || fail "no unit at $unit"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
expected="/bin/bash $top/scripts/serve.sh --build-dir $build --music /srv/music --data /var/lib/tunora"
[ "$exec_start" = "$expected" ] || fail "ExecStart is '$exec_start', not '$expected'"
# What it runs is there and takes those options (its usage names them).
usage=$(bash "$top/scripts/serve.sh" --help)
for option in --build-dir --music --data; do
  grep -q -- "^$option DIR " <<< "$usage" || fail "serve.sh --help shows no $option"
done
if command -v systemd-analyze > /dev/null; then
  systemd-analyze verify "$unit" > "$work/verify.log" 2>&1 || { cat "$work/verify.log"; fail "systemd-analyze refused it"; }
  echo "ok (systemd-analyze verify accepted it)"
else
  echo "ok (no systemd-analyze here to verify it)"
fi
