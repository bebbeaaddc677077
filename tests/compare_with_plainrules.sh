#!/usr/bin/env bash
# Plans random problems on the built fleetplan, on one thread and on every
# core, and with tests/plainrules/plainrules.py, which writes the planning
# rules out plainly in code of its own, and names every problem where a
# result file differs or only one of them refuses the problem. Odd problems
# (tests/plainrules/oddproblem.py) and fleetgen problems take turns. Slow and
# not part of `make test`; a check of the trial engine that shares none of
# its code.
#
#   tests/compare_with_plainrules.sh BUILD_DIR [COUNT] [FIRST_SEED]
#
# Environment: JOBS (parallel runs, default 4), MAX_LINES (order lines of an
# odd problem, default 60), MAX_ENTRIES (entries of a fleetgen problem,
# default 250), KIND (mixed, the default: odd and fleetgen problems take
# turns; wide: every problem from tests/plainrules/wideproblem.py, near the
# model's limits, of up to MAX_ENTRIES entries; shape: every problem from
# tests/plainrules/shapeproblem.py, a mix of crowded days, long gaps, full
# shops, substitutes for every type, large orders and purchases at the
# horizon's end, of up to MAX_ENTRIES entries; span: every problem from
# tests/plainrules/spanproblem.py, with orders over the whole day range and
# the whole horizon, of no day and of one day, and on the first and last days,
# of up to MAX_ENTRIES entries; fullset: every problem from
# tests/plainrules/fullsetproblem.py, which fills the rent search's lists to
# their limits, of 300 to 399 entries whatever MAX_ENTRIES; the plain rules
# can take half an hour on one of them; extreme: every problem from
# tests/plainrules/extremeproblem.py, with six-digit costs whose sums pass
# 2**31, fields of 0, signs before numbers, one-day and whole horizons, stays
# and allowances longer than the days, and windows far beyond the list, of up
# to MAX_ENTRIES entries; stayless: every problem from
# tests/plainrules/staylessproblem.py, where cars short of allowance mostly
# stay no days in the shop, of up to MAX_ENTRIES entries; shortstop: every
# problem from tests/plainrules/shortstopproblem.py, whose trials tend to stop
# short of the list's end with shop cells they freed, of up to MAX_ENTRIES
# entries).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:?usage: compare_with_plainrules.sh BUILD_DIR [COUNT] [FIRST_SEED]}
build=$(cd "$build" && pwd)
count=${2:-100}
first=${3:-1}
jobs=${JOBS:-4}
[[ -x $build/fleetplan && -x $build/fleetgen ]] ||
    { echo "compare_with_plainrules.sh: $build holds no built fleetplan and fleetgen." >&2; exit 2; }
