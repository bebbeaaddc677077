#!/usr/bin/env bash
# Runs the planner on one golden case, through the dialogue and again with
# the same answers as flags, and compares each result file with the expected
# one byte for byte.
# Usage: check_case.sh ID PLANNER PROBLEM EXPECTED WORKDIR SIZE TYPE SUBS BUY
set -uo pipefail

if [[ $# -ne 9 ]]; then
    echo "usage: check_case.sh ID PLANNER PROBLEM EXPECTED WORKDIR SIZE TYPE SUBS BUY" >&2
    exit 2
fi
id=$1 planner=$2 problem=$3 expected=$4 work=$5

# Short names in a folder of its own keep every path within the planner's
# file-name limit and let the cases run side by side.
rm -rf "$work"
mkdir -p "$work"
ln -s "$problem" "$work/problem.txt"
printf 'problem.txt\nresult.rsl\n%s\n%s\n%s\n%s\n' "$6" "$7" "$8" "$9" >"$work/answers"

(cd "$work" && "$planner" <answers >stdout 2>stderr)
rc=$?
if [[ $rc -ne 0 ]]; then
    echo "golden case $id: fleetplan exited with status $rc: $(head -c 2000 "$work/stderr")"
    exit 1
fi
if [[ ! -f $work/result.rsl ]]; then
    echo "golden case $id: fleetplan wrote no result file."
    exit 1
fi
if ! cmp -s "$expected" "$work/result.rsl"; then
    echo "golden case $id: the result file differs from $expected: $(cmp "$expected" "$work/result.rsl" 2>&1)"
    diff "$expected" "$work/result.rsl" | head -n 20
    exit 1
fi
timing=$(grep -o 'The time was: [0-9.]*' "$work/stdout")

# The dialogue's letters as flag words: r or R is required (search) or rent
# (buy), a or A allows substitution, any other letter means the default.
word() { case $1 in [$2]) echo "$3" ;; *) echo "$4" ;; esac; }
search=$(word "$7" rR required all)
subs=$(word "$8" aA allow not)
buy=$(word "$9" rR rent allocation)
rm -f "$work/result.rsl"
(cd "$work" && "$planner" --window "$6" --search "$search" --substitution "$subs" --buy "$buy" \
    problem.txt result.rsl >batch.stdout 2>batch.stderr)
rc=$?
if [[ $rc -ne 0 ]]; then
    echo "golden case $id: fleetplan with flags exited with status $rc: $(head -c 2000 "$work/batch.stderr")"
    exit 1
fi
if ! cmp -s "$expected" "$work/result.rsl"; then
    echo "golden case $id: with flags, the result file differs from $expected: $(cmp "$expected" "$work/result.rsl" 2>&1)"
    exit 1
fi
if [[ -s $work/batch.stdout ]]; then
    echo "golden case $id: with flags and no --summary, fleetplan printed: $(head -c 500 "$work/batch.stdout")"
    exit 1
fi
echo "golden case $id: identical through the dialogue and with flags; $timing"
rm -rf "$work"
