"""Floyd-Steinberg error diffusion done apart from the GIF writer: the
picture (a PAM, argv[1]) diffused onto the 256-entry global colour table of
the GIF the writer made from it (argv[2]), left to right and top to bottom;
errors kept in sixteenths and rounded half away from zero; channels clamped
to 0..255; of equally near entries the first. Prints "same" when the GIF's
indices are those, else the first differing pixel."""
import sys

import numpy as np
from PIL import Image


def read_pam(path):
    data = open(path, "rb").read()
    end = data.index(b"ENDHDR\n") + 7
    fields = dict(line.split(b" ", 1) for line in data[:end].split(b"\n")[1:-2])
    w, h, d = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"]), int(fields[b"DEPTH"])
    return np.frombuffer(data[end:end + w * h * d], np.uint8).reshape(h, w, d)[:, :, :3].astype(np.int64)


def sixteenths(v):
    return (v + 8) // 16 if v >= 0 else -((-v + 8) // 16)


picture = read_pam(sys.argv[1])
gif = open(sys.argv[2], "rb").read()
palette = np.frombuffer(gif[13:13 + 768], np.uint8).reshape(256, 3).astype(np.int64)
indices = np.array(Image.open(sys.argv[2]))
h, w, _ = picture.shape
current = np.zeros((w + 2, 3), np.int64)
below = np.zeros((w + 2, 3), np.int64)
for y in range(h):
    current, below = below, np.zeros((w + 2, 3), np.int64)
    for x in range(w):
        value = [min(255, max(0, int(picture[y, x, c]) + sixteenths(int(current[x + 1, c])))) for c in range(3)]
        d = ((palette - np.array(value)) ** 2).sum(axis=1)
        index = int(np.argmin(d))  # the first of equal minima
        if index != indices[y, x]:
            print("pixel (%d, %d): %d, the writer %d" % (x, y, index, indices[y, x]))
            sys.exit(0)
        e = np.array(value) - palette[index]
        current[x + 2] += e * 7
        below[x] += e * 3
        below[x + 1] += e * 5
        below[x + 2] += e
print("same")
