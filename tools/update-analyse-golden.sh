#!/bin/bash
# Regenerates tests/data/analyse-golden/ from velkrin-cli analyse --format csv of every sample.
# Usage: tools/update-analyse-golden.sh PATH/TO/velkrin-cli [SAMPLES_DIR]
# It runs inside the samples folder, so that the file column holds each sample's name alone.
set -u
cli=$(realpath "$1")
samples=$(realpath "${2:-$(dirname "$0")/../../shared/sor-samples}")
out=$(realpath "$(dirname "$0")/../tests/data/analyse-golden")
mkdir -p "$out"
for f in "$samples"/*.sor "$samples"/*.SOR; do
    [ -e "$f" ] || continue
    name=$(basename "$f")
    if (cd "$samples" && "$cli" analyse "$name" --format csv) >"$out/$name.csv.tmp" 2>/dev/null; then
        mv "$out/$name.csv.tmp" "$out/$name.csv"
    else
        echo "exit $?" >"$out/$name.csv"
        rm -f "$out/$name.csv.tmp"
    fi
done
