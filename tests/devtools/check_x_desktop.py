"""The program among other programs of an X desktop, under Xvfb on a display
of its own (ghtool app-run with GLIMMERHAUS_DISPLAY=x11, other programs as
its "sh" steps):
- the clipboard is the display's: the background and an object copied in the
  program are read by xclip as image/png (compared with PIL) and image/bmp
  (ImageMagick), and as the private "Glimmerhaus Layer 1.0" block; a PNG put
  there by xclip pastes as a new picture with its pixels; a layer block with
  transparency and mix operation of its own pastes with them; a layer copied
  in one running program pastes into a second one; text goes both ways, as
  UTF-8; a 24-megapixel copy goes through INCR intact, both ways;
- files dropped by an XDND source (xdnd_send.py) open as pictures, a drop on
  the picture window adds a layer, and a drop of no local file is refused;
- `cmake --install` gives a program that starts from bin/glimmerhaus, writes
  its settings and usage log under $XDG_CONFIG_HOME and nothing beside
  itself, with a desktop entry that desktop-file-validate accepts and its
  icon in the hicolor theme.
The screen after the drops is kept as x-desktop.png in the build's tests
folder. Skipped (77) without Xvfb; xclip and desktop-file-validate are
required."""
import io
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import time

import numpy as np
from PIL import Image

import ghcheck
from ghcheck import check

if not shutil.which("Xvfb"):
    print("SKIP: Xvfb is not installed")
    sys.exit(77)
for tool in ("xclip", "desktop-file-validate", "xdotool"):
    if not shutil.which(tool):
        ghcheck.fail(f"{tool} is not installed (setup.sh installs it)")
        ghcheck.finish()

HERE = os.path.dirname(os.path.abspath(__file__))
SENDER = os.path.join(HERE, "xdnd_send.py")
BUILD = os.path.dirname(os.path.dirname(os.path.abspath(ghcheck.GHTOOL)))
SHOT = os.path.join(os.getcwd(), "x-desktop.png")
HEADER = 160
WINDOW = '$(xdotool search --classname "^glimmerhaus$" | head -1)'


def q(path):
    return shlex.quote(str(path))


def clip_out(target, path):
    return f"sh xclip -selection clipboard -t {q(target)} -o > {q(path)}"


def clip_in(target, path):
    # xclip stays behind to serve the selection: its output goes nowhere. It
    # takes the selection after it has gone to the background, so the step
    # waits until the owner offers xclip's two targets only (TARGETS and the
    # one given), not the program's list.
    return f"sh xclip -selection clipboard -t {q(target)} -i {q(path)} >/dev/null 2>&1; {XCLIP_OWNS}"


XCLIP_OWNS = ("for i in $(seq 100); do [ \"$(xclip -selection clipboard -t TARGETS -o 2>/dev/null | wc -l)\" -le 2 ] "
              "&& break; sleep 0.05; done")


def script(s, name, steps):
    """The steps as a script file, one a line (a shell command may hold ';')."""
    path = s(name + ".steps")
    with open(path, "w") as f:
        f.write("".join(step + "\n" for step in steps))
    return path


def app_run(s, name, display, steps, *args, env=None):
    folder = ghcheck.program_folder(s("program-" + name))
    environment = dict(os.environ, DISPLAY=display, GLIMMERHAUS_DISPLAY="x11", XDG_DATA_HOME=s(name + "-xdg"),
                       GLIMMERHAUS_SESSION=f"xdesk{os.getpid()}{name}", **(env or {}))
    result = ghcheck.run("app-run", "--data", folder, "--script", script(s, name, steps), "--", *args, text=True,
                         timeout=240, env=environment)
    ghcheck.succeeded(result, "app-run " + name)
    return result.stdout


def printed(out, step):
    return [lines for text, lines in ghcheck.step_blocks(out) if text == step]


def rgb_of_png(path):
    with Image.open(path) as im:
        return np.asarray(im.convert("RGB")), im.mode


def save_png(path, pixels):
    Image.fromarray(pixels).save(path)


def export_rgb(s, record, name):
    """The background of a picture record, as RGB."""
    return ghcheck.picture_export(s, os.environ, record, name)[..., :3]


