"""ghtool batch-run: the status dialog's log against a Python transcription of
the run (every kind of input, the overwrite question answered yes and no, the
warning off), the written pictures against ImageMagick, the destination
errors, Abbrechen after one file and a failed save."""
import os

import numpy as np

import ghcheck
from ghcheck import check, output, read_pnm, run, scratch


# --- the run, transcribed -------------------------------------------------------

def output_name(path, ext):
    name = os.path.basename(path)
    dot = name.rfind(".")
    if dot > 0:
        name = name[:dot]
    if not name.endswith("."):
        name += "."
    return name + ext


def transcribe(inputs, pictures, dest, warn, answer, exists, actions=True):
    """The log lines and the files written (in order) of a run over inputs;
    pictures is the set of loadable inputs, exists the outputs there before."""
    log, written, converted = [], [], 0
    exists = set(exists)
    for n, name in enumerate(inputs):
        log.append(f"Konvertieren Bild Nr. {n + 1}")
        if not name:
            continue
        log.append(f"   Lesen: '{name}'")
        if not os.path.exists(name):
            log.append(f"   Datei {name} nicht gefunden!")
            continue
        if name not in pictures:
            log.append(f"   Unbekanntes Format: ' {name}' !")
            continue
        if actions:
            log.append("   Bild verarbeiten...")
        out = dest + "/" + output_name(name, "png")
        if warn and out in exists and answer == "no":
            continue
        log.append(f"   Schreiben: '{out}'")
        exists.add(out)
        written.append((name, out))
        converted += 1
    log.append("Konvertierung beendet!")
    log.append(f"{converted} Bild erfolgreich konvertiert." if converted == 1 else
               f"{converted} Bilder erfolgreich konvertiert.")
    return log, written


def batch_run(*args):
    res = run("batch-run", *args, text=True, timeout=120)
    check(res.returncode == 0, f"batch-run {args} failed: {res.stderr}")
    lines = res.stdout.splitlines()
    logs = [line[4:] for line in lines if line.startswith("log ")]
    asks = [line for line in lines if line.startswith("ask ")]
    end = [line for line in lines if line.startswith("end ")]
    state = dict(kv.split("=") for kv in end[-1].split()[1:]) if end else {}
    return logs, asks, state


def expected_picture(s, src, name):
    ghcheck.convert(src, "-background", "rgb(255,0,0)", "-gravity", "NorthWest", "-extent", "300x200", "-flip",
                    "-negate", "-depth", "8", s(name))
    return read_pnm(s(name))


