#!/bin/bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs them all at once, each for a bounded
# time (TUNORA_FUZZ_SECONDS, 60 by default). Any crash, hang, leak or
# sanitizer report fails the stage.
set -euo pipefail
seconds=${TUNORA_FUZZ_SECONDS:-60}
dir=build/fuzz
CC=clang CXX=clang++ bash scripts/configure.sh "$dir" -DCMAKE_BUILD_TYPE=Debug -DTUNORA_FUZZ=ON -DTUNORA_WERROR=ON \
  -DTUNORA_SANITIZE=ON -DTUNORA_TESTS=OFF -DTUNORA_BENCH=OFF -DTUNORA_TOOLS=OFF -DTUNORA_WEB=OFF
cmake --build "$dir" -j "$(nproc)"
targets=$dir/fuzz/targets.txt
if [ ! -s "$targets" ]; then
  echo "no fuzz targets"
  exit 0
fi
pids=()
names=()
while read -r binary seeds; do
  name=$(basename "$binary")
  corpus=$dir/corpus/$name
  mkdir -p "$corpus"
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$corpus" ${seeds:+"$seeds"} > "$dir/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done < "$targets"
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$dir/${names[$i]}.log" | grep -Eo '[0-9]+$') runs, no finding"
  else
    echo "fuzz ${names[$i]}: FAILED"
    tail -60 "$dir/${names[$i]}.log"
    failed=1
  fi
done
exit $failed
