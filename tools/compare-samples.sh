#!/bin/bash
# Sets our analysis against the instruments' own event tables over the sample traces and prints
# one summary line per wave and the total, as velkrin-cli analyse --compare counts them.
# Usage: tools/compare-samples.sh PATH/TO/velkrin-cli [SAMPLES_DIR] [--full]
# --full prints the whole comparison (every event found, missed or extra) instead.
#
# Four instrument tables are no truth to measure against and stay out of the total:
#   example2-exfo-maxtester730c   events in the noise after its end, at echo positions
#   example5-exfo-rtu2            the end at 15 m, a reflection listed inside the noise
#   Ravskij "Modified OTDR"       events added by hand below its own threshold
#   example1 ... fastreporter-save  a re-saved copy whose offsets no longer describe its data
set -u
if [ $# -lt 1 ]; then
    echo "usage: $0 PATH/TO/velkrin-cli [SAMPLES_DIR] [--full]" >&2
    exit 2
fi
cli=$(realpath "$1")
shift
samples="$(dirname "$0")/../../shared/sor-samples"
full=0
for a in "$@"; do
    if [ "$a" = "--full" ]; then
        full=1
    else
        samples=$a
    fi
done
samples=$(realpath "$samples")

files=()
for f in "$samples"/*.sor "$samples"/*.SOR; do
    [ -e "$f" ] || continue
    case "$(basename "$f")" in
        *example2-exfo-maxtester730c* | *example5-exfo-rtu2* | *"Modified OTDR"* | *fastreporter-save*) continue ;;
    esac
    files+=("$f")
done
if [ ${#files[@]} -eq 0 ]; then
    echo "$0: no sample traces in $samples" >&2
    exit 1
fi

if [ "$full" = 1 ]; then
    "$cli" analyse "${files[@]}" --compare
else
    "$cli" analyse "${files[@]}" --compare | awk '
        /^\// { n = split($0, parts, "/"); file = parts[n] }
        /^Wave/ { wave = $3 " " $4 }
        /Summary:/ { sub(/^ *Summary: */, ""); printf "%-62s %s %s\n", file, wave, $0 }
        /^Total/ { print; }'
fi
