# Sourced by the run-*-fuzz.sh scripts, from the project root: builds the given fuzz targets
# with clang into build/sor-fuzz (the whole build instrumented) and sets build and samples.
#   build_fuzz TARGET...
build=build/sor-fuzz
samples=${VELKRIN_SOR_SAMPLES_DIR:-../shared/sor-samples}

build_fuzz() {
    CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKRIN_FUZZ=ON \
        -DVELKRIN_WITH_QT=OFF -DVELKRIN_TESTS=OFF -DVELKRIN_BENCH=OFF >/dev/null
    cmake --build "$build" --target "$@" -j2
    mkdir -p "$build/crashes"
}
