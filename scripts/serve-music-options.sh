# serve.sh's options for a listener's own music (--music, --data, --admin),
# checked before anything is built or started. Sourced by serve.sh, which
# sets music, data and admin from its command line.

# apart_from_music DATA: refuses a data folder (absolute, links resolved)
# that is /, or lies inside the music folder or holds it. The server writes
# the data folder and never the music one.
apart_from_music() {
  [ "$1" != / ] || { echo "serve: the data folder may not be /" >&2; exit 2; }
  case "$1/" in "$music"/*)
    echo "serve: the data folder $1 lies inside the music folder $music" >&2
    exit 2
    ;;
  esac
  case "$music/" in "$1"/*)
    echo "serve: the music folder $music lies inside the data folder $1" >&2
    exit 2
    ;;
  esac
}

# check_music_options: makes music and data absolute, makes the data folder
# when it is missing, and sets music_targets (what to build besides the
# demo's) and music_keeps (the runner's --keep options for both folders).
check_music_options() {
  music_targets=()
  music_keeps=()
  if [ -z "$music" ]; then
    if [ -n "$data" ] || [ -n "$admin" ]; then
      echo "serve: --data and --admin go with --music" >&2
      exit 2
    fi
    return 0
  fi
  [ -d "$music" ] || { echo "serve: --music $music is no folder" >&2; exit 2; }
  music=$(cd "$music" && pwd -P)
  [ "$music" != / ] || { echo "serve: the music folder may not be /" >&2; exit 2; }
  admin=${admin:-admin}
  # A name the appliance's accounts could have: nothing a shell or a path
  # would read as more than a name.
  if ! [[ "$admin" =~ ^[A-Za-z_][A-Za-z0-9_.-]{0,31}$ ]]; then
    echo "serve: --admin takes a name of letters, digits, '_', '.' and '-' (up to 32)" >&2
    exit 2
  fi
  data=${data:-/var/lib/tunora}
  # Checked before the folder is made too: making it inside DIR would
  # already be a write there.
  apart_from_music "$(realpath -m -- "$data")"
  if [ ! -e "$data" ]; then
    (umask 077 && mkdir -p -- "$data") 2> /dev/null ||
      { echo "serve: cannot make the data folder $data (run as root, or give --data)" >&2; exit 1; }
  fi
  if [ -L "$data" ] || [ ! -d "$data" ]; then
    echo "serve: --data $data is no folder" >&2
    exit 2
  fi
  data=$(cd "$data" && pwd -P)
  apart_from_music "$data"
  # The first start: whatever the folder was, its state is for this server only.
  if [ ! -e "$data/appliance" ]; then chmod 0700 "$data"; fi
  music_keeps=(--keep "$music" --keep "$data")
  music_targets=(tunora-scan)
}
