"""ghtool dnd-sim and cf-register against the drag rules written out apart
from the library: the handler is the target's first accepted format that the
source offers; Ctrl asks for copy, Shift for move, and what is not allowed
falls back to move, then copy, then nothing; Escape cancels (result 1); a
drop whose data cannot be had has no effect. Each run goes once over the
stand-in rectangle and once between two real windows (--windows), where the
press, the keys, the release and Escape come through the input path."""
import itertools

import ghcheck
from ghcheck import check

COPY, MOVE = 1, 2
KEYS = {"none": (False, False), "ctrl": (True, False), "shift": (False, True), "ctrl+shift": (True, True)}
ALLOWED = {"none": 0, "copy": COPY, "move": MOVE, "both": COPY | MOVE}
FORMAT_CASES = [
    ([1, -3], [1, -3]),
    ([1, -3], [-3, 1]),
    ([-3], [1, -3]),
    ([1], [-3, -1]),
    ([-1, -2, 0], [5, -2, -1]),
]


def effect_for(ctrl, shift, allowed):
    wanted = allowed & COPY if ctrl else (allowed & MOVE if shift else 0)
    if wanted:
        return wanted
    if allowed & MOVE:
        return MOVE
    return COPY if allowed & COPY else 0


def expected(offer, accept, keys, allowed, getdata_fails, escape):
    chosen = next((f for f in accept if f in offer), None)
    handler = "none" if chosen is None else str(chosen)
    if escape:
        return f"handler={handler} result=1 effect=0"
    ctrl, shift = KEYS[keys]
    accepted = chosen is not None and effect_for(ctrl, shift, ALLOWED[allowed]) != 0
    effect = effect_for(ctrl, shift, ALLOWED[allowed]) if accepted and not getdata_fails else 0
    return f"handler={handler} result=0 effect={effect}"


# Every key and allowed combination on one pair of lists, every pair of lists
# with each of the special endings, so that the runs stay few.
RUNS = [(FORMAT_CASES[0], keys, allowed, False, False) for keys, allowed in itertools.product(KEYS, ALLOWED)]
RUNS += [(formats, keys, "both", fails, escape) for formats in FORMAT_CASES
         for keys, fails, escape in (("none", False, False), ("ctrl", True, False), ("shift", False, True))]

calls = []
for (offer, accept), keys, allowed, getdata_fails, escape in RUNS:
    args = ["dnd-sim", "--offer", ",".join(map(str, offer)), "--accept", ",".join(map(str, accept)),
            "--keys", keys, "--allowed", allowed]
    if getdata_fails:
        args.append("--getdata-fails")
    if escape:
        args.append("--escape")
    calls.append(args)
    calls.append(args + ["--windows"])
for args, (formats, keys, allowed, getdata_fails, escape), got in zip(
        calls, [run for run in RUNS for _ in range(2)],
        ghcheck.parallel(lambda args: ghcheck.output(*args).strip(), calls)):
    want = expected(*formats, keys, allowed, getdata_fails, escape)
    check(got == want, f"{' '.join(args)}: got {got!r}, want {want!r}")

# Named formats get ids from 0xC000 in order of first registration; a name
# registered again, in any ASCII case, keeps its id.
ids = ghcheck.output("cf-register", "Glimmerhaus Layer 1.0", "Other", "GLIMMERHAUS LAYER 1.0", "other").split()
check(ids == [str(0xC000), str(0xC001), str(0xC000), str(0xC001)], f"cf-register ids: {ids}")
check(ghcheck.run("cf-register", "").returncode != 0, "cf-register accepted an empty name")

ghcheck.finish()
