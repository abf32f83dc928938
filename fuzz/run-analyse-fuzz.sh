#!/usr/bin/env bash
# Fuzzes the automatic analysis on one core.
#   fuzz/run-analyse-fuzz.sh [SECONDS]     (default 1200: twenty minutes)
# Builds build/sor-fuzz with clang, makes the seed corpus from every wave of the real samples and
# the kept inputs, and runs analyse_fuzz. A crash is written to build/sor-fuzz/crashes/; keep it
# as a regression input in tests/data/fuzz/analyse/ (the replay test runs every file there under
# the sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1200}
source fuzz/build-fuzz.sh
build_fuzz analyse_fuzz analyse_fuzz_seeds

seed_from_samples analyse analyse_fuzz_seeds

cd "$build"
./fuzz/analyse_fuzz corpus-analyse seeds-analyse -max_len=32784 -max_total_time="$seconds" \
    -artifact_prefix=crashes/analyse- -print_final_stats=1