def block_fields(data):
    w, h, transparency, mix = struct.unpack_from("<IIII", data, 0)
    pixels = np.frombuffer(data, np.uint8, w * h * 4, HEADER).reshape(h, w, 4) if len(data) >= HEADER + w * h * 4 \
        else None
    return (w, h), transparency, mix, pixels


def check_clipboard(s, display):
    rng = np.random.default_rng(116)
    picture = rng.integers(0, 256, (48, 64, 3), dtype=np.uint8)
    save_png(s("picture.png"), picture)
    obj = rng.integers(0, 256, (10, 12, 3), dtype=np.uint8)
    ghcheck.write_ppm(s("obj.ppm"), obj)
    subprocess.run([ghcheck.IM, s("obj.ppm"), "BMP3:" + s("obj.bmp")], check=True)
    with open(s("obj.bmp"), "rb") as f:
        dib = f.read()[14:]
    with open(s("obj.dib"), "wb") as f:
        f.write(dib)
    pasted = rng.integers(0, 256, (20, 30, 4), dtype=np.uint8)
    pasted[:, :10, 3] = 0  # partly transparent in the other program
    Image.fromarray(pasted, "RGBA").save(s("in.png"))
    with open(s("utf8.txt"), "wb") as f:
        f.write("Grüße aus dem Xvfb".encode())

    steps = [
        "menu CopyItem", clip_out("TARGETS", s("targets.txt")), clip_out("image/png", s("bg.png")),
        clip_out("image/bmp", s("bg.bmp")), clip_out("Glimmerhaus Layer 1.0", s("bg.block")),
        f"droplayer 0 dib {s('obj.dib')} 40,30", "menu CopyItem", clip_out("image/png", s("obj.png")),
        # A second program pastes what this one copied, while this one serves it.
        "sh " + " ".join(q(a) for a in [
            "env", f"GLIMMERHAUS_SESSION=xdesk{os.getpid()}second", ghcheck.GHTOOL, "app-run", "--data",
            ghcheck.program_folder(s("program-second")), "--script",
            script(s, "second", ["menu PastePicObjItem", f"record 1 {s('second.rec')}", "modal press Nein"]), "--",
            s("picture.png")])
        + f" > {q(s('second.txt'))} 2>&1",
        clip_in("image/png", s("in.png")), "print clipboard", "menu PastePicItem", "print windows",
        f"record 1 {s('pasted.rec')}",
        # Text: the selected layer's name (the dropped object) copied from its rename dialog, a name pasted in.
        "activate 0", "modal key Edit1 ctrl+a ctrl+c, press Abbrechen", "rename 0",
        clip_out("UTF8_STRING", s("text.txt")),
        f"sh printf Wolke | xclip -selection clipboard -i >/dev/null 2>&1; {XCLIP_OWNS}",
        "modal key Edit1 ctrl+a ctrl+v, press OK", "rename 0", "print layers",
        f"sh xclip -selection clipboard -i {q(s('utf8.txt'))} >/dev/null 2>&1; {XCLIP_OWNS}", "print clipboard",
        "modal press Nein", "modal press Nein", "modal press Nein"]
    out = app_run(s, "clip", display, steps, s("picture.png"))

    with open(s("targets.txt")) as f:
        targets = f.read().split()
    check(all(t in targets for t in ("TARGETS", "image/png", "image/bmp")) and "Layer" in targets,
          f"the targets offered for a copied layer: {targets}")
    got, mode = rgb_of_png(s("bg.png"))
    check(np.array_equal(got, picture), f"xclip's image/png of the copied background differs ({mode})")
    bmp = ghcheck.im_pixels(s("bg.bmp"), "rgb")
    check(np.array_equal(bmp, picture), "xclip's image/bmp of the copied background differs (ImageMagick)")
    with open(s("bg.block"), "rb") as f:
        block = f.read()
    size, _, _, pixels = block_fields(block)
    check(size == (64, 48) and pixels is not None and np.array_equal(pixels[..., 2::-1], picture),
          f"the private block through the selection: {size}, {len(block)} bytes")
    got, _ = rgb_of_png(s("obj.png"))
    check(np.array_equal(got, obj), "xclip's image/png of the copied object differs from the object's pixels")

    second = export_rgb(s, s("second.rec"), "second.ppm") if os.path.exists(s("second.rec")) else None
    with open(s("second.txt")) as f:
        second_out = f.read()
    if check(second is not None, f"the second program wrote no picture: {second_out[-500:]}"):
        head, layers = ghcheck.picture_info(s("second.rec"), os.environ)
        check(head[2] == 2 and layers[1][2:4] == [12, 10],
              f"the second program pasted the first one's object as a layer: {head} {layers}")
        check(np.array_equal(ghcheck.picture_export(s, os.environ, s("second.rec"), "second-obj.pam", "--layer",
                                                    "1")[..., :3], obj),
              "the object pasted in the second program has other pixels")

    clip = [lines[0] if lines else "" for lines in printed(out, "print clipboard")]
    check(clip[:1] and clip[0].startswith("clipboard picture 30x20 formats"),
          f"the clipboard after xclip put a 30 x 20 PNG there: {clip[:1]}")
    if check(os.path.exists(s("pasted.rec")), "no picture pasted from xclip's PNG"):
        got = export_rgb(s, s("pasted.rec"), "pasted.ppm")
        check(np.array_equal(got, pasted[..., :3]), "the picture pasted from xclip's PNG has other pixels")
    with open(s("text.txt"), "rb") as f:
        text = f.read()
    check(text == b"Objekt 1", f"xclip's text of the selected layer's name copied in the program: {text!r}")
    layers = [lines for lines in printed(out, "print layers")]
    check(len(layers) == 1 and any(line.endswith('"Wolke"') for line in layers[0]),
          f"the name Wolke pasted from xclip renames the layer: {layers}")
    check(len(clip) == 2 and clip[1].endswith('text="Grüße aus dem Xvfb"'),
          f"UTF-8 text from xclip: {clip[1:]}")


