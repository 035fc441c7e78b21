#!/bin/bash
# Builds everything and runs every test: the normal build, the
# AddressSanitizer + UndefinedBehaviorSanitizer build, the format check and
# the bounded fuzz runs. Installs what it needs (Debian 12, as root).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)
started=$SECONDS

stage() {
  local name=$1
  shift
  local t0=$SECONDS
  echo "==== $name"
  "$@"
  echo "==== $name: done in $((SECONDS - t0)) s"
}

build_and_test() {
  local dir=$1
  shift
  # Warnings fail our own builds; packagers' builds leave TUNORA_WERROR off.
  cmake -S . -B "$dir" -G Ninja -DTUNORA_WERROR=ON "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900)
}

format_check() {
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
}

mkdir -p build
stage "install packages" bash scripts/install-deps.sh
stage "format" format_check
stage "native build and tests" build_and_test build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage "sanitizer build and tests" build_and_test build/asan -DCMAKE_BUILD_TYPE=Debug -DTUNORA_SANITIZE=ON \
  -DTUNORA_BENCH=OFF
for extra in scripts/test.d/*.sh; do
  [ -e "$extra" ] || continue
  stage "$(basename "$extra" .sh)" bash "$extra"
done
echo "all stages passed in $((SECONDS - started)) s"
