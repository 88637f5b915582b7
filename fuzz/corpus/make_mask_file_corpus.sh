#!/bin/sh
# Seeds for fuzz_mask_file, written by ghtool mask-save (the service's own
# mask writer) from masks netpbm makes. Usage: make_mask_file_corpus.sh GHTOOL
set -e
ghtool=$1
out=$(dirname "$0")/mask_file
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pgmramp -lr 7 5 > "$tmp/ramp.pgm"
pgmmake 1 3 2 > "$tmp/full.pgm"
pgmmake 0.5 9 1 > "$tmp/half.pgm"
for name in ramp full half; do
    "$ghtool" mask-save "$tmp/$name.pgm" "$out/$name.pam" > /dev/null
done
