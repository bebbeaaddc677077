#!/usr/bin/env bash
# scripts/setup.sh decides as it should: quiet when nothing is missing,
# apt-get as root, and one sentence naming the packages for anyone else.
# Runs the script with a PATH of stand-ins, so nothing is installed.
# Usage: setup_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

# Stand-ins: `id` says who runs it, `apt-get` notes what it was asked; no
# compiler, cmake or make is on this PATH.
bin=$scratch/bin
mkdir -p "$bin"
for tool in bash mktemp rm grep; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
printf '#!/bin/sh\necho "$FAKE_UID"\n' >"$bin/id"
printf '#!/bin/sh\necho "$*" >>"%s/apt.log"\n' "$scratch" >"$bin/apt-get"
chmod +x "$bin/id" "$bin/apt-get"

# 1. Nothing missing (this machine builds the tests): nothing said, nothing done.
out=$(bash "$source_dir/scripts/setup.sh" run 2>&1) || fail "with nothing missing it failed: $out"
[[ -z $out ]] || fail "with nothing missing it printed: $out"

# 2. Root: what is missing is installed with apt-get, after an update.
rm -f "$scratch/apt.log"
out=$(FAKE_UID=0 PATH=$bin bash "$source_dir/scripts/setup.sh" run 2>&1) ||
    fail "as root it failed: $out"
expected="update -q
install -y -q --no-install-recommends cmake make g++"
[[ $(cat "$scratch/apt.log" 2>/dev/null) == "$expected" ]] ||
    fail "as root apt-get was asked: $(cat "$scratch/apt.log" 2>/dev/null)"

# 3. Anyone else without sudo: one sentence naming the packages, exit 1.
rm -f "$scratch/apt.log"
err=$(FAKE_UID=1000 PATH=$bin bash "$source_dir/scripts/setup.sh" run 2>&1 >/dev/null)
status=$?
[[ $status -eq 1 ]] || fail "without root or sudo it exited $status"
[[ $err == *"lacks cmake make g++;"*"apt-get install cmake make g++"* ]] ||
    fail "without root or sudo it said: $err"
[[ $(printf '%s\n' "$err" | wc -l) -eq 1 ]] || fail "more than one line: $err"
[[ ! -e $scratch/apt.log ]] || fail "without root or sudo apt-get ran"

# 4. A level it does not know is a usage error.
FAKE_UID=0 PATH=$bin bash "$source_dir/scripts/setup.sh" everything >/dev/null 2>&1
[[ $? -eq 2 ]] || fail "an unknown level did not exit 2"

if [[ $failures -gt 0 ]]; then
    exit 1
fi
echo "setup.sh: quiet when nothing is missing, installs as root, names the packages otherwise."
