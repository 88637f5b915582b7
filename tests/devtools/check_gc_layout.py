"""ghtool gc-layout against a transcription of the border and flow layout
rules written here apart from the C++: the preferred size, the width for a
height, the height for a width and every child's bounds, on hand-made figures
and on seeded random panels with size ranges, hidden children, shared border
regions and children that trade width for height."""
import random

import ghcheck


def cdiv(a, b):
    """C's integer division: truncates toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def cmod(a, b):
    return a - b * cdiv(a, b)


class Child:
    def __init__(self, pw, ph, rng=(0, 65536, 0, 65536), region=1, hidden=False, area=None):
        self.pw, self.ph = pw, ph
        self.minw, self.maxw, self.minh, self.maxh = rng
        self.region, self.hidden, self.area = region, hidden, area
        # The tool's starting bounds, the size clamped by the range.
        self.bounds = (0, 0, self.cw(1), self.ch(1))

    def arg(self):
        text = f"{self.pw}x{self.ph},r={self.minw}:{self.maxw}:{self.minh}:{self.maxh},at={self.region}"
        if self.hidden:
            text += ",hidden"
        if self.area is not None:
            text += f",area={self.area}"
        return text

    def cw(self, w):
        return self.minw if w < self.minw else self.maxw if w > self.maxw else w

    def ch(self, h):
        return self.minh if h < self.minh else self.maxh if h > self.maxh else h

    def hfw(self):
        return self.area is not None

    def width_for(self, h):
        return cdiv(self.area, h) if h > 0 else 0

    def height_for(self, w):
        return cdiv(self.area, w) if w > 0 else 0

    def set_bounds(self, x, y, w, h):
        self.bounds = (x, y, self.cw(w), self.ch(h))


# --- BorderLayout -------------------------------------------------------------

def regions(children):
    at = [None] * 5
    for c in children:
        if not c.hidden:
            at[c.region] = c
    return at  # west, north, east, south, centre


def pref(c):
    return (c.pw, c.ph) if c else (0, 0)


def border_pref(children):
    w, n, e, s, c = (pref(x) for x in regions(children))
    return max(n[0], s[0], w[0] + c[0] + e[0]), max(w[1], c[1], e[1]) + n[1] + s[1]


def border_wfh(children, h):
    W, N, E, S, C = regions(children)
    u, a = 0, h
    for edge in (N, S):
        if edge:
            if edge.hfw():
                u += 1
            else:
                a -= edge.ph
    if u == 2:
        a = cdiv(a, 5) * 3 + cmod(a, 5)
    elif u == 1:
        a = cdiv(a, 4) * 3 + cmod(a, 4)
    result = C.minw if C else 0
    for side in (W, E):
        if side:
            result += side.width_for(a) if side.hfw() else side.pw
    for edge in (N, S):
        if edge:
            result = max(result, edge.minw)
    return result


def border_layout(children, w, h):
    W, N, E, S, C = regions(children)
    top = 0
    if N:
        N.set_bounds(0, 0, w, N.ph)
        top = N.ph
    bottom = h
    if S:
        bottom = h - S.ph
        S.set_bounds(0, bottom, w, S.ph)
    mid = max(0, bottom - top)
    left = 0
    if W:
        W.set_bounds(0, top, W.pw, mid)
        left = W.pw
    right = w
    if E:
        right = w - E.pw
        E.set_bounds(right, top, E.pw, mid)
    if C:
        C.set_bounds(left, top, max(0, right - left), mid)


# --- FlowLayout ---------------------------------------------------------------

def flow_size(children, vertical, hgap, vgap, constrained, g, want_height):
    visible = [c for c in children if not c.hidden]
    n = len(visible)
    tw = th = 0
    trade = []
    for c in visible:
        if c.hfw():
            trade.append(c)
            continue
        if vertical:
            tw, th = max(tw, c.pw), th + c.ph
        else:
            tw, th = tw + c.pw, max(th, c.ph)
    k = len(trade)
    if k:
        if not constrained:
            if vertical:
                across = tw - 2 * hgap
                for c in trade:
                    th += c.height_for(across)
            else:
                across = th - 2 * vgap
                for c in trade:
                    tw += c.width_for(across)
        elif not vertical and want_height:
            share = cdiv(g - tw - 2 * k * hgap, k)
            for c in trade:
                th = max(th, c.height_for(share - 2 * hgap))
    if n:
        if vertical:
            tw, th = tw + 2 * hgap, th + (n + 1) * vgap
        else:
            tw, th = tw + (n + 1) * hgap, th + 2 * vgap
    return tw, th


def flow_layout(children, vertical, hgap, vgap, w, h):
    if not children:
        return
    cw, ch = (flow_size(children, vertical, hgap, vgap, True, w, True) if vertical
              else flow_size(children, vertical, hgap, vgap, True, h, False))
    # Alignments are 0 (start): the offsets are the gaps alone.
    x0, y0 = hgap, vgap
    for c in children:
        if c.hidden:
            continue
        if vertical:
            across = w - 2 * hgap
            e = c.height_for(across) if c.hfw() else c.ph
            c.set_bounds(x0, y0, c.cw(across), e)
            y0 += e + vgap
        else:
            across = h - 2 * vgap
            e = c.width_for(across) if c.hfw() else c.pw
            c.set_bounds(x0, y0, e, c.ch(across))
            x0 += e + hgap


# --- the model of one gc-layout call ------------------------------------------

def model(w, h, layout, children, wfh=None, hfw=None):
    lines = []
    if layout == "border":
        p = border_pref(children)
        border_layout(children, w, h)
        lines.append(f"pref {p[0]} {p[1]}")
        if wfh is not None:
            lines.append(f"wfh {border_wfh(children, wfh)}")
        if hfw is not None:
            lines.append("hfw 0")
    else:
        _, orient, hg, vg = layout.split(":")
        vertical, hgap, vgap = orient == "v", int(hg), int(vg)
        p = flow_size(children, vertical, hgap, vgap, False, 0, False)
        flow_layout(children, vertical, hgap, vgap, w, h)
        lines.append(f"pref {p[0]} {p[1]}")
        if wfh is not None:
            lines.append(f"wfh {flow_size(children, vertical, hgap, vgap, True, wfh, False)[0]}")
        if hfw is not None:
            lines.append(f"hfw {flow_size(children, vertical, hgap, vgap, True, hfw, True)[1]}")
    for i, c in enumerate(children):
        x, y, cw, ch = c.bounds
        lines.append(f"child {i} {x} {y} {cw} {ch}")
    return lines


def arguments(w, h, layout, children, wfh=None, hfw=None):
    args = ["gc-layout", f"{w}x{h}", layout]
    if wfh is not None:
        args += ["--wfh", wfh]
    if hfw is not None:
        args += ["--hfw", hfw]
    return args + [c.arg() for c in children]


def random_case(rnd):
    layout = "border" if rnd.random() < 0.5 else \
        f"flow:{rnd.choice('hv')}:{rnd.randint(0, 12)}:{rnd.randint(0, 12)}"
    children = []
    for _ in range(rnd.randint(0, 7)):
        minw, minh = rnd.choice([0, 0, rnd.randint(0, 60)]), rnd.choice([0, 0, rnd.randint(0, 60)])
        maxw = rnd.choice([65536, minw + rnd.randint(0, 150)])
        maxh = rnd.choice([65536, minh + rnd.randint(0, 150)])
        children.append(Child(rnd.randint(0, 120), rnd.randint(0, 120), (minw, maxw, minh, maxh),
                              region=rnd.randint(0, 4), hidden=rnd.random() < 0.2,
                              area=rnd.choice([None, None, rnd.randint(0, 5000)])))
    w, h = rnd.randint(0, 300), rnd.randint(0, 300)
    wfh = rnd.choice([None, rnd.randint(-20, 300)])
    hfw = rnd.choice([None, rnd.randint(-20, 300)]) if layout != "border" else None
    return w, h, layout, children, wfh, hfw


def main():
    cases = [
        # A vertical flow, gaps 8, three children 20 high in 200 wide:
        # y = 8, 36, 64, each 184 wide at x = 8; preferred (max w + 16, 92).
        (200, 150, "flow:v:8:8", [Child(30, 20), Child(50, 20), Child(40, 20)], 100, 200),
        # A horizontal flow, gaps 8, widths 30 and 40: preferred width 94.
        (300, 50, "flow:h:8:8", [Child(30, 10), Child(40, 12)], 20, 300),
        # A hidden child takes no room and no gap.
        (100, 100, "flow:v:4:6", [Child(10, 20), Child(99, 30, hidden=True), Child(10, 5)], None, None),
        # Only a centre child: the whole container.
        (100, 80, "border", [Child(5, 5, region=4)], 50, None),
        # A north child taller than the container; south at the bottom.
        (100, 80, "border", [Child(0, 90, region=1), Child(0, 10, region=3), Child(20, 0, region=0)], 40, None),
        # Two visible children in the north region: the later one wins.
        (50, 50, "border", [Child(0, 10, region=1), Child(0, 20, region=1)], 30, None),
        # Trade-off children north and south (u = 2) and west, a negative rest.
        (120, 60, "border", [Child(4, 30, region=1, area=300), Child(4, 30, region=3, area=300),
                             Child(10, 10, region=0, area=600), Child(8, 8, (7, 100, 0, 100), region=4)], 3, 5),
        (120, 60, "border", [Child(4, 30, region=1, area=300), Child(4, 13, region=3),
                             Child(10, 10, region=2, area=600)], 6, None),
        (160, 40, "flow:h:2:3", [Child(10, 26), Child(3, 3, area=400), Child(5, 9, area=90)], 30, 60),
        (90, 200, "flow:v:5:1", [Child(40, 10), Child(3, 3, area=400, rng=(0, 50, 0, 65536))], 30, 60),
    ]
    rnd = random.Random(6301)
    cases += [random_case(rnd) for _ in range(300)]
    calls = [arguments(w, h, layout, children, wfh, hfw) for w, h, layout, children, wfh, hfw in cases]
    results = ghcheck.run_all(calls, text=True, timeout=60)
    for (w, h, layout, children, wfh, hfw), args, result in zip(cases, calls, results):
        if not ghcheck.succeeded(result):
            continue
        expected = model(w, h, layout, children, wfh, hfw)
        got = result.stdout.splitlines()
        ghcheck.check(got == expected, f"ghtool {' '.join(map(str, args))}:\n  got      {got}\n  expected {expected}")
    ghcheck.finish()


main()
