#!/usr/bin/python3
"""Seeds of fuzz_pcd_decoder: 4Base and 16Base data made by the check's
generator (tests/devtools/pcd_gen.py), cut to what follows offset 0xC2000
(the target puts them behind zero plain levels), with a few rows kept so the
seeds stay small but reach the residual decoding and the level-5 tables.
Run from this folder; writes pcd_decoder/."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "devtools"))
import pcd_gen  # noqa: E402

os.makedirs("pcd_decoder", exist_ok=True)
rng = np.random.default_rng(7)
data4, _ = pcd_gen.make(rng, level5=False)
tail4 = data4[pcd_gen.LEVEL4_TABLE:]
# Level 4: the table, three rows, the end row.
t4 = (pcd_gen.LEVEL4_TABLE + len(pcd_gen.table_bytes(pcd_gen.TABLE_Y)) + 2047) // 1024 * 1024 - pcd_gen.LEVEL4_TABLE
end = pcd_gen.row_bytes(0, 1024, pcd_gen.TABLE_Y, np.zeros(0, dtype=int))
rows = b"".join(pcd_gen.row_bytes(0, row, pcd_gen.TABLE_Y, rng.integers(0, 5, 1536)) for row in (0, 1, 40))
few = tail4[:t4] + rows + end
open("pcd_decoder/level4.bin", "wb").write(bytes([0x00]) + few)
open("pcd_decoder/level4_turned_region.bin", "wb").write(bytes([0x00 | 2 | 16]) + few)
# Level 5: the level-4 rows above, then the three tables at T4 + R4 and one
# row of each plane before the end row.
r4 = (len(few) - t4 + 0x67FF) // 2048 * 2048
tables = pcd_gen.table_bytes(pcd_gen.TABLE_Y) + pcd_gen.table_bytes(pcd_gen.TABLE_C1) + \
    pcd_gen.table_bytes(pcd_gen.TABLE_C2)
body = bytearray(few) + bytes(t4 + r4 - len(few)) + tables
t5 = (pcd_gen.LEVEL4_TABLE + len(body) + 2047) // 1024 * 1024 - pcd_gen.LEVEL4_TABLE
body += bytes(t5 - len(body))
body += pcd_gen.row_bytes(0, 10, pcd_gen.TABLE_Y, rng.integers(0, 5, 3072))
body += pcd_gen.row_bytes(2, 20, pcd_gen.TABLE_C1, rng.integers(0, 3, 1536))
body += pcd_gen.row_bytes(3, 20, pcd_gen.TABLE_C2, rng.integers(0, 5, 1536))
body += pcd_gen.row_bytes(0, 2048, pcd_gen.TABLE_Y, np.zeros(0, dtype=int))
open("pcd_decoder/level5.bin", "wb").write(bytes([0x01]) + bytes(body))
