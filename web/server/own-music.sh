# A listener's own music (serve.sh --music DIR --data DATA), the part inside
# the private namespace. Sourced by run-demo-server.sh and scripts/users.sh.
#
# The appliance's state (the music database, users, playlists) lives in
# DATA/appliance and the programs' own state in DATA/state. Both are bound
# at the fixed paths the server uses, for two reasons: the database holds
# absolute paths, which must read the same at every start and for the users
# command, and the programs' account cannot enter DATA (mode 0700). DIR is
# bound read-only below the shared library's folder, so that account reaches
# it wherever it lies, and nothing the server does can write there; the
# shared playlists go to the library folder's "playlists" beside it, in DATA.

# The appliance root the server serves (run-demo-server.sh's $work/appliance).
own_music_root=/tmp/tunora-web/appliance
# Where DIR appears below the root, and so below the shared library's folder.
own_music_library=$own_music_root/music/shared/music

# The tools that run as the programs' account, copied with the stand-in's
# library into the private /tmp: that account may be unable to enter the
# folders above the build tree (a clone below a private home, or in a 0700
# folder), where it could neither start them nor load their library.
own_music_tools=/tmp/tunora-tools

# own_music_tool PATH: the copy of the build tree's program PATH (below
# $build) that the programs' account can start.
own_music_tool() {
  local copy
  copy=$own_music_tools/$(basename "$1")
  if [ ! -x "$copy" ]; then
    install -d -m 0755 "$own_music_tools"
    cp -P "$build"/sim/libtunora_platform.so* "$own_music_tools/"
    install -m 0755 "$build/$1" "$copy"
  fi
  echo "$copy"
}

# own_music_as UID GID COMMAND...: runs COMMAND as that account (the
# appliance's files stay its own), or as it is when that is us already.
own_music_as() {
  local uid=$1 gid=$2
  shift 2
  if [ "$uid" = "$(id -u)" ]; then
    "$@"
  else
    setpriv --reuid="$uid" --regid="$gid" --clear-groups -- env LD_LIBRARY_PATH="$own_music_tools" "$@"
  fi
}

# own_music_bind DATA: binds DATA/appliance at the root, making it first.
own_music_bind() {
  install -d -m 0700 "$1/appliance"
  mkdir -p "$own_music_root"
  mount --bind "$1/appliance" "$own_music_root"
}

# own_music_account: own_music_uid and own_music_gid, the programs' account
# (ours in a user namespace of one mapped account).
own_music_account() {
  own_music_uid=$(id -u ${cgi_user:+"$cgi_user"})
  own_music_gid=$(id -g ${cgi_user:+"$cgi_user"})
}

# own_music_appliance: the appliance over DATA and DIR, for
# run-demo-server.sh (its settings: music, data, admin, cgi_user, build,
# state, secret). Prints the administrator's line on the first start.
own_music_appliance() {
  own_music_account
  if [ "$root" != "$own_music_root" ]; then
    echo "serve: the appliance root moved from $own_music_root to $root" >&2
    exit 1
  fi
  # One server a data folder: two would each scan into the one database
  # and keep state the other overwrites. Held by every process started from
  # here, so a server stays one while any part of it runs.
  exec {own_music_lock}>> "$data/serve.lock"
  if ! flock -n "$own_music_lock"; then
    echo "serve: another server uses the data folder $data" >&2
    exit 1
  fi
  own_music_bind "$data"
  local uid=$own_music_uid gid=$own_music_gid
  chown "$uid:$gid" "$data/appliance"
  install -d -m 0700 -o "$uid" -g "$gid" "$data/state"
  mount --bind "$data/state" "$state"
  own_music_as "$uid" "$gid" "$(own_music_tool sim/tunora-sim)" --root "$root" init
  own_music_as "$uid" "$gid" mkdir -p "$own_music_library"
  # The first start on an empty data folder: no account can log in yet.
  if [ -z "$(own_music_as "$uid" "$gid" "$(own_music_tool sim/tunora-sim)" --root "$root" list-users)" ]; then
    local password
    password=$(secret)
    printf '%s\n' "$password" |
      own_music_as "$uid" "$gid" "$(own_music_tool sim/tunora-sim)" --root "$root" add-user --admin "$admin" > /dev/null
    echo "administrator: $admin $password"
  fi
  mount --bind "$music" "$own_music_library"
  # Read-only: nothing the server runs can write there, and reads leave no
  # access times either.
  mount -o remount,bind,ro "$own_music_library"
  ln -s "$root/music/shared" /var/services/music
  # No demo users or songs for a --run command to know of.
  echo '[]' > "$work/users.json"
  echo '[]' > "$work/songs.json"
}

# own_music_scan: the first scan of DIR, before the server answers, then the
# scanner watching it beside the servers (its pid in own_music_scanner),
# both as the programs' account, which owns the database. Skipped files are
# told in the scanner's log (run-demo-server.sh's $logs/scan.log, made by
# its new_log).
own_music_scan() {
  install -d -m 0700 -o "$own_music_uid" -g "$own_music_gid" "$state/scan"
  new_log scan.log
  local scan=(own_music_as "$own_music_uid" "$own_music_gid" "$(own_music_tool scanner/tunora-scan)" --root "$root"
    --music "$own_music_library" --status-dir "$state/scan")
  if ! "${scan[@]}" 2>> "$logs/scan.log"; then
    echo "serve: the scan of $music failed; its log:" >&2
    cat "$logs/scan.log" >&2
    exit 1
  fi
  # Files left out are most often files the programs' account may not read.
  if [ -s "$logs/scan.log" ]; then
    echo "serve: left out of the library ($(wc -l < "$logs/scan.log") in all; the scanner's log names each):" >&2
    head -5 "$logs/scan.log" | sed 's/^/  /' >&2
  fi
  "${scan[@]}" --watch >> "$logs/scan.log" 2>&1 &
  own_music_scanner=$!
}
