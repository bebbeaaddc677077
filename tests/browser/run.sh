#!/usr/bin/env bash
# The page test: plans a generated problem of 8,000 entries, writes its page
# and drives it in headless chromium. Exits 77 (skipped) when node, chromium
# or the npm packages of this folder are missing.
# Usage: run.sh FLEETGEN FLEETPLAN FLEETCHECK
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fleetgen=$1 fleetplan=$2 fleetcheck=$3
skip() {
    echo "SKIPPED: $1"
    exit 77
}
command -v node >/dev/null || skip "node is not installed (apt-get install -y nodejs npm)."
command -v chromium >/dev/null || skip "no chromium on PATH (apt-get install -y chromium)."
[ -d "$here/node_modules/playwright-core" ] ||
    skip "playwright-core is not installed (npm ci in $here)."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$fleetgen" --entries 8000 --types 6 --profile buy --seed 7 -o plan.txt
printf 'plan.txt\nplan.rsl\n0\nr\nn\na\n' | "$fleetplan" >/dev/null
"$fleetcheck" --html plan.html plan.txt plan.rsl >/dev/null
node "$here/page_test.mjs" "$scratch/plan.html"
