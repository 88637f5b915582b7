"""What the check scripts here share: the ghtool under test and the reference
tools, the failure record and the final report, running ghtool once or many
independent calls at once, a scratch folder, and netpbm/PAM pictures as numpy
arrays.

A check runs as `check_x.py GHTOOL`; Python puts the script's folder first on
sys.path, so `import ghcheck` finds this module. Failures are printed when
they are recorded, so that a script that stops on an error still shows what
failed before; finish() ends the script with status 1 if anything failed."""
import contextlib
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

GHTOOL = sys.argv[1]
IM = "/usr/bin/convert-im6.q16"

# The build's program folder (build/app beside build/devtools) and what a
# run of the program needs of it.
APP_FOLDER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(GHTOOL))), "app")
PROGRAM_ENTRIES = ("skins", "fx", "gradients", "Install.cfg", "Bridge.dll", "Brushes")


# What a run of the program writes into its own folder: the settings, the
# usage log and its archive, logs. A copy of the build's program folder never
# takes these, so that a run started there by hand changes no check.
RUN_WRITTEN_SUFFIXES = (".ini", ".log", ".dat", ".tmp")
BUILD_ONLY = ("glimmerhaus", "CMakeFiles")
BUILD_SUFFIXES = (".a", ".cmake", ".stamp")


def program_data_entries():
    """The names in the build's program folder that are the program's data
    and components: not the program itself, not the build's own files, not
    what a run left there."""
    return sorted(entry for entry in os.listdir(APP_FOLDER)
                  if entry not in BUILD_ONLY and not entry.startswith(".")
                  and not entry.lower().endswith(BUILD_SUFFIXES + RUN_WRITTEN_SUFFIXES))


def program_folder(folder, entries=PROGRAM_ENTRIES):
    """Makes folder a program folder for `--data`: the build's program data
    linked in, so that the run's settings and usage log stay in folder."""
    os.makedirs(folder, exist_ok=True)
    for entry in entries:
        os.symlink(os.path.join(APP_FOLDER, entry), os.path.join(folder, entry))
    return folder


# The checks run side by side: each gets a session of its own, so that a
# program one of them starts never finds another check's program as its
# first instance (and forwards its command line there instead of starting).
os.environ.setdefault("GLIMMERHAUS_SESSION", "check%d" % os.getpid())

failures = []


# --- failures and the report ------------------------------------------------

def fail(message):
    failures.append(message)
    print("FAIL:", message, flush=True)


def check(ok, message):
    """Records message as a failure unless ok; returns ok."""
    if not ok:
        fail(message)
    return ok


def succeeded(result, what=None):
    """Whether a run() ended with 0; if not, a failure naming the call (or
    what) with its exit status and error output."""
    if result.returncode == 0:
        return True
    err = result.stderr if isinstance(result.stderr, str) else result.stderr.decode(errors="replace")
    what = what or "ghtool " + " ".join(map(str, result.args[1:]))
    fail(f"{what}: exit {result.returncode}: {err.strip()}")
    return False


def finish():
    if failures:
        print(f"{len(failures)} failed")
    sys.exit(1 if failures else 0)


# --- running programs -------------------------------------------------------

def run(*args, **options):
    """ghtool with str() of each argument, output captured (bytes unless
    text=True); options go to subprocess.run (input, env, cwd, timeout)."""
    return subprocess.run([GHTOOL, *map(str, args)], capture_output=True, **options)


def step_blocks(out):
    """The output of a stepped run (app-run and the like) as [step text, [lines]]
    per `> STEP` line, in order; lines before the first step are left out."""
    parts, current = [], None
    for line in out.splitlines():
        if line.startswith("> "):
            current = [line[2:], []]
            parts.append(current)
        elif current is not None:
            current[1].append(line)
    return parts


def run_text(*args, **options):
    """run() with the output as text and a minute at most, for calls that
    could hang (other processes, events)."""
    return run(*args, text=True, timeout=60, **options)


