#!/usr/bin/env bash
# Times the planning phases of the baseline commit (bench/BASELINE) and of
# the current tree, on one thread and on every core, side by side on fleetgen
# problems, and prints a table of median seconds, ratios, trials, time per
# trial and peak memory.
#
# Environment:
#   BENCH_SIZES      entries of the problems (default "500 2000 4000 8000 16000 32000")
#   BENCH_SCENARIOS  scenarios to run (default: all, see SCENARIOS below)
#   BENCH_RUNS       runs of each build per cell (default 3)
#   BENCH_TIMEOUT    seconds after which a run is stopped (default 600)
#   BENCH_BUYRENT_MAX  largest size buyrent runs at (default 8000)
#   BENCH_BASELINE_MAX largest size the baseline runs at (default: per
#                    scenario, see SCENARIOS below)
#   BENCH_THREADS    threads of the many-thread runs (default: every core)
#   BENCH_SEED       fleetgen seed (default 1)
#   BENCH_BASELINE   commit to compare with (default: bench/BASELINE);
#                    "none" times the current build only
#   BENCH_DIR        build and work folder (default build-bench)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sizes=${BENCH_SIZES:-500 2000 4000 8000 16000 32000}
runs=${BENCH_RUNS:-3}
timeout_s=${BENCH_TIMEOUT:-600}
buyrent_max=${BENCH_BUYRENT_MAX:-8000}
baseline_max=${BENCH_BASELINE_MAX:-}
threads=${BENCH_THREADS:-$(nproc)}
seed=${BENCH_SEED:-1}
# Absolute, since the runs start in folders of their own below it.
benchdir=$(realpath -m "${BENCH_DIR:-$root/build-bench}")
baseline_rev=${BENCH_BASELINE:-}

# name profile types window search subs buy basemax: the fleetgen profile
# and types, the planner's answers, and the largest size the baseline
# finishes at in reasonable time (it re-plans the whole list per trial).
# "alloc" has the first allocation almost alone: a required search with
# window 0 tries only an entry just before a rented one that is of a related
# type, which is rare with 25 types.
SCENARIOS="
alloc    plenty 25 0 r n a 32000
rent5    scarce 10 5 a n a 2000
reqsubs  subs   10 5 r a a 2000
buyalloc buy    10 0 a n a 8000
buyrent  buy    10 0 a n r 2000
"
scenarios=${BENCH_SCENARIOS:-$(awk 'NF { printf "%s ", $1 }' <<<"$SCENARIOS")}

running=""
tmp=""
run_seconds=""
run_trials=""
run_peak=""
cleanup() {
    [[ -n $running ]] && kill "$running" 2>/dev/null
    [[ -n $tmp ]] && rm -rf "$tmp"
    return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "bench.sh: $*" >&2
    exit 1
}

check_options() {
    [[ $runs =~ ^[1-9][0-9]*$ ]] || fail "BENCH_RUNS must be a positive whole number, not \"$runs\"."
    [[ $timeout_s =~ ^[1-9][0-9]*$ ]] || fail "BENCH_TIMEOUT must be a positive whole number of seconds, not \"$timeout_s\"."
    [[ $buyrent_max =~ ^[0-9]+$ ]] || fail "BENCH_BUYRENT_MAX must be a whole number of entries, not \"$buyrent_max\"."
    [[ -z $baseline_max || $baseline_max =~ ^[0-9]+$ ]] || fail "BENCH_BASELINE_MAX must be a whole number of entries, not \"$baseline_max\"."
    [[ $threads =~ ^[1-9][0-9]*$ ]] || fail "BENCH_THREADS must be a positive whole number, not \"$threads\"."
    local n s
    for n in $sizes; do
        [[ $n =~ ^[1-9][0-9]*$ ]] || fail "BENCH_SIZES holds \"$n\", which is not a positive whole number."
    done
    for s in $scenarios; do
        scenario_line "$s" >/dev/null || fail "BENCH_SCENARIOS names \"$s\", which is none of:$(awk 'NF { printf " %s", $1 }' <<<"$SCENARIOS")."
    done
    [[ -x /usr/bin/time ]] || fail "/usr/bin/time is missing; it measures the peak memory (install the time package)."
}

scenario_line() {
    awk -v s="$1" '$1 == s { print; found = 1 } END { exit !found }' <<<"$SCENARIOS"
}

build_current() {
    echo "Building the current tree in $benchdir ..." >&2
    if ! { cmake -S "$root" -B "$benchdir" -DCMAKE_BUILD_TYPE=Release -DFLEETPLAN_TESTS=OFF &&
           cmake --build "$benchdir" --target fleetplan fleetgen -j "$(nproc)"; } >"$benchdir.log" 2>&1; then
        fail "the build of the current tree failed; see $benchdir.log."
    fi
}

