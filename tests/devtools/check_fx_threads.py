"""ghtool fx with the pixel work on 1, 2 and 7 threads (GLIMMERHAUS_THREADS)
and on every core: the same bytes for the effects that share their rows out,
on a picture tall enough for bands of many rows, through a rectangle and a
mask; the Gaussian and the box blur also against their numpy transcriptions
(check_fx_blur), so that the bands are checked against work done apart. A
cap that is no positive number caps nothing. Then the program itself: a
Gaussian applied in the running program with GLIMMERHAUS_THREADS=3 and the
settings' Misc/Threads=2 against ghtool fx on one thread."""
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
        app_check(tmp, a)
    ghcheck.finish()


def app_check(tmp, a):
    app = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(ghcheck.GHTOOL))), "app")
    folder = tmp("program")
    os.mkdir(folder)
    for entry in ["skins", "fx", "gradients", "Install.cfg", "Brushes", "Bridge.dll", "KVNFCHost.dll"]:
        os.symlink(os.path.join(app, entry), os.path.join(folder, entry))
    with open(os.path.join(folder, "glimmerhaus.ini"), "w") as f:
        f.write("[Misc]\nThreads=2\n")
    picture = tmp("photo.ppm")
    with open(picture, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (a.shape[1], a.shape[0]) + a[..., :3].tobytes())
    env = dict(os.environ, TMPDIR=os.path.dirname(folder), XDG_DATA_HOME=tmp("xdg"), GLIMMERHAUS_THREADS="3",
               GLIMMERHAUS_SESSION="fxthreads%d" % os.getpid())
    shot = tmp("fx-threads.png")
    steps = ["effect-item 33", "param Sigma=5", "apply-effect", f"record 0 {tmp('fx.qvi')}", f"shot {shot}"]
    ghcheck.output("app-run", "--data", folder, "--steps", "; ".join(steps), "--", picture, env=env)
    one = dict(os.environ, GLIMMERHAUS_THREADS="1")
    ghcheck.tool(ghcheck.GHTOOL, "fx", "33", picture, tmp("ref.pam"), "Sigma=5", env=one)
    ours = ghcheck.picture_export(tmp, None, tmp("fx.qvi"), "ours.pam", "--layer", "0")
    ref = read_pnm(tmp("ref.pam"))
    check(np.array_equal(ours[..., :3], ref[..., :3]), "the program's Gaussian on 3 threads differs from one thread")
    check(os.path.getsize(shot) > 0, "no screen shot")


if __name__ == "__main__":
    main()
