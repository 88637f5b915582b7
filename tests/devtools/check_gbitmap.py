"""ghtool gbitmap against ImageMagick: the clockwise turn against -rotate 90,
the picture rectangle against -crop, and drawing stretched to two and three
times the size against -sample (every pixel equal)."""
import numpy as np

import ghcheck


def compare(s, out, reference, what):
    got = ghcheck.read_pnm(out)
    want = ghcheck.read_pnm(reference)
    if ghcheck.check(got.shape == want.shape, f"{what}: size {got.shape} against {want.shape}"):
        diff = int(np.count_nonzero(np.any(got != want, axis=-1)))
        ghcheck.check(diff == 0, f"{what}: {diff} pixels differ")


def main():
    rnd = np.random.default_rng(6302)
    with ghcheck.scratch() as s:
        for w, h in [(1, 1), (3, 2), (7, 5), (16, 9), (33, 20)]:
            src = s(f"in-{w}x{h}.ppm")
            ghcheck.write_ppm(src, rnd.integers(0, 256, (h, w, 3), dtype=np.uint8))
            ops = [("rotate", ["-rotate", "90"])]
            for _ in range(3):
                left, top = int(rnd.integers(0, w)), int(rnd.integers(0, h))
                right, bottom = int(rnd.integers(left + 1, w + 1)), int(rnd.integers(top + 1, h + 1))
                ops.append((f"crop={left},{top},{right},{bottom}",
                            ["-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage"]))
            for f in (2, 3):
                ops.append((f"draw={w * f}x{h * f}", ["-sample", f"{w * f}x{h * f}!"]))
            for i, (op, im) in enumerate(ops):
                out, ref = s(f"out-{w}x{h}-{i}.ppm"), s(f"ref-{w}x{h}-{i}.ppm")
                if not ghcheck.succeeded(ghcheck.run("gbitmap", src, op, out)):
                    continue
                ghcheck.convert(src, *im, ref)
                compare(s, out, ref, f"gbitmap {w}x{h} {op}")
        # Rectangles outside the picture or empty are refused, nothing written.
        src = s("in-3x2.ppm")
        for op in ["crop=0,0,4,2", "crop=-1,0,2,2", "crop=2,0,2,2", "crop=1,1,0,2", "draw=0x3", "turn"]:
            out = s("refused.ppm")
            result = ghcheck.run("gbitmap", src, op, out)
            ghcheck.check(result.returncode != 0, f"gbitmap {op} was accepted")
            import os
            ghcheck.check(not os.path.exists(out), f"gbitmap {op} wrote a file")
    ghcheck.finish()


main()
