#!/usr/bin/env bash
# Plans random fleetgen problems with random answers on the current build and
# on the baseline commit (bench/BASELINE) and reports every problem whose
# result files differ. Slower and broader than the golden corpus; not part of
# `make test`.
#
#   tests/compare_with_baseline.sh [COUNT] [FIRST_SEED]
#
# Environment: JOBS (parallel runs, default all cores), MAX_ENTRIES (largest
# problem, default 700), BASELINE_BUILD (a baseline build folder to reuse).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
count=${1:-200}
first=${2:-1}
jobs=${JOBS:-$(nproc)}
max_entries=${MAX_ENTRIES:-700}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[[ $count =~ ^[1-9][0-9]*$ ]] || { echo "compare_with_baseline.sh: COUNT must be a positive whole number, not \"$count\"." >&2; exit 2; }
[[ $first =~ ^[0-9]+$ ]] || { echo "compare_with_baseline.sh: FIRST_SEED must be a whole number, not \"$first\"." >&2; exit 2; }

echo "Building the current tree ..." >&2
cmake -S "$root" -B "$work/current" -DCMAKE_BUILD_TYPE=Release -DFLEETPLAN_TESTS=OFF >"$work/build.log" 2>&1
cmake --build "$work/current" --target fleetplan fleetgen -j "$jobs" >>"$work/build.log" 2>&1 ||
    { echo "compare_with_baseline.sh: the current tree does not build; see the log:" >&2; cat "$work/build.log" >&2; exit 2; }
baseline=${BASELINE_BUILD:-}
if [[ -z $baseline ]]; then
    echo "Building the baseline $(head -n 1 "$root/bench/BASELINE") ..." >&2
    bash "$root/bench/build_rev.sh" "$root" "$(head -n 1 "$root/bench/BASELINE")" "$work/baseline" >&2
    baseline=$work/baseline
fi

# One problem and answer set per seed; prints SAME or DIFF with what it was.
compare_one() {
    local seed=$1 profiles=(scarce plenty buy subs) searches=(a r) allow=(a n) buys=(a r)
    local profile=${profiles[seed % 4]} types=$((seed % 9 + 1))
    local entries=$((10 + (seed * 7919) % (max_entries - 9)))
    local window=$((seed % 11 - 2)) search=${searches[seed % 2]} subs=${allow[(seed / 2) % 2]}
    local buy=${buys[(seed / 4) % 2]}
    # The rent heuristic re-plans a whole rent decision per purchase: keep it small.
    if [[ $buy == r && $entries -gt 300 ]]; then entries=$((entries % 300 + 10)); fi
    local dir=$work/case-$seed
    mkdir -p "$dir"
    "$work/current/fleetgen" --entries "$entries" --types "$types" --profile "$profile" \
        --seed "$seed" -o "$dir/problem.txt"
    local answers="$window\n$search\n$subs\n$buy\n"
    (cd "$dir" && printf "problem.txt\nbaseline.rsl\n$answers" | "$baseline/build/fleetplan" >/dev/null 2>&1) || true
    (cd "$dir" && printf "problem.txt\ncurrent.rsl\n$answers" | "$work/current/fleetplan" >/dev/null 2>&1) || true
    if cmp -s "$dir/baseline.rsl" "$dir/current.rsl"; then
        echo "SAME $seed"
        rm -rf "$dir"
    else
        echo "DIFF $seed: $profile, $entries entries, $types types, answers $window $search $subs $buy (kept in $dir)"
    fi
}
export -f compare_one
export work baseline max_entries

seq "$first" $((first + count - 1)) | xargs -P "$jobs" -I{} bash -c 'compare_one {}' >"$work/results.txt"
same=$(grep -c '^SAME' "$work/results.txt" || true)
if grep '^DIFF' "$work/results.txt"; then
    trap - EXIT
    echo "$same of $count problems gave the same result file; the differing ones are kept in $work." >&2
    exit 1
fi
echo "All $count problems gave the same result file on both builds." >&2
