"""Photo CD image files with 4Base and 16Base levels made from known planes
and residuals, and what the levels decode to, transcribed from the layout and
the reconstruction rules on their own (numpy, no code of the decoder):

- the Base planes at 0x30000 as row pairs (two luminance rows, C1, C2);
- the 4Base Huffman table at 0xC2000, its residual rows from
  T4 = (0xC2000 + table size + 2047) rounded down to 1024, each row a sync
  (0xFF 0xFF 0xFE), a 16-bit header (plane in bits 14-15, row in bits 1-13)
  and one code per pixel, ended by a row numbered 1024;
- the three 16Base tables at T4 + R4, R4 = (bytes used + 0x67FF) rounded down
  to 2048, and the 16Base rows from T5 = (end of the tables + 2047) rounded
  down to 1024, ended by a row numbered 2048.

Upsampling: a row doubled horizontally keeps each sample and puts the
rounded-up average of two neighbours between them (the last two outputs the
last sample); odd rows are the rounded-up averages of the rows around them
(four samples at odd columns), the last odd row from the row above alone.
Colours: y' = (360 Y) >> 8, red = y' + ((512 C2 - 70144) >> 8), green =
y' + ((35072 - 256 C2) >> 8) + ((13312 - 85 C1) >> 8), blue = y' +
((512 C1 - 79872) >> 8), shifts toward minus infinity, clamped."""
import numpy as np

LEVEL4_TABLE = 0xC2000
BASE = 0x30000

# (length, left-aligned 16-bit code, value). Every code ends in a zero bit,
# so no run of ones in the row data can look like a sync (a row the
# selection skips is searched through for the next one).
TABLE_Y = [(1, 0x0000, 0), (2, 0x8000, 5), (3, 0xC000, -5), (4, 0xE000, 40), (5, 0xF000, -40)]
TABLE_C1 = [(1, 0x0000, 0), (2, 0x8000, -9), (3, 0xC000, 30)]
TABLE_C2 = [(2, 0x0000, 0), (3, 0x4000, 12), (2, 0x8000, -12), (3, 0xC000, 100), (4, 0xE000, -100)]


def table_bytes(table):
    out = bytearray([len(table) - 1])
    for length, code, value in table:
        out += bytes([length - 1, code >> 8, code & 0xFF, value & 0xFF])
    return bytes(out)


def pack_codes(table, choice):
    """The codes of table entries choice (an int array) as bytes, padded with zeros."""
    lengths = np.array([t[0] for t in table])[choice]
    codes = np.array([t[1] for t in table])[choice]
    starts = np.concatenate([[0], np.cumsum(lengths)[:-1]])
    bits = np.zeros(int(lengths.sum()), dtype=np.uint8)
    for b in range(16):
        sel = lengths > b
        bits[starts[sel] + b] = (codes[sel] >> (15 - b)) & 1
    return np.packbits(bits).tobytes()


def row_bytes(plane, row, table, choice):
    header = plane << 14 | row << 1
    return b"\xff\xff\xfe" + bytes([header >> 8, header & 0xFF]) + pack_codes(table, choice)


def double_h(a):
    n = a.shape[1]
    a = a.astype(np.int32)
    out = np.empty((a.shape[0], 2 * n), dtype=np.int32)
    out[:, 0::2] = a
    out[:, 1:2 * n - 2:2] = (a[:, :-1] + a[:, 1:] + 1) >> 1
    out[:, 2 * n - 1] = a[:, n - 1]
    return out


def fill_odd(p):
    """p: (count, length) with the even rows set; fills the odd ones."""
    count, length = p.shape
    a, b = p[0:count - 2:2], p[2:count:2]
    odd = np.empty_like(a)
    odd[:, 0::2] = (a[:, 0::2] + b[:, 0::2] + 1) >> 1
    odd[:, 1:length - 2:2] = (a[:, 0:length - 2:2] + a[:, 2::2] + b[:, 0:length - 2:2] + b[:, 2::2] + 2) >> 2
    odd[:, length - 1] = (a[:, length - 2] + b[:, length - 2] + 1) >> 1
    p[1:count - 2:2] = odd
    last = p[count - 2]
    p[count - 1, 0::2] = last[0::2]
    p[count - 1, 1:length - 2:2] = (last[0:length - 2:2] + last[2::2] + 1) >> 1
    p[count - 1, length - 1] = last[length - 2]
    return p


def upsample(plane):
    """Twice the size: rows doubled onto the even rows, then the odd rows filled."""
    out = np.zeros((plane.shape[0] * 2, plane.shape[1] * 2), dtype=np.int32)
    out[0::2] = double_h(plane)
    return fill_odd(out)