def tool(*command, **options):
    """The standard output (bytes) of a program that must succeed; if it
    fails, the script ends with the command and its error output."""
    command = [str(c) for c in command]
    result = subprocess.run(command, capture_output=True, **options)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed with {result.returncode}: "
                         f"{result.stderr.decode(errors='replace').strip()}")
    return result.stdout


def output(*args, **options):
    """ghtool's standard output as text; ghtool must succeed (see tool())."""
    return tool(GHTOOL, *args, **options).decode()


def convert(*args):
    """ImageMagick's convert; its standard output (bytes)."""
    return tool(IM, *args)


def parallel(function, items):
    """function(item) for every item, on a thread per CPU, the results in the
    order of the items. For independent calls only: each item writes its own
    files. function starts programs and returns what they gave; the checks
    stay with the caller so that messages come out in the same order."""
    items = list(items)
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        return list(pool.map(function, items))


def run_all(calls, **options):
    """run(*args, **options) for every args in calls, at once (see parallel())."""
    return parallel(lambda args: run(*args, **options), calls)


# --- scratch folder -----------------------------------------------------------

class Scratch(os.PathLike):
    """A temporary folder; scratch("name") is the path of a file in it."""

    def __init__(self, folder):
        self.folder = folder

    def __call__(self, name):
        return os.path.join(self.folder, name)

    def __fspath__(self):
        return self.folder

    def __str__(self):
        return self.folder


def start_xvfb(log_path, width=1280, height=1024, extra=()):
    """Xvfb on a display it finds free itself (-displayfd), so that checks
    running side by side never meet on one server: (process, ":N"), or
    (None, why) when it cannot start. The caller ends the process."""
    import select
    import shutil
    import time
    xvfb = shutil.which("Xvfb")
    if xvfb is None:
        return None, "no Xvfb (setup.sh installs xvfb)"
    read, write = os.pipe()
    with open(log_path, "w") as log:
        server = subprocess.Popen([xvfb, "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
                                   "-nolisten", "tcp", "-noreset", *extra], pass_fds=(write,), stdout=log, stderr=log)
    os.close(write)
    number = b""
    deadline = time.monotonic() + 20
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        if not select.select([read], [], [], max(0.0, deadline - time.monotonic()))[0]:
            break
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip().isdigit():
        server.kill()
        server.wait()
        with open(log_path, errors="replace") as log:
            return None, f"Xvfb named no display: {log.read().strip()}"
    return server, f":{number.strip().decode()}"


@contextlib.contextmanager
def scratch(prefix="gh-check-"):
    """A Scratch folder, removed with everything in it at the end."""
    with tempfile.TemporaryDirectory(prefix=prefix) as folder:
        yield Scratch(folder)


# --- pictures -----------------------------------------------------------------
# numpy is imported where it is used: several checks run without it.

def _write(path, header, pixels):
    import numpy as np
    with open(path, "wb") as f:
        f.write(header.encode() + np.asarray(pixels).astype(np.uint8).tobytes())


def write_pgm(path, grey):
    """An (h, w) array as a binary PGM."""
    h, w = grey.shape
    _write(path, f"P5\n{w} {h}\n255\n", grey)


def write_ppm(path, rgb):
    """The first three channels of an (h, w, n) array as a binary PPM."""
    h, w = rgb.shape[:2]
    _write(path, f"P6\n{w} {h}\n255\n", rgb[..., :3])


def write_pam(path, rgba):
    """An (h, w, 4) array as a PAM of type RGB_ALPHA."""
    h, w, _ = rgba.shape
    _write(path, f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", rgba)


def read_pnm(path):
    """A binary PGM, PPM (header comments allowed) or PAM with 8-bit samples as
    uint8: (h, w) for a PGM, (h, w, 3) for a PPM, (h, w, depth) for a PAM."""
    import numpy as np
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"P7"):
        pos = data.index(b"ENDHDR\n") + 7
        lines = data[:pos].decode().splitlines()[1:-1]
        fields = dict(line.split(None, 1) for line in lines if line.strip() and not line.startswith("#"))
        maxval = int(fields["MAXVAL"])
        shape = (int(fields["HEIGHT"]), int(fields["WIDTH"]), int(fields["DEPTH"]))
    else:
        channels = {b"P5": 1, b"P6": 3}[data[:2]]
        tokens, pos = [], 2
        while len(tokens) < 3:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            tokens.append(int(data[start:pos]))
        w, h, maxval = tokens
        pos += 1  # the one white space character after the maximum
        shape = (h, w) if channels == 1 else (h, w, channels)
    if maxval != 255:
        raise ValueError(f"{path}: maximum {maxval}, not 255")
    count = int(np.prod(shape))
    return np.frombuffer(data[pos:pos + count], np.uint8).reshape(shape)


