#!/bin/bash
# Every benchmark runs briefly, to show that it builds and works; the full
# figures come from scripts/bench.sh.
exec bash "$(dirname "$0")/../bench.sh" --quick