def check_layer_block(s, display):
    """A layer block as another editor puts it there: its transparency and
    mix operation come with it."""
    rng = np.random.default_rng(1160)
    w, h = 7, 5
    pixels = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    pixels[..., 3] = 255
    header = struct.pack("<IIII", w, h, 40, 3) + b"Anderes Objekt".ljust(64, b"\0") + bytes(HEADER - 80)
    with open(s("other.block"), "wb") as f:
        f.write(header + pixels.tobytes())
    save_png(s("base.png"), np.zeros((30, 40, 3), np.uint8))
    app_run(s, "block", display, [clip_in("Glimmerhaus Layer 1.0", s("other.block")), "menu PasteObjItem",
                                  f"record 0 {s('block.rec')}", "modal press Nein"], s("base.png"))
    if check(os.path.exists(s("block.rec")), "no picture recorded after pasting the layer block"):
        head, layers = ghcheck.picture_info(s("block.rec"), os.environ)
        check(head[2] == 2 and layers[1][2:4] == [w, h] and layers[1][5:7] == [3, 40],
              f"the pasted layer keeps mix operation 3 and transparency 40: {layers}")
        got = ghcheck.picture_export(s, os.environ, s("block.rec"), "block-layer.pam", "--layer", "1")
        check(np.array_equal(got[..., :3], pixels[..., 2::-1]), "the pasted layer's pixels differ")


def xclip_out(display, target):
    return subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-o"], capture_output=True, timeout=30,
                          env=dict(os.environ, DISPLAY=display))


def check_end(s, display):
    """At its end the program hands its clipboard to a clipboard manager;
    without one the clipboard is empty once it has gone."""
    rng = np.random.default_rng(1162)
    small = rng.integers(0, 256, (9, 11, 3), dtype=np.uint8)
    save_png(s("small-end.png"), small)
    app_run(s, "alone", display, ["menu CopyItem", clip_out("TARGETS", s("alone.txt"))], s("small-end.png"))
    gone = xclip_out(display, "TARGETS")
    with open(s("alone.txt")) as f:
        served = f.read().split()
    check("image/png" in served and gone.returncode != 0,
          f"without a manager the clipboard is served while the program runs ({served}) and empty after it "
          f"(xclip: {gone.returncode}, {gone.stdout[:80]!r})")

    env = dict(os.environ, DISPLAY=display)
    with open(s("keeper.txt"), "w") as out:
        keeper = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "clipboard_keeper.py"), s("keeper.ready")],
                                  env=env, stdout=out, stderr=subprocess.STDOUT)
    try:
        deadline = time.monotonic() + 10
        while not os.path.exists(s("keeper.ready")) and time.monotonic() < deadline and keeper.poll() is None:
            time.sleep(0.05)
        began = time.monotonic()
        app_run(s, "kept", display, ["menu CopyItem"], s("small-end.png"))
        took = time.monotonic() - began
        got = xclip_out(display, "image/png")
        kept = np.asarray(Image.open(io.BytesIO(got.stdout)).convert("RGB")) if got.returncode == 0 else None
        check(kept is not None and np.array_equal(kept, small),
              f"the clipboard manager keeps the picture copied before the program ended (xclip: {got.returncode})")
        with open(s("keeper.txt")) as f:
            said = f.read()
        check("saved Glimmerhaus Layer 1.0 image/bmp image/png" in said, f"what the manager saved: {said!r}")
        print(f"the run that handed its clipboard to the manager took {took:.1f} s")
    finally:
        keeper.kill()
        keeper.wait()


