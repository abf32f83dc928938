#!/usr/bin/env bash
# Fuzzes the device trace reader and the ".otdr" reader with its conversion, on one core.
#   fuzz/run-device-fuzz.sh [SECONDS_EACH]     (default 600)
# Builds build/sor-fuzz with clang and runs device_read_fuzz and otdr_read_fuzz from the kept
# inputs in tests/data/fuzz/device/ and tests/data/fuzz/otdr/. A crash is written to
# build/sor-fuzz/crashes/; keep it there as a regression input (the replay tests run them all).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
source fuzz/build-fuzz.sh
build_fuzz device_read_fuzz otdr_read_fuzz

mkdir -p "$build/corpus-device" "$build/corpus-otdr"
cd "$build"
./fuzz/device_read_fuzz corpus-device ../../tests/data/fuzz/device -max_len=160000 \
    -max_total_time="$seconds" -artifact_prefix=crashes/device- -print_final_stats=1
./fuzz/otdr_read_fuzz corpus-otdr ../../tests/data/fuzz/otdr -max_len=200000 \
    -max_total_time="$seconds" -artifact_prefix=crashes/otdr- -print_final_stats=1