[[ $count =~ ^[1-9][0-9]*$ ]] || { echo "compare_with_plainrules.sh: COUNT must be a positive whole number, not \"$count\"." >&2; exit 2; }
[[ $first =~ ^[0-9]+$ ]] || { echo "compare_with_plainrules.sh: FIRST_SEED must be a whole number, not \"$first\"." >&2; exit 2; }
[[ ${KIND:-mixed} =~ ^(mixed|wide|shape|span|fullset|extreme|stayless|shortstop)$ ]] ||
    { echo "compare_with_plainrules.sh: KIND must be mixed, wide, shape, span, fullset, extreme, stayless or shortstop, not \"$KIND\"." >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One problem and answer set per seed; prints SAME or DIFF with what it was.
compare_one() {
    local seed=$1 dir=$work/case-$1 w s u b
    mkdir -p "$dir"
    cd "$dir"
    if [[ ${KIND:-mixed} == wide ]]; then
        local entries=$((20 + (seed * 37) % (${MAX_ENTRIES:-250} - 19)))
        read -r w s u b < <(python3 "$here/plainrules/wideproblem.py" "$seed" problem.txt "$entries")
        # The plain rules' rent heuristic plans a rent decision per purchase.
        if [[ $b == r ]]; then
            read -r w s u b < <(python3 "$here/plainrules/wideproblem.py" "$seed" problem.txt \
                $((entries % 50 + 10)))
        fi
    elif [[ ${KIND:-mixed} == shape ]]; then
        local entries=$((20 + (seed * 53) % (${MAX_ENTRIES:-250} - 19)))
        read -r w s u b < <(python3 "$here/plainrules/shapeproblem.py" "$seed" problem.txt "$entries")
        if [[ $b == [rR] ]]; then
            read -r w s u b < <(python3 "$here/plainrules/shapeproblem.py" "$seed" problem.txt \
                $((entries % 40 + 10)))
        fi
    elif [[ ${KIND:-mixed} == span ]]; then
        local entries=$((10 + (seed * 31) % (${MAX_ENTRIES:-250} - 9)))
        read -r w s u b < <(python3 "$here/plainrules/spanproblem.py" "$seed" problem.txt "$entries")
    elif [[ ${KIND:-mixed} == extreme ]]; then
        local entries=$((1 + (seed * 29) % ${MAX_ENTRIES:-250}))
        read -r w s u b < <(python3 "$here/plainrules/extremeproblem.py" "$seed" problem.txt "$entries")
    elif [[ ${KIND:-mixed} == stayless ]]; then
        local entries=$((10 + (seed * 43) % (${MAX_ENTRIES:-250} - 9)))
        read -r w s u b < <(python3 "$here/plainrules/staylessproblem.py" "$seed" problem.txt "$entries")
    elif [[ ${KIND:-mixed} == shortstop ]]; then
        local entries=$((10 + (seed * 47) % (${MAX_ENTRIES:-250} - 9)))
        read -r w s u b < <(python3 "$here/plainrules/shortstopproblem.py" "$seed" problem.txt "$entries")
    elif [[ ${KIND:-mixed} == fullset ]]; then
        read -r w s u b < <(python3 "$here/plainrules/fullsetproblem.py" "$seed" problem.txt \
            $((300 + (seed * 41) % 100)))
    elif ((seed % 2 == 0)); then
        read -r w s u b < <(python3 "$here/plainrules/oddproblem.py" "$seed" problem.txt "${MAX_LINES:-60}")
    else
        local profiles=(scarce plenty buy subs) windows=(-1 0 1 2 3 5 8 20)
        local searches=(a r) substitutions=(a n) buys=(a r)
        local entries=$((10 + (seed * 37) % (${MAX_ENTRIES:-250} - 9)))
        w=${windows[seed % 8]} s=${searches[(seed / 3) % 2]}
        u=${substitutions[(seed / 7) % 2]} b=${buys[(seed / 5) % 2]}
        # The rent heuristic nests a rent decision in every purchase trial.
        if [[ $b == r ]]; then entries=$((entries % 60 + 10)); fi
        "$build/fleetgen" --entries "$entries" --types $((seed % 7 + 1)) \
            --profile "${profiles[(seed / 2) % 4]}" --seed "$seed" -o problem.txt
    fi
    local status=() name
    for name in one every; do
        local threads=1
        [[ $name == every ]] && threads=$(nproc)
        printf 'problem.txt\n%s.rsl\n%s\n%s\n%s\n%s\n' "$name" "$w" "$s" "$u" "$b" |
            FLEETPLAN_THREADS=$threads "$build/fleetplan" >/dev/null 2>"$name.err" && status+=(0) || status+=($?)
    done
    local plain=0
    python3 "$here/plainrules/plainrules.py" problem.txt plain.rsl "$w" "$s" "$u" "$b" || plain=$?
    local what="seed $seed, answers $w $s $u $b (kept in $dir)"
    if ((plain == 3)); then
        if [[ ${status[0]} == 1 && ${status[1]} == 1 && ! -e one.rsl && ! -e every.rsl ]]; then
            echo "SAME $seed"
            rm -rf "$dir"
        else
            echo "DIFF $what: the plain rules refuse the problem, fleetplan exits ${status[*]}"
        fi
    elif ((plain != 0)) || [[ ${status[0]} != 0 || ${status[1]} != 0 ]]; then
        echo "DIFF $what: the plain rules exit $plain, fleetplan ${status[*]}"
    elif cmp -s plain.rsl one.rsl && cmp -s plain.rsl every.rsl; then
        echo "SAME $seed"
        rm -rf "$dir"
    else
        echo "DIFF $what: the result files differ"
    fi
}
export -f compare_one
export work build here KIND

seq "$first" $((first + count - 1)) | xargs -P "$jobs" -I{} bash -c 'compare_one {}' >"$work/results.txt"
same=$(grep -c '^SAME' "$work/results.txt" || true)
if grep '^DIFF' "$work/results.txt"; then
    trap - EXIT
    echo "$same of $count problems planned alike; the differing ones are kept in $work." >&2
    exit 1
fi
echo "All $count problems planned alike by fleetplan (one thread and every core) and the plain rules." >&2