build_baseline() {
    local rev=$1
    echo "Building the baseline $rev ..." >&2
    bash "$root/bench/build_rev.sh" "$root" "$rev" "$tmp/baseline"
}

# Prints the problem's path, writing it first if needed.
problem_file() {
    local profile=$1 types=$2 entries=$3
    local file=$benchdir/problems/$profile-t$types-$entries-s$seed.txt
    if [[ ! -f $file ]]; then
        mkdir -p "$benchdir/problems"
        "$benchdir/fleetgen" --entries "$entries" --types "$types" --profile "$profile" \
            --seed "$seed" -o "$file"
    fi
    echo "$file"
}

# One planner run in its own folder; sets run_seconds (or timeout or
# failed), run_trials and run_peak (KB), "-" where unknown. timeout runs in
# a process group of its own and takes the planner down with it when it
# expires or is stopped.
run_once() {
    local planner=$1 threadcount=$2 problem=$3 work=$4
    shift 4
    rm -rf "$work"
    mkdir -p "$work"
    ln -s "$problem" "$work/problem.txt"
    printf 'problem.txt\nresult.rsl\n%s\n%s\n%s\n%s\n' "$@" >"$work/answers"
    local rc=0
    (cd "$work" && FLEETPLAN_STATS=1 FLEETPLAN_THREADS=$threadcount exec timeout "$timeout_s" \
        /usr/bin/time -f %M -o peak "$planner" <answers >stdout 2>stderr) &
    running=$!
    wait "$running" || rc=$?
    running=""
    run_seconds=$(sed -n 's/.*The time was: \([0-9.]*\).*/\1/p' "$work/stdout")
    run_trials=$(sed -n 's/.*trials=\([0-9]*\).*/\1/p' "$work/stderr" | tail -n 1)
    run_peak=$(tail -n 1 "$work/peak" 2>/dev/null || true)
    run_trials=${run_trials:--}
    [[ $run_peak =~ ^[0-9]+$ ]] || run_peak=-
    if [[ $rc -eq 124 ]]; then
        run_seconds=timeout
    elif [[ $rc -ne 0 || -z $run_seconds ]]; then
        echo "bench.sh: $planner failed in $work with status $rc: $(head -c 300 "$work/stderr")" >&2
        run_seconds=failed
    fi
}

median() {
    tr ' ' '\n' | awk 'NF' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) printf "%.3f", v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

largest() {
    tr ' ' '\n' | awk '$1 ~ /^[0-9]+$/ && $1 > m { m = $1 } END { if (m) printf "%.1f", m / 1024; else print "-" }'
}

# Seconds per trial in microseconds.
per_trial() {
    awk -v s="$1" -v t="$2" 'BEGIN { if (s ~ /^[0-9.]+$/ && t ~ /^[0-9]+$/ && t > 0) printf "%.1f", s * 1e6 / t; else print "-" }'
}

ratio() {
    local base=$1 cur=$2
    awk -v b="$base" -v c="$cur" -v t="$timeout_s" 'BEGIN {
        num = "^[0-9.]+$"
        if (c !~ num) { print "-"; exit }
        if (c < 0.001) c = 0.001            # the timing line counts whole milliseconds
        if (b == "timeout") printf ">%.1f", t / c
        else if (b ~ num) printf "%.1f", b / c
        else print "-"
    }'
}

# The runs of one build on one cell are kept in these, keyed by the build.
declare -A secs peaks trials ended

record_run() {
    local label=$1 cell=$2 r=$3 seconds=$4 t=$5 peak=$6
    local shown=$seconds
    [[ $seconds =~ ^[0-9.]+$ ]] && shown+=" s"
    [[ $t == - ]] || shown+=", trials $t"
    echo "  $label run $r/$runs: $shown" >&2
    echo "$cell $label $r $seconds $t $peak" >>"$benchdir/runs.txt"
    peaks[$label]+=" $peak"
    [[ $t != - ]] && trials[$label]=$t
    if [[ $seconds == timeout || $seconds == failed ]]; then
        ended[$label]=$seconds
    else
        secs[$label]+=" $seconds"
    fi
}

# "<median|timeout|failed> <peak MB>" of one build.
summary() {
    local label=$1
    if [[ -n ${ended[$label]:-} ]]; then
        echo "${ended[$label]} $(largest <<<"${peaks[$label]:-}")"
    elif [[ -n ${secs[$label]:-} ]]; then
        echo "$(median <<<"${secs[$label]}") $(largest <<<"${peaks[$label]:-}")"
    else
        echo "- -"
    fi
}

