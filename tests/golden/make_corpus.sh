#!/usr/bin/env bash
# Regenerates the golden corpus: the problem files, the case list and the
# result files of the baseline commit named in bench/BASELINE, with the
# baseline's time for each case.
#
# Usage: tests/golden/make_corpus.sh [--keep-problems]
#   --keep-problems  reuse the committed problem files instead of writing
#                    them anew with fleetgen (for a moved baseline when
#                    fleetgen's output has changed since)
# Environment:
#   FLEETGEN        the generator to use (default build/fleetgen)
#   JOBS            parallel planner runs (default: all cores)
#   GOLDEN_TIMEOUT  seconds after which a case is dropped (default 300)
#   GOLDEN_SLOW     seconds above which a kept case is reported (default 90)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
fleetgen=${FLEETGEN:-$root/build/fleetgen}
jobs=${JOBS:-$(nproc)}
timeout_s=${GOLDEN_TIMEOUT:-300}
slow_s=${GOLDEN_SLOW:-90}
keep_problems=false
tmp=""

# One problem per line: profile entries types seed, then after the colon the
# answers of each case: window size, search type, substitution, buy heuristic.
# Uppercase letters and `x` exercise the other spellings of the answers.
recipes() {
    cat <<'EOF'
scarce    5  1 101 : 8raa 0ana 5aar 5ana
scarce    8  4 102 : 5aaa 1raa 2rnr -1ana
scarce   12 12 103 : 6ana 1anr -1ana 5raa
scarce   20  2 104 : 1anr 4aar 7ana -1anr
scarce   30  5 105 : 4rnr 0ana 3raa 4ana
scarce   50 25 106 : 1rnr 6anr 7aaa 0rna
scarce   80  3 107 : 3ana 5rna 8rna 0aaa 4RAa
scarce  120  8 108 : -1aaa 3ana 5ana 2rar
scarce  160  1 109 : 1raa 4raa 4anr 1rna
scarce  200  4 110 : 7aar -1anr 4ana 7aaa
scarce  250 12 111 : 2ana 3rar 5ana 5aaa
scarce  300  2 112 : 3anr 6rnr 3raa 1aaa
plenty    5  2 113 : -1raa 3rna 0rna 2rnr
plenty    8  5 114 : 1rna 5raa -1rna 7raa
plenty   12 25 115 : 5raa -1ana 6aar 2aaa
plenty   20  3 116 : 5ana 5raa 7ana 1raa
plenty   30  8 117 : 2raa 1anr 6anr 0aaa
plenty   50  1 118 : 1aaa 4aaa 1rna 7aaa
plenty   80  4 119 : 1aaa 3aaa -1rna 8rna
plenty  120 12 120 : 0ana 6rna 6aaa 1rnr -1Rxr
plenty  160  2 121 : 3ana 0anr 3rnr 3rna
plenty  200  5 122 : 0aaa 4anr 1raa 4ana
plenty  250 25 123 : 0rar 8rna 3aar -1raa
plenty  300  3 124 : 3raa 4aar 4rna 2ana
buy       5  3 125 : -1rna 4aar 0rna 2anr
buy       8  8 126 : 2raa 1rar 2aaa 6anr
buy      12  1 127 : 2aaa 7anr 8aaa 4rar
buy      20  4 128 : 8aaa 2aar 5ana 3anr
buy      30 12 129 : 5rna 4anr 2aaa 4rnr
buy      50  2 130 : 5raa 1rar 7rna -1aar
buy      80  5 131 : 0raa 5rnr -1raa 2anr
buy     120 25 132 : 3aaa 8anr 5aaa 5anr
buy     160  3 133 : 7ana 3anr 8raa 4aar 2aNR
buy     200  8 134 : 0ana -1rnr 6rna -1rar
buy     250  1 135 : 3ana 6aar 7raa 2rar
buy     300  4 136 : 7rna 5rar 6ana -1aar
subs      5  4 137 : 2raa -1aaa 5rna 8ana
subs      8 12 138 : 6rar 1rna 6rna 1anr
subs     12  2 139 : 0ana 8raa 7ana 4ana
subs     20  5 140 : 8aaa 8ana 5raa 0raa
subs     30 25 141 : 6anr 5raa 5rar 0raa
subs     50  3 142 : 7rar 7ana -1rna 4raa 6xxa
subs     80  8 143 : 3aaa 5ana 7raa -1rna
subs    120  1 144 : 6aaa 1aar 7raa 3aar
subs    160  4 145 : -1aar 8aaa 3aaa 6raa
subs    200 12 146 : 6aar -1rnr 5rna 8anr
subs    250  2 147 : 7aar 8rna 4rna 0anr
subs    300  5 148 : 5ana 4aaa 3rna 6aar
scarce  500  3 201 : 5aaa 8rna -1anr 2rar
scarce  700 15 202 : 6ana 3raa 0aar
scarce 1000  8 203 : 5ana 7rna 1aaa
plenty  500  8 204 : 8aaa 4rna 0anr 6rar
plenty  700  2 205 : 5ana 2raa -1raa
plenty 1000 15 206 : 6aaa 3rna 7anr
buy     500  5 207 : 4ana 6raa 1rar 0anr 2rnr
buy     700 10 208 : 5aaa 8rna 0rnr -1aar
buy    1000  3 209 : 3ana 7raa 0rar -1anr
subs    500 10 210 : 7ana 5rar 3aaa -1rnr
subs    700  4 211 : 4aaa 8rna 1ana
subs   1000 20 212 : 5raa 2ana 6rna
scarce 2000 20 301 : -1aaa 3rna 5raa
scarce 2000  8 302 : 1ana 4rar
plenty 2000  8 303 : 5aaa 8ana 2rar
buy    2000  8 304 : 0ana 5ana 3rna 0rnr
buy    2000 20 305 : -1aaa 6raa 1ana
subs   2000 20 306 : 5raa 2aaa -1ana
subs   2000 12 307 : 0aar 7rna
EOF
}

