#!/bin/bash
# Adds COUNT accounts named load1, load2, ... to the demo appliance, for load
# runs with more sessions than one account keeps (a login ends the oldest of
# a user's sessions beyond 32), and prints "name password" for each. Runs
# beside scripts/serve.sh (--run), which sets TUNORA_SIM_ROOT and
# TUNORA_BUILD_DIR; the appliance's files go back to their owner.
#
#   bash web/demo/load-users.sh COUNT
set -euo pipefail
count=${1:?load-users: how many accounts?}
sim=$TUNORA_BUILD_DIR/sim/tunora-sim
owner=$(stat -c %u:%g "$TUNORA_SIM_ROOT")
for n in $(seq "$count"); do
  password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
  echo "$password" | "$sim" --root "$TUNORA_SIM_ROOT" add-user "load$n" > /dev/null
  echo "load$n $password"
done
chown -R "$owner" "$TUNORA_SIM_ROOT"
