#!/usr/bin/env bash
# Builds the planner of one commit in Release: as committed, with the mends of
# bench/baseline-patches/ that are named after the commit applied to its source.
# Usage: bench/build_rev.sh REPO REV DIR
#
# A mend that changes plans (a rule fixed after the baseline was taken) goes to
# the baseline too, as `<full commit id>-<what>.patch` (patch -p1 from the
# source root), so that comparing with the baseline still means the same rules.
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
patches=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/baseline-patches
for mend in "$patches/$commit"-*.patch; do
    [[ -e $mend ]] || continue
    if ! patch -s -p1 -d "$dir/src" <"$mend" >>"$dir/build.log" 2>&1; then
        echo "build_rev.sh: the mend $mend does not apply to commit $commit; see $dir/build.log." >&2
        exit 1
    fi
done

if ! { cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DFLEETPLAN_TESTS=OFF &&
       cmake --build "$dir/build" --target fleetplan -j "$(nproc)"; } >"$dir/build.log" 2>&1; then
    echo "build_rev.sh: the build of commit $commit failed; see $dir/build.log." >&2
    exit 1
fi
echo "$dir/build/fleetplan"
