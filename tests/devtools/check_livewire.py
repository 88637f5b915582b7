"""ghtool livewire against a path search written here with numpy: Sobel
gradients of the strongest channel, the link costs in single precision, and a
plain Dijkstra whose distance the printed path must reach. The interrupted
search must print the same path as the one in one go."""
import heapq
import math

import numpy as np

import ghcheck
from ghcheck import check, output

F = np.float32
DX = [-1, 0, 1, 1, 1, 0, -1, -1]
DY = [-1, -1, -1, 0, 1, 1, 1, 0]


def gradients(rgb):
    h, w = rgb.shape[:2]
    padded = np.pad(rgb.astype(np.int32), ((1, 1), (1, 1), (0, 0)), mode="edge")
    m = lambda i, j: padded[j:j + h, i:i + w]  # noqa: E731  m(i, j): pixel (x - 1 + i, y - 1 + j)
    gx = m(2, 0) + 2 * m(2, 1) + m(2, 2) - m(0, 0) - 2 * m(0, 1) - m(0, 2)
    gy = m(0, 0) + 2 * m(1, 0) + m(2, 0) - m(0, 2) - 2 * m(1, 2) - m(2, 2)
    strength = np.abs(gx) + np.abs(gy)
    best = np.zeros((h, w), dtype=np.int32)  # red, unless a later channel is strictly stronger
    for c in (1, 2):
        best = np.where(strength[..., c] > np.take_along_axis(strength, best[..., None], 2)[..., 0], c, best)
    pick = lambda a: np.take_along_axis(a, best[..., None], 2)[..., 0]  # noqa: E731
    s = pick(strength)
    cost = 255 - np.minimum(255, s >> 2)
    return pick(gx) >> 3, pick(gy) >> 3, cost


def direction(gx, gy):
    ex, ey = F(gy), F(-gx)
    length = F(math.sqrt(F(ex * ex + ey * ey)))
    if length >= F(1e-6):
        ex, ey = F(ex / length), F(ey / length)
    return ex, ey


def link(grads, p, q):
    gx, gy, cost = grads
    dx, dy = q[0] - p[0], q[1] - p[1]
    diagonal = dx != 0 and dy != 0
    lx = F(dx) * F(0.70710677) if diagonal else F(dx)
    ly = F(dy) * F(0.70710677) if diagonal else F(dy)
    px, py = direction(gx[p[1], p[0]], gy[p[1], p[0]])
    qx, qy = direction(gx[q[1], q[0]], gy[q[1], q[0]])
    dp = F(F(px * lx) + F(py * ly))
    dq = F(F(lx * qx) + F(ly * qy))
    if dp < 0:
        dp, dq = -dp, -dq
    dp, dq = F(min(1, max(-1, dp))), F(min(1, max(-1, dq)))
    dcost = F(F(F(np.arccos(dp)) + F(np.arccos(dq))) * F(76.5)) * F(0.21220659)
    f = F(1.0) if diagonal else F(0.70710677)
    w = F(F(F(cost[q[1], q[0]]) * F(0.7)) + dcost) * f
    low = int(w) & 0xFF
    return low or 1


def dijkstra(grads, seed, w, h):
    dist = {}
    queue = [(0, seed)]
    while queue:
        d, p = heapq.heappop(queue)
        if p in dist:
            continue
        dist[p] = d
        for k in range(8):
            q = (p[0] + DX[k], p[1] + DY[k])
            if 0 <= q[0] < w and 0 <= q[1] < h and q not in dist:
                heapq.heappush(queue, (d + link(grads, p, q), q))
    return dist


with ghcheck.scratch() as scratch:
    w, h = 80, 64  # 5120 pixels: the search looks at the queue at 4096 and 0 left
    y, x = np.mgrid[0:h, 0:w]
    rgb = np.zeros((h, w, 3), dtype=np.uint8)
    rgb[..., 0] = np.where((x - 40) ** 2 + (y - 32) ** 2 <= 20 ** 2, 230, 20)
    rgb[..., 2] = np.where(x > 50, 200, 40)
    rgb[..., 1] = (x * 5 + y * 3) % 97
    path = scratch("disc.ppm")
    ghcheck.write_ppm(path, rgb)
    grads = gradients(rgb)
    seed = (60, 32)
    dist = dijkstra(grads, seed, w, h)
    targets = [(20, 32), (40, 52), (0, 0), (79, 63), (60, 32)]
    texts = ghcheck.parallel(lambda t: output("livewire", path, f"{seed[0]},{seed[1]}", f"{t[0]},{t[1]}"), targets)
    for target, text in zip(targets, texts):
        points = [tuple(int(v) for v in line.split(",")) for line in text.split()]
        if not check(points and points[0] == seed and points[-1] == target, f"livewire to {target}: ends {points[:1]} {points[-1:]}"):
            continue
        steps = list(zip(points, points[1:]))
        check(all(max(abs(a[0] - b[0]), abs(a[1] - b[1])) == 1 for a, b in steps), f"livewire to {target}: not 8-connected")
        total = sum(link(grads, a, b) for a, b in steps)
        check(total == dist[target], f"livewire to {target}: path costs {total}, the cheapest {dist[target]}")
        for n in (1, 3, 7):
            again = output("livewire", path, f"{seed[0]},{seed[1]}", f"{target[0]},{target[1]}", "--interrupt", n)
            check(again == text, f"livewire to {target} with --interrupt {n}: another path")

    bad = ghcheck.run_text("livewire", path, "80,0", "1,1")
    check(bad.returncode != 0 and "inside" in bad.stderr, f"a point outside: {bad.returncode} {bad.stderr!r}")

ghcheck.finish()
