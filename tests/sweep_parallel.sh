#!/usr/bin/env bash
# Runs the README's recipe for spreading a sweep over machines with GNU
# parallel, on this machine only (`:`, several jobs), and checks that its
# tables and result files equal one fleetsweep run over the same problems.
# Usage: sweep_parallel.sh FLEETSWEEP FLEETGEN. Exits 77 (skipped) without
# GNU parallel.
set -euo pipefail
sweep=$(realpath "$1")
gen=$(realpath "$2")

if ! parallel --version 2>/dev/null | grep -q 'GNU parallel'; then
    echo "skipped: GNU parallel is not installed (Debian package parallel)."
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir problems
for problem in "buy 60 4 31" "subs 50 3 32" "scarce 70 3 33" "plenty 40 2 34" "buy 30 2 35"; do
    read -r profile entries types seed <<<"$problem"
    "$gen" --entries "$entries" --types "$types" --profile "$profile" --seed "$seed" \
        -o "problems/$profile-$seed.txt"
done

# The recipe, with this machine as its only login.
ls problems/*.txt | parallel --will-cite -j 3 --sshlogin : \
    --transferfile {} --return results/{/.}.rsl --return results/{/.}.csv --cleanup \
    "mkdir -p results && '$sweep' --jobs 2 --windows 0-4 --csv results/{/.}.csv {} results/{/.}.rsl" \
    >parallel.out 2>parallel.err || {
    cat parallel.out parallel.err
    echo "FAIL: the parallel recipe failed."
    exit 1
}
awk 'FNR > 1 || NR == 1' results/*.csv >spread.csv

"$sweep" --jobs 4 --windows 0-4 --csv whole.csv --out whole problems/*.txt >whole.out

# The tables without the timing column, each written file by its name alone.
comparable() {
    awk -F, -v OFS=, '{ n = split($14, p, "/"); $14 = p[n]; $13 = ""; print }' "$1"
}
failed=0
if ! diff <(comparable spread.csv) <(comparable whole.csv); then
    echo "FAIL: the spread sweep's table differs from the single run's."
    failed=1
fi
rows=$(($(wc -l <whole.csv) - 1))
if [ "$rows" -ne $((5 * 5 * 8)) ]; then
    echo "FAIL: the single run's table has $rows rows, not $((5 * 5 * 8))."
    failed=1
fi
for problem in problems/*.txt; do
    name=$(basename "$problem" .txt)
    if ! cmp -s "results/$name.rsl" "whole/$name.rsl"; then
        echo "FAIL: results/$name.rsl differs from whole/$name.rsl."
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1
echo "the spread sweep wrote the single run's table and result files."
