#!/bin/bash
# Builds everything and runs every test: the format check, the native build
# and its tests, the AddressSanitizer + UndefinedBehaviorSanitizer build and
# its tests, then the stages of scripts/test.d in name order: the bounded
# fuzz runs, the powerpc build under qemu-user, the quick benchmarks, the
# kill stage (sessions while CGI programs and pool workers are SIGKILLed),
# Ctrl-C of a served run (nothing of it may be left),
# the session cookie over TLS, a listener's own music served twice, the
# servers' accounts, logs and page files, and
# the phone page and the REST API in a
# browser on both CPUs. Installs what it needs (Debian 12, as root).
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
  # Warnings fail the test command's builds; serve.sh, demo.sh and packagers
  # leave TUNORA_WERROR as it is.
  bash scripts/configure.sh "$dir" -DTUNORA_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900)
}

format_check() {
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
}

mkdir -p build
stage "install packages" bash scripts/install-deps.sh
stage "format" format_check
stage "native build and tests" build_and_test build/release
stage "sanitizer build and tests" build_and_test build/asan -DCMAKE_BUILD_TYPE=Debug -DTUNORA_SANITIZE=ON \
  -DTUNORA_BENCH=OFF
for extra in scripts/test.d/*.sh; do
  [ -e "$extra" ] || continue
  stage "$(basename "$extra" .sh)" bash "$extra"
done
echo "all stages passed in $((SECONDS - started)) s"