def check_big(s, display):
    """24 megapixels each way: far beyond one request, so through INCR."""
    rng = np.random.default_rng(24)
    h, w = 4000, 6000
    y, x = np.mgrid[0:h, 0:w]
    big = np.stack([(x * 7) % 256, (y * 3) % 256, (x + y) % 256], -1).astype(np.uint8)
    big[::5] = rng.integers(0, 256, big[::5].shape, dtype=np.uint8)
    Image.fromarray(big).save(s("big.png"), compress_level=1)
    app_run(s, "big", display, [
        "menu CopyItem", clip_out("image/png", s("big-out.png")), clip_out("Glimmerhaus Layer 1.0", s("big.block")),
        clip_in("image/png", s("big.png")), "menu PastePicItem", f"record 1 {s('big.rec')}", "modal press Nein",
        "modal press Nein"], s("big.png"))
    got, _ = rgb_of_png(s("big-out.png")) if os.path.exists(s("big-out.png")) else (None, None)
    check(got is not None and np.array_equal(got, big), "the 24 MP copy read by xclip differs")
    size = os.path.getsize(s("big.block")) if os.path.exists(s("big.block")) else 0
    check(size == HEADER + w * h * 4, f"the 24 MP layer block through the selection has {size} bytes")
    if check(os.path.exists(s("big.rec")), "the 24 MP PNG from xclip did not paste"):
        check(np.array_equal(export_rgb(s, s("big.rec"), "big-pasted.ppm"), big),
              "the 24 MP picture pasted from xclip has other pixels")


def check_drops(s, display):
    rng = np.random.default_rng(1161)
    first = rng.integers(0, 256, (60, 80, 3), dtype=np.uint8)
    second = rng.integers(0, 256, (16, 20, 3), dtype=np.uint8)
    odd = s("ein Bild 100%.png")
    save_png(odd, first)
    save_png(s("small.png"), second)
    send = f"sh /usr/bin/python3 {q(SENDER)} {WINDOW}"
    out = app_run(s, "drop", display, [
        f"{send} 640 500 http://example.org/x.png > {q(s('refused.txt'))}", "wait 200", "print windows",
        f"{send} 640 500 'file://{odd.replace(' ', '%20').replace('%.', '%25.')}' > {q(s('opened.txt'))}",
        "wait 300", "print windows",
        f"{send} 640 500 file://localhost{s('small.png')} > {q(s('layer.txt'))}", "wait 300", "print windows",
        "print layers", f"record 0 {s('drop.rec')}", f"shot {SHOT}", "modal press Nein"])
    with open(s("refused.txt")) as f:
        refused = f.read()
    check("finished accepted=0" in refused,
          f"a drag of no local file is refused: {refused!r}")
    windows = printed(out, "print windows")
    check(len(windows) == 3 and windows[0][:1] == ["windows 0"], f"nothing opens from the refused drop: {windows[:1]}")
    check(len(windows) == 3 and windows[1][:1] == ["windows 1"] and 'file="' + odd + '"' in " ".join(windows[1]),
          f"the dropped file opens as a picture: {windows[1:2]}")
    with open(s("opened.txt")) as f:
        opened = f.read()
    check("finished accepted=1" in opened, f"the drop of a file is accepted: {opened!r}")
    check(len(windows) == 3 and windows[2][:1] == ["windows 1"] and "layers=2" in " ".join(windows[2]),
          f"a file dropped on the picture window becomes its layer, no new window: {windows[2:]}")
    if check(os.path.exists(s("drop.rec")), "no record of the dropped-on picture"):
        head, layers = ghcheck.picture_info(s("drop.rec"), os.environ)
        check(head[2] == 2 and layers[1][2:4] == [20, 16], f"the layer has the dropped file's size: {layers}")
        got = ghcheck.picture_export(s, os.environ, s("drop.rec"), "drop-layer.pam", "--layer", "1")
        check(np.array_equal(got[..., :3], second), "the dropped layer's pixels differ from the file's")
    check(os.path.exists(SHOT), f"no screen kept as {SHOT}")


