"""ghtool quick-preview: the dialog's layout against a transcription of its
resize rule at three client sizes (the smallest raised by the size range),
the preview's after view after a parameter change against `ghtool fx` mixed
by `ghtool mix` through the selection, and the endings (OK hands the copy's
parameters to the attached effect; Cancel, Escape and the close button keep
them; a second Escape changes nothing)."""
import numpy as np

import ghcheck
from check_preview_box import Model, render
from ghcheck import check, read_pnm, write_pam, write_pgm

SW, SH = 400, 300


def parse(lines):
    out = {"places": {}, "listener": None}
    for line in lines:
        w = line.split()
        if w[0] == "dialog":
            out["caption"] = line.split('caption="')[1].split('"')[0]
            for key in ("client", "min", "max"):
                out[key] = tuple(int(v) for v in line.split(f" {key}=")[1].split()[0].split(","))
        elif w[0] == "place":
            out["places"][w[1]] = None if w[2] == "none" else tuple(int(v) for v in w[2].split(","))
        elif w[0] == "box":
            out["offset"] = tuple(int(v) for v in line.split(" offset=")[1].split()[0].split(","))
            out["zoom"] = int(line.split(" zoom=")[1].split()[0])
        elif w[0] == "listener":
            out["listener"] = int(w[1].split("=")[1])
        elif w[0] == "param":
            out.setdefault("params", {})[w[1]] = " ".join(w[2:])
    return out


def transcription(cw, ch, pw, ph):
    box = (0, 0, cw - pw, ch)
    top = int((ch + 5 - ph - 25) / 2)
    ok_left = cw - pw + int((pw - 73 - 5 - 73) / 2)
    return {"box": box, "ok": (ok_left, top + ph + 5, 73, 25), "cancel": (ok_left + 78, top + ph + 5, 73, 25)}


def run(s, *args):
    r = ghcheck.run("quick-preview", s("pic.qr"), "--effect", "33", "--param", "Sigma=3", "--mask", s("mask.pgm"),
                    "--transparency", "25", "--mix", "3", *args, text=True, timeout=240)
    if not ghcheck.succeeded(r):
        return None
    lines = r.stdout.splitlines()
    first = []
    for line in lines:
        if line.startswith("> "):
            break
        first.append(line)
    tail = [line for line in lines if line.startswith("param ")]
    blocks = [("", first)] + ghcheck.step_blocks(r.stdout)
    return [parse(b) for _, b in blocks], parse(tail)


def main():
    with ghcheck.scratch() as s:
        rng = np.random.default_rng(118)
        rgba = rng.integers(0, 256, (SH, SW, 4), dtype=np.uint8)
        rgba[..., 3] = 255
        write_pam(s("src.pam"), rgba)
        mask = np.zeros((SH, SW), np.uint8)
        mask[40:260, 50:350] = 255
        mask[100:200, 100:300] = 120
        write_pgm(s("mask.pgm"), mask)
        if not ghcheck.succeeded(ghcheck.run("picture-from", s("src.pam"), s("pic.qr"))):
            ghcheck.finish()

        # Layout at three sizes.
        got = run(s, "size 739,312; size 900,600; size 1200,800")
        if got:
            blocks, _ = got
            for b, want in zip(blocks[1:], ((739, 500), (900, 600), (1200, 800))):
                check(b["caption"] == "Schnelle Vorschau", f"caption {b['caption']}")
                check(b["client"] == want, f"client {b['client']}, want {want}")
                check(b["min"] == (700, 500), f"size range minimum {b['min']}")
                panel = b["places"]["panel"]
                pw, ph = (panel[2], panel[3]) if panel else (0, 0)
                for name, place in transcription(*b["client"], pw, ph).items():
                    check(b["places"][name] == place, f"{want}: {name} at {b['places'][name]}, want {place}")

        # A parameter change renders the new value, mixed through the selection.
        got = run(s, f"size 900,600; param Sigma=7; wait; shot {s('q.ppm')}; ok")
        if got:
            blocks, tail = got
            check(blocks[-1]["listener"] == 1, "ok: the listener was not told accepted=1")
            check(tail["params"].get("Sigma") == "float 7", f"ok: attached Sigma {tail['params']}")
            ok = ghcheck.succeeded(ghcheck.run("fx", "33", s("src.pam"), s("fx.pam"), "Sigma=7", "--mask",
                                               s("mask.pgm")))
            ok = ok and ghcheck.succeeded(ghcheck.run("mix", "3", "25", s("src.pam"), s("fx.pam"), s("mask.pgm"),
                                                      s("mixed.pam")))
            if ok:
                b = blocks[3]
                cw, ch = b["client"]
                box = b["places"]["box"]
                # Fitted at the first size, then resized: the zoom stays.
                first = blocks[0]["places"]["box"]
                m = Model(SW, SH, first[2], first[3])
                m.fit((0, 0, SW, SH))
                m.W, m.H = box[2], box[3]
                m.layout()
                m.apply_zoom()
                check((m.zoom, m.ox, m.oy) == (b["zoom"],) + b["offset"], f"preview zoom/offset {b}")
                shot = read_pnm(s("q.ppm"))
                # The after view inside the dialog's client, which the shot
                # holds at the bottom right of the frame.
                nx, ny = shot.shape[1] - cw, shot.shape[0] - ch
                ax, ay = nx + m.v + 36, ny + 24
                view = shot[ay:ay + m.h, ax:ax + m.v]
                want = render(m, read_pnm(s("mixed.pam")))
                # Without a panel the OK button lies over the view: left out.
                ol, ot, ow, oh = b["places"]["ok"]
                view = view.copy()
                l0, t0 = max(ol - (m.v + 36), 0), max(ot - 24, 0)
                view[t0:max(ot + oh - 24, 0), l0:max(ol + ow - (m.v + 36), 0)] = \
                    want[t0:max(ot + oh - 24, 0), l0:max(ol + ow - (m.v + 36), 0)]
                check(np.array_equal(view, want),
                      f"after view: {np.count_nonzero(np.any(view != want, axis=-1))} pixels differ")

        # The endings that keep the parameters.
        # (Without a panel the Cancel button lies beyond the client's right
        # edge, so Cancel is clicked by the tests with a panel.)
        for ending in ("key Escape; key Escape", "close"):
            got = run(s, f"param Sigma=9; {ending}")
            if got:
                blocks, tail = got
                told = [b["listener"] for b in blocks if b["listener"] is not None]
                check(told == [0], f"{ending}: listener told {told}")
                check(tail["params"].get("Sigma") == "float 3", f"{ending}: attached Sigma {tail['params']}")
    ghcheck.finish()


if __name__ == "__main__":
    main()