def im_pixels(path, channels="rgba", size=None):
    """The pixels as ImageMagick reads them, uint8: (h, w) for "gray", else
    (h, w, len(channels)) ("rgb", "rgba"). size (w, h) is asked of
    ImageMagick when it is not given."""
    import numpy as np
    if size is None:
        size = [int(v) for v in convert(path, "-format", "%w %h", "info:").split()]
    w, h = size
    data = convert(path, "-depth", "8", channels + ":-")
    return np.frombuffer(data, np.uint8).reshape((h, w) if channels == "gray" else (h, w, len(channels)))


def pil_grey(path):
    """An 8-bit grey PGM as PIL reads it; any other mode is a failure."""
    import numpy as np
    from PIL import Image
    with Image.open(path) as im:
        check(im.mode == "L", f"{path} is not an 8-bit grey PGM but {im.mode}")
        return np.array(im)


# --- geometry -----------------------------------------------------------------

def homography(rect, quad):
    """The 3x3 transform (m8 = 1, as nine values row by row) from the corners
    TL, TR, BR, BL of rect (x, y, w, h) to the quad's, from the eight linear
    equations of four correspondences."""
    import numpy as np
    x, y, w, h = rect
    src = [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    rows, rhs = [], []
    for (u, v), (X, Y) in zip(src, quad):
        rows.append([u, v, 1, 0, 0, 0, -u * X, -v * X])
        rhs.append(X)
        rows.append([0, 0, 0, u, v, 1, -u * Y, -v * Y])
        rhs.append(Y)
    return np.append(np.linalg.solve(np.array(rows, float), np.array(rhs, float)), 1.0)


def picture_info(path, env):
    """ghtool picture-info of a record: the header numbers and each layer's numbers."""
    lines = output("picture-info", path, env=env).strip().split("\n")
    head = [int(v) for v in lines[0].split("\t")[1:]]
    layers = [[float(v) for v in line.split("\t")[1:-1]] for line in lines[1:]]
    return head, layers


def picture_export(s, env, record, name, *option):
    """ghtool picture-export of a record into the scratch file name, read back."""
    out = s(name)
    tool(GHTOOL, "picture-export", record, out, *option, env=env)
    return read_pnm(out)


def same_picture(s, env, a, b, tag):
    """The same sizes, places and pixels; corners within 1e-6."""
    import numpy as np
    ha, la = picture_info(a, env)
    hb, lb = picture_info(b, env)
    if ha != hb or len(la) != len(lb):
        return False
    for i, (x, y) in enumerate(zip(la, lb)):
        if x[:8] != y[:8] or not np.allclose(x[8:16], y[8:16], atol=1e-6):
            return False
        if not np.array_equal(picture_export(s, env, a, f"{tag}_a{i}.pam", "--layer", str(i)),
                              picture_export(s, env, b, f"{tag}_b{i}.pam", "--layer", str(i))):
            return False
    return np.array_equal(picture_export(s, env, a, f"{tag}_as.pgm", "--selection"),
                          picture_export(s, env, b, f"{tag}_bs.pgm", "--selection"))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def check_fx_tables(tmp, tables):
    """ghtool fx-table of each effect id against (size, records): the header
    (size, 1, id, count), then value records (0, min, max, value, name) of 80
    bytes and flag records (1, value, name) of 72 bytes."""
    import struct
    for fx_id, (size, records) in tables.items():
        path = tmp(f"table{fx_id}.bin")
        if not succeeded(run("fx-table", fx_id, path)):
            continue
        data = read_bytes(path)
        check(len(data) == size and struct.unpack_from("<4i", data) == (size, 1, fx_id, len(records)),
              f"table {fx_id} header {data[:16].hex()} size {len(data)}")
        off, got = 16, []
        while off < len(data):
            kind = struct.unpack_from("<i", data, off)[0]
            if kind == 0:
                mn, mx, val = struct.unpack_from("<3i", data, off + 4)
                got.append((0, mn, mx, val, data[off + 16:off + 80].split(b"\0")[0].decode()))
                off += 80
            elif kind == 1:
                val = struct.unpack_from("<i", data, off + 4)[0]
                got.append((1, val, data[off + 8:off + 72].split(b"\0")[0].decode()))
                off += 72
            else:
                check(False, f"table {fx_id}: record type {kind}")
                break
        check(got == records, f"table {fx_id}: {got}")


def noise(seed, rng, p):
    """GSeededNoise's value of range rng at position p (any integer, taken
    modulo 2^32) for the seed, in Python's unbounded integers."""
    m = 0xFFFFFFFF
    s = seed & m
    a = (15 * p - 1) & m
    a = a - (1 << 32) if a & 0x80000000 else a
    q = abs(a) // 13  # C division truncates toward zero
    t = ((q if a >= 0 else -q) + ((p & m) >> 1)) & m
    t ^= 0x94D374B5
    h = ((t * s - s + ((~p & m) * (~s & m))) & m) ^ s
    v = ((h * s + (~h & m) * (~s & m)) & m) ^ s
    return 0 if rng == 0 else v % rng


def noise_array(rng, pos, seed):
    """noise() over a numpy array of positions, in 32-bit two's-complement
    arithmetic."""
    import numpy as np
    m32 = np.uint64(0xFFFFFFFF)
    p = pos.astype(np.uint64) & m32
    s = np.uint64(seed & 0xFFFFFFFF)
    t = (np.uint64(15) * p - np.uint64(1)) & m32
    ts = t.astype(np.int64)
    ts = np.where(ts >= 2 ** 31, ts - 2 ** 32, ts)
    q = np.where(ts >= 0, ts // 13, -((-ts) // 13))  # truncated toward zero
    q = (q & 0xFFFFFFFF).astype(np.uint64)
    q = (q + (p >> np.uint64(1))) & m32
    q ^= np.uint64(0x94D374B5)
    notp, nots = p ^ m32, s ^ m32
    u = (q * s - s + notp * nots) & m32
    u ^= s
    v = (((u ^ m32) * nots) + u * s) & m32
    v ^= s
    return (v % np.uint64(rng)).astype(np.int64)


def background_sample(src, sx, sy, p, channels):
    """The bilinear sample of src (rows of pixel lists) at (sx, sy) over the
    given channels, points off the picture taking p (the background per
    channel); each channel truncated to an integer."""
    h, w = len(src), len(src[0])
    x0 = int(sx)
    if sx < 0:
        fx = sx - x0 + 1
        x0 -= 1
    else:
        fx = sx - x0
    y0 = int(sy)
    if sy < 0:
        fy = sy - y0 + 1
        y0 -= 1
    else:
        fy = sy - y0

    def q(px, py, c):
        return src[py][px][c] if 0 <= px < w and 0 <= py < h else p[c]
    out = []
    for c in channels:
        top = q(x0, y0, c) + (q(x0 + 1, y0, c) - q(x0, y0, c)) * fx
        bottom = q(x0, y0 + 1, c) + (q(x0 + 1, y0 + 1, c) - q(x0, y0 + 1, c)) * fx
        out.append(int(top + (bottom - top) * fy))
    return out


def render_pixels(pixel, src, target, rect, mask):
    """A transcription's pixel(src rows, x, y, mask byte, target pixel) over
    the rectangle, into a copy of target."""
    import numpy as np
    s, out = src.tolist(), target.tolist()
    l, t, r, b = rect
    for y in range(t, b):
        for x in range(l, r):
            out[y][x] = pixel(s, x, y, int(mask[y, x]), out[y][x])
    return np.array(out, np.int64)
