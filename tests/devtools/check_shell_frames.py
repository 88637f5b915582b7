"""ghtool frame-panel and picframe-caption: the picture windows of the frame
panel (activation order, the previously active window taking over, closing
all up to the first refusal, maximising together with the main window's
child-maximised flag) and the captions a picture window writes."""
import numpy as np

import ghcheck


def panel(steps):
    result = ghcheck.run_text("frame-panel", steps)
    if not ghcheck.succeeded(result):
        return []
    return result.stdout.splitlines()


def main():
    got = panel("add A; add B; add C; activate A; close A; close B")
    ghcheck.check(got == [
        "frames=A active=A order=A childmax=0 states=0",
        "frames=A,B active=B order=B,A childmax=0 states=0,0",
        "frames=A,B,C active=C order=C,B,A childmax=0 states=0,0,0",
        "frames=A,B,C active=A order=A,C,B childmax=0 states=0,0,0",
        # The active window closes: the one active before it takes over.
        "close=1",
        "frames=B,C active=C order=C,B childmax=0 states=0,0",
        # A window that is not the active one closes: the active one stays.
        "close=1",
        "frames=C active=C order=C childmax=0 states=0",
    ], f"activation and closing: {got}")

    got = panel("add A; add B; add C; add D; activate B; refuse C; closeall")
    ghcheck.check(got[-2:] == ["closeall=0", "frames=A,C active=C order=C,A childmax=0 states=0,0"],
                  f"closeall stops at the refusing window: {got[-2:]}")

    got = panel("add A; add B; add C; maximize B; restore A; maximize C; close A; close B; close C")
    ghcheck.check(got[3:] == [
        "frames=A,B,C active=C order=C,B,A childmax=1 states=1,1,1",
        "frames=A,B,C active=C order=C,B,A childmax=0 states=0,0,0",
        "frames=A,B,C active=C order=C,B,A childmax=1 states=1,1,1",
        "close=1", "frames=B,C active=C order=C,B childmax=1 states=1,1",
        "close=1", "frames=C active=C order=C childmax=1 states=1",
        # The last window closing clears the main window's flag.
        "close=1", "frames= active= order= childmax=0 states=",
    ], f"maximising together: {got[3:]}")

    result = ghcheck.run_text("frame-panel", "add A; close B")
    ghcheck.check(result.returncode == 1 and "no window B" in result.stderr, f"unknown window: {result.stderr}")

    with ghcheck.scratch() as s:
        ghcheck.write_ppm(s("bg.ppm"), np.full((480, 640, 3), 128))
        if ghcheck.succeeded(ghcheck.run("picture-from", s("bg.ppm"), s("p.rec"))):
            result = ghcheck.run_text("picframe-caption", s("p.rec"), "Bild.jpg", 1, 0.5, 1.3, 12.5, 25, 0.05, 3)
            if ghcheck.succeeded(result):
                want = ["Bild.jpg, [640x480]  100%", "Bild.jpg, [640x480] 50.00%", "Bild.jpg, [640x480] 130.0%",
                        "Bild.jpg, [640x480] 1250%", "Bild.jpg, [640x480] 2000%", "Bild.jpg, [640x480] 10.00%",
                        "Bild.jpg, [640x480]  300%"]
                ghcheck.check(result.stdout.splitlines() == want, f"captions: {result.stdout.splitlines()}")
    ghcheck.finish()


main()
