#!/bin/sh
# Seeds of fuzz_batch_script, made by ghtool's batch-record and batch-script:
# an empty script, one record of every kind (and of an unknown kind), and
# effect records of an effect with integers and a flag, one with a text
# parameter the effect does not have, and a script cut inside a record.
# Run from this folder as `sh make_batch_script_seeds.sh GHTOOL`; writes
# batch_script/.
set -eu
G=$1
mkdir -p batch_script
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$G" batch-script save batch_script/empty.psc > /dev/null
"$G" batch-record scale width=640 keep=1 interp=2 "$tmp/scale.bin" > /dev/null
"$G" batch-record pagesize width=300 height=200 placement=8 paper=0x0000FF "$tmp/page.bin" > /dev/null
"$G" batch-record rotate angle=30 "$tmp/rotate.bin" > /dev/null
"$G" batch-record flipv "$tmp/flipv.bin" > /dev/null
"$G" batch-record fliph "$tmp/fliph.bin" > /dev/null
"$G" batch-record effect:0 mix=3 transparency=50 "$tmp/negative.bin" > /dev/null
"$G" batch-record effect:23 p1=5 p3=1 "$tmp/int-flag.bin" > /dev/null
/usr/bin/python3 - "$tmp" <<'PY'
import struct, sys
tmp = sys.argv[1]
open(tmp + "/unknown.bin", "wb").write(struct.pack("<IIII", 24, 77, 0x12345678, 2) + b"userdata")
name = b"Text".ljust(64, b"\0")
text = struct.pack("<I", 2) + b"Hallo".ljust(256, b"\0") + name
integer = struct.pack("<Iiii", 0, 1, 100, 50) + b"Staerke".ljust(64, b"\0")
body = integer + text
open(tmp + "/text.bin", "wb").write(struct.pack("<IIII", 16 + len(body), 1, 6, 2) + body)
PY
"$G" batch-script save batch_script/every-kind.psc "$tmp/scale.bin" "$tmp/page.bin" "$tmp/rotate.bin" \
    "$tmp/flipv.bin" "$tmp/fliph.bin" "$tmp/negative.bin" "$tmp/unknown.bin" > /dev/null
"$G" batch-script save batch_script/int-flag-effect.psc "$tmp/int-flag.bin" > /dev/null
"$G" batch-script save batch_script/text-param.psc "$tmp/text.bin" > /dev/null
head -c 60 batch_script/every-kind.psc > batch_script/cut.psc
