#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given number of
# seconds (60 unless told), all at once. New inputs go to build-fuzz/corpus,
# not to the seeds in tests/fuzz/corpus; an input that fails is kept in
# build-fuzz/artifacts. Exits non-zero when any target finds something. An
# input counts as a hang only after minutes, not on a slow machine.
#
#   scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(codetable phrasefile coding)

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPHRASE_FUZZ=ON -DCMAKE_CXX_FLAGS="-Werror" >/dev/null
cmake --build build-fuzz -j"$(nproc)"

mkdir -p build-fuzz/artifacts
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
for t in "${targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$t"
    build-fuzz/tests/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=300 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$t-" "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" \
        >"build-fuzz/$t.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then
        echo "fuzz $t: $(grep -E '^#[0-9]+.*DONE' "build-fuzz/$t.log" | tail -1)"
    else
        echo "fuzz $t FAILED; its log:"
        tail -n 60 "build-fuzz/$t.log"
        status=1
    fi
done
exit $status
