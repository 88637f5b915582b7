"""ghtool fx with the pixel work on 1, 2 and 7 threads (GLIMMERHAUS_THREADS)
and on every core: the same bytes for the effects that share their rows out,
on a picture tall enough for bands of many rows, through a rectangle and a
mask; the Gaussian and the box blur also against their numpy transcriptions
(check_fx_blur), so that the bands are checked against work done apart. A
cap that is no positive number caps nothing."""
import os

import numpy as np

import ghcheck
from check_fx_blur import box, frame, gauss
from ghcheck import check, read_pnm, run, scratch, succeeded, write_pam, write_pgm


def main():
    rng = np.random.default_rng(115)
    w, h = 173, 241
    with scratch() as tmp:
        src, other, maskfile = tmp("in.pam"), tmp("t.pam"), tmp("m.pgm")
        a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        a[40:90, 30:120, :3] = [40, 200, 90]
        a[100:140, :, :3] = (np.arange(w)[:, None] * 3 % 256).astype(np.uint8)
        t = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        mask = np.array([[(0, 1, 127, 128, 255)[(x + 2 * y) % 5] for x in range(w)] for y in range(h)], np.uint8)
        write_pam(src, a)
        write_pam(other, t)
        write_pgm(maskfile, mask)
        rect = (5, 3, w - 4, h - 7)
        rect_arg = ",".join(map(str, rect))
        # Gaussian, unsharp mask, median (both windows), box, sharpen,
        # brightness and contrast, levels, tone curve, noise suppression,
        # edges, twirl, motion blur, selective Gaussian, relief, waves, noise,
        # deinterlace, user convolution.
        cases = [(33, ["Sigma=5"]), (33, ["Sigma=20"]), (12, ["Sigma=5"]), (19, []), (19, ["RadiusX=10", "RadiusY=10"]),
                 (15, []), (13, []), (6, ["Brightness=20", "Contrast=30"]), (42, []), (39, []), (53, []), (29, []),
                 (26, []), (16, []), (14, []), (31, []), (27, []), (23, []), (30, []), (35, [])]
        for fx_id, extra in cases:
            results = {}
            for threads in ("1", "2", "7", "", "0", "x"):
                env = dict(os.environ)
                env.pop("GLIMMERHAUS_THREADS", None)
                if threads:
                    env["GLIMMERHAUS_THREADS"] = threads
                out = tmp(f"r{fx_id}-{len(results)}.pam")
                label = f"{fx_id} {' '.join(extra)} on {threads or 'every core'}"
                if succeeded(run("fx", fx_id, src, out, "--rect", rect_arg, "--mask", maskfile, "--target", other,
                                 *extra, env=env), label):
                    results[threads] = read_pnm(out)
            if "1" not in results:
                continue
            for threads, b in results.items():
                check(np.array_equal(b, results["1"]), f"effect {fx_id} {' '.join(extra)}: {threads or 'every core'} "
                      "threads differ from one")
            if fx_id == 33:
                sigma = float(extra[0].split("=")[1])
                check(np.array_equal(results["7"], frame(a, t, rect, mask, gauss(a, sigma))),
                      f"Gaussian {sigma} on 7 threads against numpy")
            if fx_id == 15:
                check(np.array_equal(results["7"], frame(a, t, rect, mask, box(a, 2, 2))), "box on 7 threads")
    ghcheck.finish()


if __name__ == "__main__":
    main()
