#!/usr/bin/env bash
# Fuzzes the SOR reader with libFuzzer on one core.
#   fuzz/run-sor-fuzz.sh [SECONDS]     (default 1200: twenty minutes)
# Builds build/sor-fuzz with clang, makes the seed corpus from the real samples (each also
# rewritten small in the issue 2 and in the issue 1 layout) and the kept inputs, and runs
# sor_read_fuzz. A crash is written to build/sor-fuzz/crashes/; keep it as a regression input in
# tests/data/fuzz/sor/ (the replay test runs every file there under the sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1200}
source fuzz/build-fuzz.sh
build_fuzz sor_read_fuzz sor_fuzz_seeds

seed_from_samples sor sor_fuzz_seeds

# libFuzzer writes the job's log (fuzz-0.log) into the working folder.
cd "$build"
./fuzz/sor_read_fuzz corpus-sor seeds-sor -dict=../../fuzz/sor.dict -max_len=65536 \
    -max_total_time="$seconds" -jobs=1 -workers=1 -artifact_prefix=crashes/ -print_final_stats=1
tail -n 20 fuzz-0.log