fail() {
    echo "make_corpus.sh: $*" >&2
    exit 1
}

parse_args() {
    for arg in "$@"; do
        case $arg in
            --keep-problems) keep_problems=true ;;
            *) fail "unknown option $arg; the only option is --keep-problems." ;;
        esac
    done
}

# Writes stage/problems.txt (name entries types profile seed) and
# stage/cases.all (id problem entries size type subs buy), and fills
# stage/problems/ from fleetgen or from the committed files.
make_problems() {
    local stage=$1 profile entries types seed colon name token
    local -a answers
    : >"$stage/problems.txt"
    : >"$stage/cases.all"
    while read -r profile entries types seed colon rest; do
        [[ $colon == ":" ]] || fail "recipe line for $profile $entries lacks the colon."
        name="$profile-$entries-t$types-s$seed"
        if $keep_problems; then
            [[ -f $here/problems/$name.txt ]] || fail "--keep-problems: $here/problems/$name.txt is missing."
            cp "$here/problems/$name.txt" "$stage/problems/"
        else
            "$fleetgen" --entries "$entries" --types "$types" --profile "$profile" \
                --seed "$seed" -o "$stage/problems/$name.txt"
        fi
        echo "$name $entries $types $profile $seed" >>"$stage/problems.txt"
        read -r -a answers <<<"$rest"
        for token in "${answers[@]}"; do
            [[ $token =~ ^(-?[0-9]+)(.)(.)(.)$ ]] || fail "answer token $token of $name is not <size><type><subs><buy>."
            echo "${name}_w$token $name $entries ${BASH_REMATCH[1]} ${BASH_REMATCH[2]} ${BASH_REMATCH[3]} ${BASH_REMATCH[4]}" >>"$stage/cases.all"
        done
    done < <(recipes)
    local dups
    dups=$(cut -d' ' -f1 "$stage/cases.all" | sort | uniq -d)
    [[ -z $dups ]] || fail "case ids occur twice: $dups."
}

# Runs one case on the baseline planner; writes "<id> <status> <planning s>
# <wall s>" to stage/times/<id> and the result file to stage/expected/.
run_case() {
    local id=$1 problem=$2 size=$4 type=$5 subs=$6 buy=$7
    local work=$STAGE/work/$id rc=0 start end planning
    mkdir -p "$work"
    ln -s "$STAGE/problems/$problem.txt" "$work/problem.txt"
    printf 'problem.txt\nresult.rsl\n%s\n%s\n%s\n%s\n' "$size" "$type" "$subs" "$buy" >"$work/answers"
    start=$(date +%s%N)
    (cd "$work" && timeout --foreground "$TIMEOUT_S" "$PLANNER" <answers >stdout 2>stderr) || rc=$?
    end=$(date +%s%N)
    planning=$(sed -n 's/.*The time was: \([0-9.]*\).*/\1/p' "$work/stdout")
    local status=ok
    if [[ $rc -eq 124 ]]; then
        status=timeout
    elif [[ $rc -ne 0 || ! -f $work/result.rsl || -z $planning ]]; then
        status=failed
    else
        cp "$work/result.rsl" "$STAGE/expected/$id.rsl"
    fi
    printf '%s %s %s %s\n' "$id" "$status" "${planning:--}" \
        "$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')" >"$STAGE/times/$id"
}

