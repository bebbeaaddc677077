#!/usr/bin/env bash
# Builds the planner of one commit, as committed, in Release.
# Usage: bench/build_rev.sh REPO REV DIR
# The sources go to DIR/src and the build to DIR/build; prints the path of
# the built fleetplan on standard output, build output goes to DIR/build.log.
set -euo pipefail

if [[ $# -ne 3 ]]; then
    echo "usage: build_rev.sh REPO REV DIR" >&2
    exit 2
fi
repo=$1
rev=$2
dir=$3

if ! commit=$(git -C "$repo" rev-parse --verify --quiet "$rev^{commit}"); then
    echo "build_rev.sh: $rev is not a commit of the repository $repo." >&2
    exit 1
fi

rm -rf "$dir/src" "$dir/build"
mkdir -p "$dir/src"
git -C "$repo" archive "$commit" | tar -x -C "$dir/src"

if ! { cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DFLEETPLAN_TESTS=OFF &&
       cmake --build "$dir/build" --target fleetplan -j "$(nproc)"; } >"$dir/build.log" 2>&1; then
    echo "build_rev.sh: the build of commit $commit failed; see $dir/build.log." >&2
    exit 1
fi
echo "$dir/build/fleetplan"
