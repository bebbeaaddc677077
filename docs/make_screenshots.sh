#!/usr/bin/env bash
# Writes the pictures of the plan page in docs/: the quick start's example
# (examples/fleet.txt, answers 2 a a a) with a rented count's list open, and
# the README's generated problem of 2,000 entries (answers 3 a a a).
# Needs a release build (make build), chromium and `npm ci` in tests/browser.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
shoot() { node "$root/tests/browser/screenshot.mjs" "$@"; }

mkdir examples
cp "$root/examples/fleet.txt" examples/
printf 'examples/fleet.txt\nfleet.rsl\n2\na\na\na\n' | "$build/fleetplan" >/dev/null
"$build/fleetcheck" --html fleet.html examples/fleet.txt fleet.rsl >/dev/null
shoot fleet.html "$root/docs/fleetcheck.png" 1400 720 1

"$build/fleetgen" --entries 2000 --types 6 --profile buy --seed 7 -o problem.txt
printf 'problem.txt\nplan.rsl\n3\na\na\na\n' | "$build/fleetplan" >/dev/null
"$build/fleetcheck" --html plan.html problem.txt plan.rsl >/dev/null
shoot plan.html "$root/docs/fleetcheck-2000.png" 1600 1000