# Largest problems first, so the long runs do not start last.
run_cases() {
    local stage=$1 planner=$2
    export STAGE=$stage PLANNER=$planner TIMEOUT_S=$timeout_s
    export -f run_case
    sort -k3,3nr "$stage/cases.all" |
        xargs -P "$jobs" -L 1 bash -c 'run_case "$@"' run_case
}

# Keeps the cases that ran to the end; writes cases.txt and baseline_times.txt.
collect() {
    local stage=$1 commit=$2 id problem entries size type subs buy status planning wall
    : >"$stage/cases.txt"
    {
        echo "# Baseline $commit, $(nproc) cores, $jobs runs at a time."
        echo "# case-id entries planning-seconds wall-seconds"
    } >"$stage/baseline_times.txt"
    while read -r id problem entries size type subs buy; do
        read -r _ status planning wall <"$stage/times/$id"
        if [[ $status != ok ]]; then
            if [[ $status == timeout ]]; then
                echo "dropped $id: the baseline ran over ${timeout_s} s." >&2
            else
                echo "dropped $id: the baseline failed: $(head -c 300 "$stage/work/$id/stderr")" >&2
            fi
            continue
        fi
        if awk -v p="$planning" -v s="$slow_s" 'BEGIN { exit !(p > s) }'; then
            echo "slow $id: the baseline planned for $planning s (over ${slow_s} s)." >&2
        fi
        echo "$id $problem $size $type $subs $buy" >>"$stage/cases.txt"
        echo "$id $entries $planning $wall" >>"$stage/baseline_times.txt"
    done <"$stage/cases.all"
    # A problem whose every case was dropped is not kept.
    cut -d' ' -f2 "$stage/cases.txt" | sort -u >"$stage/used"
    awk 'NR == FNR { used[$1] = 1; next } used[$1]' "$stage/used" "$stage/problems.txt" >"$stage/problems.kept"
    mv "$stage/problems.kept" "$stage/problems.txt"
}

install_corpus() {
    local stage=$1 name
    rm -rf "$here/problems.new"
    mkdir "$here/problems.new"
    while read -r name _; do
        cp "$stage/problems/$name.txt" "$here/problems.new/"
    done <"$stage/problems.txt"
    rm -rf "$here/problems" "$here/expected"
    mv "$here/problems.new" "$here/problems"
    mv "$stage/expected" "$here/expected"
    cp "$stage/problems.txt" "$stage/cases.txt" "$stage/baseline_times.txt" "$here/"
}

main() {
    parse_args "$@"
    $keep_problems || [[ -x $fleetgen ]] || fail "$fleetgen does not exist; run make build first or set FLEETGEN."
    local commit started planner
    commit=$(head -n 1 "$root/bench/BASELINE") || fail "bench/BASELINE cannot be read."
    started=$(date +%s)
    tmp=$(mktemp -d)
    trap 'rm -rf "${tmp:?}"' EXIT
    mkdir -p "$tmp/stage/problems" "$tmp/stage/expected" "$tmp/stage/times" "$tmp/stage/work"

    echo "Building the baseline $commit ..."
    planner=$(bash "$root/bench/build_rev.sh" "$root" "$commit" "$tmp/baseline")
    make_problems "$tmp/stage"
    echo "Running $(wc -l <"$tmp/stage/cases.all") cases on $jobs cores ..."
    run_cases "$tmp/stage" "$planner"
    collect "$tmp/stage" "$(git -C "$root" rev-parse "$commit^{commit}")"
    install_corpus "$tmp/stage"
    echo "Wrote $(wc -l <"$here/cases.txt") cases over $(wc -l <"$here/problems.txt") problems in $(( $(date +%s) - started )) s."
}

main "$@"
