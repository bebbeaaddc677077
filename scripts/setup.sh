#!/usr/bin/env bash
# Installs what building or testing needs and this machine lacks (Debian
# packages, with apt-get as root or through sudo -n); where it cannot, says in
# one sentence which packages to install. Quiet when nothing is missing.
#
# Usage: scripts/setup.sh run    the programs: a C++ compiler, cmake, make, CLI11, nlohmann-json
#        scripts/setup.sh test   also GoogleTest, clang with its sanitizer and fuzzer runtimes,
#                                flock; and for the tests that are skipped without them (each
#                                says so): chromium, Node.js with npm and the page test's npm
#                                packages, GNU parallel
# Exits 1 when something the build needs is missing and cannot be installed.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
here=${BASH_SOURCE[0]%/*}
[[ $here != "${BASH_SOURCE[0]}" ]] || here=.
cd "$here/.."

level=${1:-}
if [[ $level != run && $level != test ]]; then
    echo "usage: scripts/setup.sh run|test" >&2
    exit 2
fi

have_header() { [[ -f /usr/include/$1 || -f /usr/local/include/$1 ]]; }

have_gtest() {
    have_header gtest/gtest.h || return 1
    compgen -G '/usr/lib/*/libgtest.*' >/dev/null || compgen -G '/usr/lib/libgtest.*' >/dev/null ||
        compgen -G '/usr/local/lib/libgtest.*' >/dev/null
}

# clang's sanitizer and fuzzer runtimes come in a package of their own.
have_clang_runtime() {
    command -v clang++ >/dev/null || return 1
    local probe ok=0
    probe=$(mktemp -d)
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' \
        >"$probe/probe.cpp"
    clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
        >/dev/null 2>&1 || ok=1
    rm -rf "$probe"
    return $ok
}

needed=()   # the build fails without these
optional=() # tests that need these are skipped without them
command -v cmake >/dev/null || needed+=(cmake)
command -v make >/dev/null || needed+=(make)
command -v g++ >/dev/null || needed+=(g++)
have_header CLI/CLI.hpp || needed+=(libcli11-dev)
have_header nlohmann/json.hpp || needed+=(nlohmann-json3-dev)
if [[ $level == test ]]; then
    have_gtest || needed+=(libgtest-dev)
    command -v clang++ >/dev/null || needed+=(clang)
    have_clang_runtime || needed+=(libclang-rt-dev)
    command -v flock >/dev/null || needed+=(util-linux)
    command -v chromium >/dev/null || optional+=(chromium)
    command -v node >/dev/null || optional+=(nodejs)
    command -v npm >/dev/null || optional+=(npm)
    parallel --version 2>/dev/null | grep -q 'GNU parallel' || optional+=(parallel)
fi
missing=("${needed[@]}" "${optional[@]}")

# The root user or a password-free sudo installs; anyone else is told what to install.
can_install=false
installer=()
if [[ $(id -u) -eq 0 ]]; then
    can_install=true
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    can_install=true
    installer=(sudo -n)
fi
command -v apt-get >/dev/null || can_install=false

if [[ ${#missing[@]} -gt 0 ]]; then
    if $can_install; then
        echo "setup: installing ${missing[*]}."
        "${installer[@]}" apt-get update -q </dev/null
        "${installer[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
    elif [[ ${#needed[@]} -gt 0 ]]; then
        echo "setup: this machine lacks ${missing[*]}; install them (on Debian: sudo apt-get install ${missing[*]}) and run this again." >&2
        exit 1
    else
        echo "setup: the tests that need ${optional[*]} will be skipped; install them (on Debian: sudo apt-get install ${optional[*]}) to run those too."
    fi
fi

# The page test drives chromium from Node.js with the packages its folder pins.
if [[ $level == test ]] && command -v npm >/dev/null &&
    [[ ! -d tests/browser/node_modules/playwright-core ]]; then
    (cd tests/browser && npm ci --no-audit --no-fund </dev/null)
fi
