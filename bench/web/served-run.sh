# Sourced by the web benchmarks: their common frame. Reads --quick and
# --build-dir, runs one measuring command inside serve.sh on a free loopback
# port, and shows only the measurement's own lines (those that begin with
# "NAME:"), never the server's URL and this run's passwords; on a failure
# the rest of the output follows on stderr, passwords left out.
#
#   served_run NAME QUICK_VARIABLE QUICK_VALUE COMMAND [SERVE.SH OPTION...] -- "$@"
served_run() {
  local name=$1 quick_variable=$2 quick_value=$3 command=$4
  shift 4
  local serve_options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    serve_options+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  local top build log status=0
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  build=$top/build/release
  while [ $# -gt 0 ]; do
    case "$1" in
      --quick) export "$quick_variable=$quick_value"; shift ;;
      --build-dir) build=${2:?--build-dir needs a folder}; shift 2 ;;
      *) echo "$name-bench: unknown argument: $1" >&2; return 2 ;;
    esac
  done
  log=$(mktemp)
  bash "$top/scripts/serve.sh" --build-dir "$build" --port 0 "${serve_options[@]}" --run "$command" > "$log" 2>&1 ||
    status=$?
  sed -n "/^$name:/,\$p" "$log"
  if [ "$status" != 0 ]; then
    echo "$name-bench: failed (exit $status); the whole output:" >&2
    grep -Ev '^  (alice|bob|admin)  ' "$log" | tail -30 >&2
  fi
  rm -f "$log"
  return "$status"
}
