#!/usr/bin/env bash
# Builds the fuzz targets into build-fuzz/ and runs one of them for a while.
#   fuzz/run.sh fuzz_reader|fuzz_plan SECONDS [libFuzzer options...]
# New inputs go to build-fuzz/corpus-TARGET (the seeds in fuzz/corpus stay
# as committed); a crash, leak or timeout is saved under fuzz/crashes/ and
# makes the script fail.
# JOBS sets how many compile jobs the build runs (default: every core).
set -euo pipefail

usage() {
    echo "usage: fuzz/run.sh fuzz_reader|fuzz_plan SECONDS [libFuzzer options...]" >&2
    exit 2
}

[ $# -ge 2 ] || usage
target=$1
seconds=$2
shift 2
case $target in
fuzz_reader) seeds=reader max_len=8192 ;;
fuzz_plan) seeds=plan max_len=4098 ;;
*) echo "fuzz/run.sh: unknown target '$target'; use fuzz_reader or fuzz_plan." >&2; exit 2 ;;
esac
[[ $seconds =~ ^[0-9]+$ ]] || { echo "fuzz/run.sh: SECONDS must be a whole number, not '$seconds'." >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "$build" "$root/fuzz/crashes"

# Two runs may start together; one builds while the other waits.
{
    flock 9
    cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DFLEETPLAN_FUZZ=ON >/dev/null
    cmake --build "$build" -j "$jobs" --target fuzz_reader fuzz_plan
} 9>"$build/.build.lock"

corpus=$build/corpus-$target
mkdir -p "$corpus"
cd "$build"
exec "./$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=60 \
    -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$root/fuzz/crashes/$target-" "$@" "$corpus" "$root/fuzz/corpus/$seeds"