def main():
    with scratch() as s:
        os.chdir(s(""))
        rng = np.random.default_rng(199)
        ghcheck.write_ppm(s("a.ppm"), rng.integers(0, 256, (30, 40, 3), dtype=np.uint8))
        ghcheck.convert(s("a.ppm"), s("a.png"))
        ghcheck.convert("-size", "25x15", "gradient:blue-yellow", "-depth", "8", s("b.png"))
        ghcheck.convert(s("b.png"), "-quality", "95", s("a.jpg"))
        ghcheck.convert("-size", "12x9", "xc:green", "-quality", "95", s("x.1.jpg"))
        ghcheck.convert("-size", "7x5", "xc:white", "png:" + s(".x"))
        ghcheck.convert("-size", "9x11", "gradient:red-green", "-depth", "8", "png:" + s("noext"))
        with open(s("text.png"), "w") as f:
            f.write("not a picture\n")
        pictures = {s(n) for n in ("a.png", "a.jpg", "x.1.jpg", ".x", "noext")}
        inputs = [s("a.png"), s("b.png").replace("b.png", "missing.png"), s("text.png"), "", s("a.jpg"),
                  s("x.1.jpg"), s(".x"), s("noext")]
        output("batch-record", "pagesize", "width=300", "height=200", "keep=0", "placement=0", "paper=0x0000FF",
               s("page.bin"))
        output("batch-record", "flipv", s("flipv.bin"))
        output("batch-record", "effect:0", s("neg.bin"))
        acts = ",".join(s(n) for n in ("page.bin", "flipv.bin", "neg.bin"))

        for warn, answer in (("1", "yes"), ("1", "no"), ("0", "no")):
            dest = s(f"out-{warn}-{answer}")
            logs, asks, state = batch_run("--format", "png", "--dest", dest, "--warn", warn, "--answer", answer,
                                          "--actions", acts, *inputs)
            want, written = transcribe(inputs, pictures, dest, warn == "1", answer, [])
            check(logs == want, f"warn={warn} answer={answer}: log\n" + "\n".join(logs) + "\nwanted\n" +
                  "\n".join(want))
            question = f'ask "{dest}/a.png ist bereits vorhanden.\\n Vorhandene Datei ersetzen?" -> {answer}'
            check(asks == ([question] if warn == "1" else []), f"warn={warn}: questions {asks}")
            check(state.get("converted") == str(len(written)) and state.get("ok") == "1" and
                  state.get("cancel") == "0" and state.get("cwd-restored") == "1" and state.get("batchruns") == "1",
                  f"end state {state}")
            check(sorted(os.listdir(dest)) == [".x.png", "a.png", "noext.png", "x.1.png"],
                  f"written names {sorted(os.listdir(dest))}")
            final = {}
            for src, out in written:
                final[out] = src
            for out, src in final.items():
                ghcheck.convert(out, "-depth", "8", s("got.ppm"))
                check(np.array_equal(read_pnm(s("got.ppm")), expected_picture(s, src, "want.ppm")),
                      f"{out} from {src} differs from ImageMagick's extent, flip and negate")

        # An empty destination, one under a missing parent, a new one level.
        logs, _, state = batch_run("--format", "png", "--dest", "", s("a.png"))
        check(logs == ["Fehler: Kein Zielverzeichnis gewählt!", "Konvertierung beendet!",
                       "0 Bilder erfolgreich konvertiert."], f"empty destination: {logs}")
        bad = s("no/such")
        logs, _, _ = batch_run("--format", "png", "--dest", bad, s("a.png"))
        check(logs[:1] == [f"Kann Verzeichnis {bad} nicht erstellen!"], f"missing parent: {logs}")
        check(not os.path.exists(bad), "the destination under a missing parent appeared")

        # Abbrechen after the first of three files.
        logs, _, state = batch_run("--format", "png", "--dest", s("cancel"), "--cancel-after", "1", s("a.png"),
                                   s("x.1.jpg"), s("noext"))
        check(logs[-2:] == ["Konvertierung abgebrochen!", "1 Bild erfolgreich konvertiert."], f"cancel: {logs}")
        check(state.get("cwd-restored") == "1" and state.get("batchruns") == "1" and state.get("ok") == "1" and
              state.get("cancel") == "0", f"cancel state {state}")
        check(os.listdir(s("cancel")) == ["a.png"], f"cancel wrote {os.listdir(s('cancel'))}")

        # A failed save: logged, and the older file stays as it was.
        os.makedirs(s("fail"))
        with open(s("fail/a.png"), "wb") as f:
            f.write(b"older")
        logs, _, state = batch_run("--format", "png", "--dest", s("fail"), "--fail-after", "20", s("a.png"))
        check(f"   Fehler beim Schreiben von '{s('fail/a.png')}'" in logs, f"failed save: {logs}")
        check(open(s("fail/a.png"), "rb").read() == b"older", "a failed save changed the older file")
        check(os.listdir(s("fail")) == ["a.png"] and state.get("converted") == "0",
              f"a failed save left {os.listdir(s('fail'))}")

        # The shot shows the dialog with its log.
        batch_run("--format", "png", "--dest", s("shot"), "--shot", s("shot.ppm"), s("a.png"))
        shot = read_pnm(s("shot.ppm"))
        check(shot.shape[1] >= 377 and shot.shape[0] >= 288, f"shot size {shot.shape}")
    ghcheck.finish()


main()
