#!/bin/bash
# The private namespace keeps a clone's trees reachable wherever the clone
# lies, with or without /var/services on the machine, as root and as an
# unprivileged user. Each case fakes the machine in a mount namespace of its
# own: a /tmp and /var with traces of the machine's files, the clone's
# location, and a copy of the runner inside the clone's build tree.
#
# usage: locations-test.sh RUNNER
set -u

if [ "${1:-}" != --case ]; then
  runner=${1:?usage: locations-test.sh RUNNER}
  if [ "$(id -u)" = 0 ]; then
    outer=(unshare --mount --propagation private)
    users="root nobody"
  elif unshare --user --map-root-user --mount true 2>/dev/null; then
    outer=(unshare --user --map-root-user --mount --propagation private)
    users="root"  # no other ids are mapped to switch to
  else
    echo "locations: skipped: needs root or unprivileged user namespaces" >&2
    exit 77
  fi
  failed=0
  ran=0
  for location in /tmp/clone /var/tmp/clone /root/clone /home/dev/clone /srv/clone; do
    for services in present absent; do
      for user in $users; do
        # Nobody cannot reach a clone in root's home, as on any machine.
        [ "$location/$user" = /root/clone/nobody ] && continue
        label="clone in $location, /var/services $services, as $user"
        if "${outer[@]}" "$BASH" "$0" --case "$runner" "$location" "$services" "$user" 3<"$runner"; then
          echo "ok:   $label"
        else
          echo "FAIL: $label"
          failed=1
        fi
        ran=$((ran + 1))
      done
    done
  done
  echo "$ran cases"
  exit $failed
fi

# One case, in its own namespace; the runner arrives open on descriptor 3.
runner_name=$(basename "$2")
location=$3
services=$4
user=$5
problem() {
  echo "  $*" >&2
  bad=1
}
bad=0

# The machine: its own files in /tmp and /var, /var/services or none.
mount -t tmpfs -o mode=1777 machine-tmp /tmp
echo machine >/tmp/machine-file
mount -t tmpfs -o mode=0755 machine-var /var
mkdir -p /var/tmp /var/lib
chmod 1777 /var/tmp
echo machine >/var/lib/machine-file
ln -s /run /var/run
if [ "$services" = present ]; then
  mkdir /var/services
  echo machine >/var/services/machine-file
fi
case $location in
  /root/* | /home/* | /srv/*)
    top=/$(echo "$location" | cut -d/ -f2)
    [ -d "$top" ] || { echo "  no $top on this machine" >&2; exit 0; }
    mount -t tmpfs -o mode=0755 machine-home "$top"
    ;;
esac

# The clone: a source tree and a build tree holding the runner.
tree=$location
mkdir -p "$tree/src" "$tree/build/tests"
echo source >"$tree/src/marker"
cp /proc/self/fd/3 "$tree/build/$runner_name"
chmod 0755 "$tree/build/$runner_name"
exec 3<&-
as=()
if [ "$user" = nobody ]; then
  chown -R nobody:nogroup "$tree"
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
case $tree in
  /tmp/*) tmp_view=$(echo "$tree" | cut -d/ -f3) ;;
  *) tmp_view= ;;
esac

inside='
  tree=$1 tmp_view=$2
  bad=0
  problem() { echo "  inside: $*" >&2; bad=1; }
  [ "$3" = "x y" ] || problem "arguments changed: $3"
  [ "${PASSED:-}" = "a b" ] || problem "environment not passed through"
  [ "${TUNORA_PRIVATE_MOUNTS:-}" = 1 ] || problem "TUNORA_PRIVATE_MOUNTS not set"
  [ "$(pwd -P)" = "$tree/build/tests" ] || problem "working folder is $(pwd -P)"
  [ -f "$tree/src/marker" ] || problem "source tree not reachable"
  [ -x "$tree/build/'"$runner_name"'" ] || problem "build tree not reachable"
  [ "$(ls -A /tmp)" = "$tmp_view" ] || problem "/tmp holds: $(ls -A /tmp)"
  [ "$(stat -c %a /tmp)" = 1777 ] || problem "/tmp has mode $(stat -c %a /tmp)"
  [ -d /var/services ] && [ -z "$(ls -A /var/services)" ] || problem "/var/services is not empty"
  [ -f /var/lib/machine-file ] && [ -L /var/run ] || problem "the rest of /var is not the machine'"'"'s"
  [ -w /var/tmp ] || problem "/var/tmp not writable"
  touch /tmp/private-file /var/services/music "$tree/build/written-inside" || problem "cannot write"
  exit $bad
'
cd "$tree/build/tests" || exit 1
PASSED="a b" "${as[@]}" "$tree/build/$runner_name" --keep "$tree/src" --keep "$tree/build" -- \
  bash -c "$inside" inside "$tree" "$tmp_view" "x y" || problem "the command failed inside"
"${as[@]}" "$tree/build/$runner_name" --keep "$tree/build" -- sh -c 'exit 42'
[ $? = 42 ] || problem "the command's exit code is not passed on"

# Nothing of it shows outside, what was written to the kept tree stays.
[ -f /tmp/machine-file ] && [ ! -e /tmp/private-file ] || problem "the private /tmp showed outside"
if [ "$services" = present ]; then
  [ "$(ls -A /var/services)" = machine-file ] || problem "the private /var/services showed outside"
else
  [ ! -e /var/services ] || problem "/var/services appeared on the machine"
fi
[ -f "$tree/build/written-inside" ] || problem "a file written to the kept tree was lost"
exit $bad
