#!/usr/bin/env bash
# Refills the seed corpora from the example problems and the test fixtures
# (their .txt files but the notes):
# corpus/reader holds the problem files as they are, corpus/plan each one
# behind two answer bytes (window size 3, all, allow, allocation; and
# window size 1, required, not, rent). When build/fleetgen exists, four
# generated problems (one per profile) join them, and so do the golden
# problems under 4 KB when tests/golden exists; and one problem of 350
# rented entries, with window size 0, fills the rent set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
reader=$root/fuzz/corpus/reader
plan=$root/fuzz/corpus/plan
rm -rf "$reader" "$plan"
mkdir -p "$reader" "$plan"
cd "$root"
generated=$(mktemp -d)
trap 'rm -rf "$generated"' EXIT
if [ -x build/fleetgen ]; then
    for profile in scarce plenty buy subs; do
        build/fleetgen --entries 40 --types 4 --profile "$profile" --seed 1 \
            -o "$generated/fleetgen-$profile.txt"
    done
fi
golden=()
[ -d tests/golden/problems ] && golden=(tests/golden/problems)
{
    find examples tests/fixtures -type f -name '*.txt' ! -name notes.txt
    [ ${#golden[@]} -eq 0 ] || find "${golden[@]}" -type f -name '*.txt' -size -4k
    find "$generated" -type f
} | sort |
while read -r file; do
    name=$(printf '%s' "${file#"$generated"/}" | tr '/' '_')
    cp "$file" "$reader/$name"
    { printf '\004\000'; cat "$file"; } > "$plan/$name-w3aaa"
    { printf '\002\007'; cat "$file"; } > "$plan/$name-w1rnr"
done
{
    printf '\001\000'
    printf 'global (0, 364, 2)\nresource(1,3,30,2,1,60,20,5,900,3,15,1)\n'
    printf 'order(1, 10, 40, 350, 1)\norder(2, 41, 60, 3, 1)\n'
} > "$plan/many-rented-w0aaa"
echo "fuzz/seed.sh: $(ls "$reader" | wc -l) problems seeded."