def colours(luma, c1, c2):
    """Full-size luma, half-size chroma planes: the RGB picture (h, w, 3)."""
    h, w = luma.shape

    def full(c):
        ch, cw = c.shape
        c = c.astype(np.int32)
        j = np.arange(w) // 2
        j2 = np.minimum(j + 1, cw - 1)
        i = np.arange(h) // 2
        i2 = np.minimum(i + 1, ch - 1)
        odd_x = (np.arange(w) % 2 == 1)[None, :]
        odd_y = (np.arange(h) % 2 == 1)[:, None]
        a, b = c[i][:, j], c[i][:, j2]
        d, e = c[i2][:, j], c[i2][:, j2]
        even_row = np.where(odd_x, (a + b + 1) >> 1, a)
        odd_row = np.where(odd_x, (a + b + d + e + 2) >> 2, (a + d + 1) >> 1)
        return np.where(odd_y, odd_row, even_row)

    y = (360 * luma.astype(np.int32)) >> 8
    C1, C2 = full(c1), full(c2)
    red = y + ((512 * C2 - 70144) >> 8)
    green = y + ((35072 - 256 * C2) >> 8) + ((13312 - 85 * C1) >> 8)
    blue = y + ((512 * C1 - 79872) >> 8)
    return np.clip(np.stack([red, green, blue], axis=-1), 0, 255).astype(np.uint8)


def add(plane, row, values):
    plane[row] = np.clip(plane[row] + values, 0, 255)


def make(rng, rotation=0, level5=True):
    """(file bytes, {level: expected RGB in stored orientation})."""
    luma = rng.integers(0, 256, (512, 768), dtype=np.int32)
    c1 = rng.integers(0, 256, (256, 384), dtype=np.int32)
    c2 = rng.integers(0, 256, (256, 384), dtype=np.int32)
    data = bytearray(rng.integers(0, 256, BASE, dtype=np.uint8).tobytes())
    data[0:7] = b"PCD_IPI"  # anything but an overview mark
    data[72] = (data[72] & ~3) | rotation
    data[2048:2055] = b"PCD_IPI"
    for k in range(256):
        data += luma[2 * k].astype(np.uint8).tobytes() + luma[2 * k + 1].astype(np.uint8).tobytes()
        data += c1[k].astype(np.uint8).tobytes() + c2[k].astype(np.uint8).tobytes()
    assert len(data) == 0xC0000
    data += bytes(LEVEL4_TABLE - len(data))
    t1 = table_bytes(TABLE_Y)
    data += t1
    t4 = (LEVEL4_TABLE + len(t1) + 2047) // 1024 * 1024
    data += bytes(t4 - len(data))

    # 4Base: luminance residuals on some rows.
    y4 = upsample(luma)
    c1_4, c2_4 = upsample(c1), upsample(c2)
    values_y = np.array([t[2] for t in TABLE_Y])
    stream = bytearray()
    for row in list(range(0, 1024, 3)) + [1023]:
        choice = rng.choice(len(TABLE_Y), 1536, p=[0.6, 0.1, 0.1, 0.1, 0.1])
        stream += row_bytes(0, row, TABLE_Y, choice)
        add(y4, row, values_y[choice])
    stream += row_bytes(0, 1024, TABLE_Y, np.zeros(0, dtype=int))
    data += stream
    expected = {4: colours(y4, c1_4, c2_4)}
    if not level5:
        data += bytes(4096)
        return bytes(data), expected

    r4 = (len(stream) + 0x67FF) // 2048 * 2048
    data += bytes(t4 + r4 - len(data))
    tables = table_bytes(TABLE_Y) + table_bytes(TABLE_C1) + table_bytes(TABLE_C2)
    data += tables
    t5 = (t4 + r4 + len(tables) + 2047) // 1024 * 1024
    data += bytes(t5 - len(data))
    y5, c1_5, c2_5 = upsample(y4), upsample(c1_4), upsample(c2_4)
    for row in range(0, 2048, 7):
        choice = rng.choice(len(TABLE_Y), 3072, p=[0.6, 0.1, 0.1, 0.1, 0.1])
        data += row_bytes(0, row, TABLE_Y, choice)
        add(y5, row, values_y[choice])
    for plane, table, target, step in ((2, TABLE_C1, c1_5, 10), (3, TABLE_C2, c2_5, 14)):
        values = np.array([t[2] for t in table])
        for row in range(2, 2048, step):
            row -= row % 2
            choice = rng.integers(0, len(table), 1536)
            data += row_bytes(plane, row, table, choice)
            add(target, row // 2, values[choice])
    data += row_bytes(0, 2048, TABLE_Y, np.zeros(0, dtype=int))
    data += bytes(2048)
    expected[5] = colours(y5, c1_5, c2_5)
    return bytes(data), expected


def turned(picture, rotation):
    """The stored picture in output orientation."""
    return {0: picture, 1: np.rot90(picture, 1), 2: np.rot90(picture, 2), 3: np.rot90(picture, -1)}[rotation]
