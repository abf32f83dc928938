# Sourced by the run-*-fuzz.sh scripts, from the project root: builds the given fuzz targets
# with clang into build/sor-fuzz (the whole build instrumented) and sets build and samples;
# makes a target's seed corpus from the real samples and the inputs kept for it.
#   build_fuzz TARGET...
#   seed_from_samples NAME SEEDER     (seeds-NAME from SEEDER over the samples and
#                                      tests/data/fuzz/NAME/, and an empty corpus-NAME)
build=build/sor-fuzz
samples=${VELKRIN_SOR_SAMPLES_DIR:-../shared/sor-samples}

build_fuzz() {
    CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKRIN_FUZZ=ON \
        -DVELKRIN_WITH_QT=OFF -DVELKRIN_TESTS=OFF -DVELKRIN_BENCH=OFF >/dev/null
    cmake --build "$build" --target "$@" -j2
    mkdir -p "$build/crashes"
}

seed_from_samples() {
    mkdir -p "$build/corpus-$1"
    "$build/fuzz/$2" "$build/seeds-$1" "$samples"/*.sor "$samples"/*.SOR
    cp "tests/data/fuzz/$1"/* "$build/seeds-$1/" 2>/dev/null || true
}