def check_install(s):
    prefix = s("prefix")
    installed = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, text=True,
                               timeout=120)
    if not check(installed.returncode == 0, f"cmake --install: {installed.stderr.strip()[-400:]}"):
        return
    program = os.path.join(prefix, "bin", "glimmerhaus")
    folder = os.path.join(prefix, "lib", "glimmerhaus")
    check(os.path.islink(program) and os.path.realpath(program) == os.path.join(folder, "glimmerhaus"),
          f"bin/glimmerhaus is no link to the program in lib/glimmerhaus: {os.path.realpath(program)}")
    for entry in ghcheck.PROGRAM_ENTRIES + ("KVNFCHost.dll", "installed"):
        check(os.path.exists(os.path.join(folder, entry)), f"the installed program folder has no {entry}")
    desktop = os.path.join(prefix, "share", "applications", "glimmerhaus.desktop")
    valid = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True, timeout=30)
    check(valid.returncode == 0 and not valid.stdout.strip(),
          f"desktop-file-validate: {valid.stdout.strip()} {valid.stderr.strip()}")
    with open(desktop, encoding="utf-8") as f:
        entry = f.read()
    for line in ("Exec=glimmerhaus %F", "Icon=glimmerhaus", "GenericName[de]=Bildbearbeitung"):
        check(line in entry, f"the desktop entry has no line {line}")
    mime = re.search(r"^MimeType=(.*)$", entry, re.M)
    check(mime and all(t in mime.group(1).split(";") for t in ("image/jpeg", "image/png", "image/tiff", "image/bmp")),
          f"the desktop entry's MimeType: {mime.group(1) if mime else None}")
    for icon in ("scalable/apps/glimmerhaus.svg", "48x48/apps/glimmerhaus.png"):
        check(os.path.exists(os.path.join(prefix, "share", "icons", "hicolor", icon)), f"no icon {icon}")

    env = dict(os.environ, GLIMMERHAUS_DISPLAY="headless", GLIMMERHAUS_SESSION=f"xdesk{os.getpid()}installed",
               GLIMMERHAUS_QUIT_AFTER="0", GLIMMERHAUS_SHOT=s("installed.png"), XDG_CONFIG_HOME=s("config"),
               XDG_DATA_HOME=s("data"), HOME=s("home"), TMPDIR=s("tmp"))
    os.makedirs(env["TMPDIR"])
    before = sorted(os.listdir(folder))
    run = subprocess.run([program], capture_output=True, text=True, timeout=120, env=env, cwd=s("."))
    check(run.returncode == 0 and not run.stderr.strip(),
          f"the installed program ended with {run.returncode}: {run.stderr.strip()[-400:]}")
    check(os.path.getsize(s("installed.png")) > 0 if os.path.exists(s("installed.png")) else False,
          "the installed program showed no screen")
    own = os.path.join(s("config"), "glimmerhaus")
    written = sorted(os.listdir(own)) if os.path.isdir(own) else []
    check(written == ["crm.ini", "glimmerhaus.ini"], f"the settings and usage log under $XDG_CONFIG_HOME: {written}")
    check(sorted(os.listdir(folder)) == before, f"the installed program wrote beside itself: "
                                                f"{sorted(set(os.listdir(folder)) - set(before))}")


def main():
    with ghcheck.scratch("gh-x-desktop-") as s:
        server, display = ghcheck.start_xvfb(s("xvfb.txt"))
        if not check(server is not None, f"Xvfb: {display}"):
            ghcheck.finish()
        try:
            check_clipboard(s, display)
            check_layer_block(s, display)
            check_drops(s, display)
            check_end(s, display)
            check_big(s, display)
        finally:
            server.kill()
            server.wait()
        check_install(s)
    ghcheck.finish()


main()