# The baseline, the current build on one thread (single) and on $threads
# (many) take turns, so drift in the machine's load touches all three; a run
# that timed out or failed ends its kind's runs in the cell. The baseline
# (single-threaded) runs only where base_planner is given.
time_cell() {
    local base_planner=$1 problem=$2 cell=$3
    shift 3
    secs=() peaks=() trials=() ended=()
    rm -rf "${benchdir:?}/runs/$cell"
    local r label planner threadcount
    for ((r = 1; r <= runs; ++r)); do
        for label in baseline single many; do
            planner=$benchdir/fleetplan
            threadcount=1
            [[ $label == many ]] && threadcount=$threads
            if [[ $label == baseline ]]; then
                planner=$base_planner
                [[ -n $planner ]] || continue
            fi
            [[ -z ${ended[$label]:-} ]] || continue
            run_once "$planner" "$threadcount" "$problem" "$benchdir/runs/$cell/$label-$r" "$@"
            record_run "$label" "$cell" "$r" "$run_seconds" "$run_trials" "$run_peak"
        done
    done
}

# "yes" when every run that wrote a result file in the cell wrote the same
# one, "NO" when two differ, "-" when fewer than two wrote one.
same_result() {
    local cell=$1 file first="" count=0
    for file in "$benchdir/runs/$cell"/*/result.rsl; do
        [[ -f $file ]] || continue
        count=$((count + 1))
        if [[ -z $first ]]; then
            first=$file
        elif ! cmp -s "$first" "$file"; then
            echo "NO"
            return
        fi
    done
    if ((count < 2)); then echo "-"; else echo "yes"; fi
}

# The many-thread speedup over one thread; "-" unless both finished.
speedup() {
    awk -v one="$1" -v many="$2" 'BEGIN {
        num = "^[0-9.]+$"
        if (one !~ num || many !~ num) { print "-"; exit }
        if (many < 0.001) many = 0.001
        printf "%.1f", one / many
    }'
}

bench_cell() {
    local base_planner=$1 name=$2 entries=$3
    local _ profile types window search subs buy basemax problem cell
    read -r _ profile types window search subs buy basemax < <(scenario_line "$name")
    [[ -n $baseline_max ]] && basemax=$baseline_max
    ((entries <= basemax)) || base_planner=""
    problem=$(problem_file "$profile" "$types" "$entries")
    cell=$name-$entries
    time_cell "$base_planner" "$problem" "$cell" "$window" "$search" "$subs" "$buy"
    local base bpeak one onepeak many manypeak
    read -r base bpeak < <(summary baseline)
    read -r one onepeak < <(summary single)
    read -r many manypeak < <(summary many)
    [[ -n $base_planner ]] || base="not run"
    # Every run makes the same trials; the baseline does not count them.
    local count=${trials[single]:-${trials[many]:-${trials[baseline]:--}}}
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' \
        "$name" "$entries" "$base" "$one" "$(ratio "$base" "$one")" "$many" \
        "$(speedup "$one" "$many")" "$count" "$(per_trial "$base" "$count")" \
        "$(per_trial "$one" "$count")" "$bpeak" "$onepeak" "$manypeak" "$(same_result "$cell")"
}

main() {
    check_options
    mkdir -p "$benchdir"
    tmp=$(mktemp -d)
    build_current
    local base_planner="" rev=$baseline_rev
    if [[ -z $rev ]]; then
        rev=$(head -n 1 "$root/bench/BASELINE") || fail "bench/BASELINE cannot be read."
    fi
    if [[ $rev != none ]]; then
        base_planner=$(build_baseline "$rev")
    fi
    : >"$benchdir/runs.txt"

    local table=$benchdir/results.md
    {
        echo "Baseline ${rev}, current tree $(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown);" \
            "$runs runs per cell, timeout ${timeout_s} s, seed $seed, $(nproc) cores;" \
            "the current build on 1 thread and on $threads."
        echo
        echo "| scenario | entries | baseline s | 1 thread s | ratio | $threads threads s | speedup | trials | baseline us/trial | 1 thread us/trial | baseline MB | 1 thread MB | $threads threads MB | same result |"
        echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|:---:|"
    } >"$table"
    local name entries
    for name in $scenarios; do
        for entries in $sizes; do
            # The rent heuristic nests a rent decision in every purchase trial.
            [[ $name == buyrent && $entries -gt $buyrent_max ]] && continue
            echo "$name, $entries entries:" >&2
            bench_cell "$base_planner" "$name" "$entries" >>"$table"
        done
    done
    cat "$table"
    echo >&2
    echo "The table is in $table, every run in $benchdir/runs.txt." >&2
}

main "$@"
