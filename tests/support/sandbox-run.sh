#!/bin/sh
# Runs a command in a private mount namespace with fresh, empty tmpfs mounts
# over /tmp and /var/services, so that tests of the fixed system paths never
# touch the machine's own files and parallel tests never share them.
#
# Folders listed in TUNORA_SANDBOX_KEEP (colon-separated: the source and build
# trees) stay reachable even when they lie below /tmp.
#
# Exit code 77 (a skipped test) when no mount namespace can be had.
set -eu

if [ "${1:-}" != "--inside" ]; then
  if [ "$(id -u)" = 0 ]; then
    exec unshare --mount --propagation private -- /bin/sh "$0" --inside "$@"
  fi
  if unshare --user --map-root-user --mount true 2>/dev/null; then
    exec unshare --user --map-root-user --mount --propagation private -- /bin/sh "$0" --inside "$@"
  fi
  echo "sandbox: skipped: needs root or unprivileged user namespaces for a private /tmp" >&2
  exit 77
fi
shift

# An empty folder of the build tree to stage the new mounts on; every
# namespace mounts its own tmpfs there, so parallel tests do not meet.
stage=${TUNORA_SANDBOX_STAGE:?the build tree sets TUNORA_SANDBOX_STAGE}
mount -t tmpfs -o mode=0755 tunora-sandbox "$stage"
mkdir -p "$stage/tmp" "$stage/services"
chmod 1777 "$stage/tmp"

# Keep the trees the test runs from when the new /tmp would hide them.
old_ifs=$IFS
IFS=:
for keep in ${TUNORA_SANDBOX_KEEP:-}; do
  case "$keep" in
    /tmp/*)
      mkdir -p "$stage$keep"
      mount --bind "$keep" "$stage$keep"
      ;;
  esac
done
IFS=$old_ifs

# Recursive, so the kept trees bound below it come along.
mount --rbind "$stage/tmp" /tmp
if [ -d /var/services ]; then
  mount --bind "$stage/services" /var/services
else
  # No mount point to cover: give the namespace a /var of its own.
  mount -t tmpfs -o mode=0755 tunora-var /var
  mkdir -p /var/services /var/tmp
  chmod 1777 /var/tmp
fi

export TUNORA_SANDBOX=1
exec "$@"
