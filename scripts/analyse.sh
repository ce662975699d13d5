#!/usr/bin/env bash
# Static analysis of the program's own code in src/: clang-tidy with the
# checks of .clang-tidy, then cppcheck. Prints what each tool found and exits
# non-zero on any finding. Needs cmake, g++, Qt 5, clang-tidy and cppcheck.
set -euo pipefail
cd "$(dirname "$0")/.."

build="build-analyse"
jobs=$(nproc)
sources=(src/*.cpp)

for tool in cmake g++ clang-tidy cppcheck; do
    if ! command -v "$tool" >/dev/null; then
        echo "analyse: $tool is not installed" >&2
        exit 2
    fi
done

# Runs a step with its output in a log that is shown only when it fails.
quietly() {
    local log=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "analyse: failed: $*" >&2
        exit 2
    fi
}

echo "== configure and build ($build)"
mkdir -p "$build"
quietly "$build/configure.log" cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=g++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
# clang-tidy follows compile_commands.json, and widget.cpp includes the
# ui_widget.h that AUTOUIC writes: the program is built so that every
# generated file the sources need exists.
quietly "$build/build.log" cmake --build "$build" --target phrase-coder -j"$jobs"

echo "== clang-tidy ${sources[*]}"
tidy_log=$build/clang-tidy.log
tidy_status=0
clang-tidy --quiet --config-file=.clang-tidy -p "$build" "${sources[@]}" >"$tidy_log" 2>&1 \
    || tidy_status=$?
# Every finding is a "file:line:col: warning|error: ... [check]" line; the
# notes under it go along with it.
tidy_findings=$(grep -cE '^[^ ]+:[0-9]+:[0-9]+: (warning|error): ' "$tidy_log" || true)
if [ "$tidy_status" -ne 0 ] || [ "$tidy_findings" -ne 0 ]; then
    grep -vE '^[0-9]+ (warnings?|errors?) (generated|treated as errors)\.$' "$tidy_log" || true
fi

echo "== cppcheck src/"
cppcheck_log=$build/cppcheck.log
cppcheck_status=0
# warning, style, performance and portability; "information" would only add
# notes about Qt headers it is not given, and unusedFunction takes the slots,
# which only moc's tables call, for dead code. The generated ui_widget.h is
# read for the types it declares, but what it holds is not ours to fix.
cppcheck --quiet --std=c++17 --language=c++ --library=qt \
    --enable=warning,style,performance,portability \
    -I src -I "$build/phrasecoder-window_autogen/include" \
    --suppress=missingIncludeSystem --suppress="*:$build/*" \
    --error-exitcode=1 \
    --template='{file}:{line}:{column}: {severity}: {message} [{id}]' \
    src/ >"$cppcheck_log" 2>&1 || cppcheck_status=$?
cppcheck_findings=$(grep -cE '^[^ ]+:[0-9]+:[0-9]+: [a-z]+: ' "$cppcheck_log" || true)
if [ "$cppcheck_status" -ne 0 ] || [ "$cppcheck_findings" -ne 0 ]; then
    cat "$cppcheck_log"
fi

echo "== summary"
failed=0
report() {
    local tool=$1 status=$2 findings=$3
    if [ "$findings" -ne 0 ]; then
        echo "$tool: $findings finding(s)"
        failed=1
    elif [ "$status" -ne 0 ]; then
        echo "$tool: failed (exit status $status) without a finding; see its output above"
        failed=1
    else
        echo "$tool: no findings"
    fi
}
report clang-tidy "$tidy_status" "$tidy_findings"
report cppcheck "$cppcheck_status" "$cppcheck_findings"
exit "$failed"
