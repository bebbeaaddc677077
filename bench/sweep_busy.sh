#!/usr/bin/env bash
# How busy one fleetsweep over many problem files keeps its jobs to the end:
# writes fleetgen problems of every profile and of mixed sizes, sweeps them
# all in one run and prints the wall and CPU seconds, and the share of the
# job slots spent planning: the table's planning seconds over wall seconds
# times jobs. On a machine that others share, CPU seconds fall short of wall
# times jobs while the slot share stays high; a low slot share means idle
# jobs, such as a long tail after the work has run out.
#
# Environment:
#   SWEEP_PROBLEMS     problem files (default 200)
#   SWEEP_MAX_ENTRIES  largest problem (default 400; sizes spread from 50 up)
#   SWEEP_JOBS         --jobs (default: every core)
#   SWEEP_WINDOWS      --windows (default 0-8)
#   SWEEP_BUILD        the build folder holding fleetsweep and fleetgen (default build)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
problems=${SWEEP_PROBLEMS:-200}
max_entries=${SWEEP_MAX_ENTRIES:-400}
jobs=${SWEEP_JOBS:-$(nproc)}
windows=${SWEEP_WINDOWS:-0-8}
build=$(cd "${SWEEP_BUILD:-$root/build}" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
profiles=(scarce plenty buy subs)
for i in $(seq 1 "$problems"); do
    entries=$((50 + (i * 37) % (max_entries - 49)))
    "$build/fleetgen" --entries "$entries" --types $((1 + i % 6)) \
        --profile "${profiles[$((i % 4))]}" --seed "$i" -o "$work/p$i.txt"
done

TIMEFORMAT='%R %U %S'
times=$({ time "$build/fleetsweep" --jobs "$jobs" --windows "$windows" --out "$work/out" \
    --csv "$work/table.csv" "$work"/p*.txt >/dev/null; } 2>&1)
read -r wall user sys <<<"$times"
awk -F, -v wall="$wall" -v user="$user" -v sys="$sys" -v jobs="$jobs" -v n="$problems" '
    NR == 1 { for (k = 1; k <= NF; ++k) if ($k == "seconds") col = k; next }
    { planning += $col; ++rows }
    END {
        printf "%d problems, %d combinations, --jobs %d\n", n, rows, jobs
        printf "wall %.1f s, CPU %.1f s (%.0f%% of wall x jobs)\n", wall, user + sys,
            100 * (user + sys) / (wall * jobs)
        printf "planning %.1f s: %.1f%% of the job slots\n", planning, 100 * planning / (wall * jobs)
    }' "$work/table.csv"
