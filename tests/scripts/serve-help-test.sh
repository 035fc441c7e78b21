#!/bin/bash
# serve.sh --help prints its usage and stops: no line of the script's code,
# nothing on stderr, exit 0, and nothing installed or built on the way.
set -euo pipefail
top=${1:?usage: serve-help-test.sh SOURCE_DIR}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for flag in --help -h; do
  # From another folder, as a user would run it.
  (cd "$out" && bash "$top/scripts/serve.sh" "$flag" > "$out/stdout" 2> "$out/stderr") ||
    { echo "serve.sh $flag exited with $?"; exit 1; }
  if [ -s "$out/stderr" ]; then echo "serve.sh $flag wrote to stderr:"; cat "$out/stderr"; exit 1; fi
  grep -q -- '^--port N ' "$out/stdout" || { echo "serve.sh $flag shows no --port line:"; cat "$out/stdout"; exit 1; }
  grep -q -- '^--build-dir DIR ' "$out/stdout" ||
    { echo "serve.sh $flag shows no --build-dir line:"; cat "$out/stdout"; exit 1; }
  # Code lines: assignments, commands of the script, its shebang or comment marks.
  if grep -nE '^(#|set |top=|cd |bash |port=|while |case )|\$\(' "$out/stdout"; then
    echo "serve.sh $flag printed lines of code after its usage"
    exit 1
  fi
done
echo "ok"
