"""ghtool win-host and copydata between two processes: the bytes arrive
whole (md5 from Python's hashlib), the send waits for the host's handler, a
host that replies reaches a sender that serves its own window while it
waits, and a host that is gone answers 0 at once."""
import hashlib
import os
import re
import subprocess
import time

import ghcheck
from ghcheck import check


def start_host(*options):
    host = subprocess.Popen([ghcheck.GHTOOL, "win-host", *options], stdout=subprocess.PIPE, text=True)
    handle = host.stdout.readline().strip()
    check(re.fullmatch(r"[0-9a-f]+", handle) is not None, f"win-host printed {handle!r} as its handle")
    return host, handle


def send(handle, command, payload, *options):
    result = ghcheck.run_text("copydata", handle, command, payload, *options)
    ghcheck.succeeded(result)
    return result.stdout


with ghcheck.scratch() as s:
    payload = s("payload.bin")
    data = os.urandom(280)
    with open(payload, "wb") as f:
        f.write(data)

    host, handle = start_host("--delay", "500")
    out = send(handle, 11, payload)
    m = re.fullmatch(r"result=(-?\d+) ms=(\d+)\n", out)
    if check(m is not None, f"copydata printed {out!r}"):
        check(m.group(1) == "1", f"result {m.group(1)}, expected 1")
        check(int(m.group(2)) >= 500, f"the send took {m.group(2)} ms, the handler sleeps 500")
    logged = host.stdout.readline()
    want = f"dwData=11 cbData=280 md5={hashlib.md5(data).hexdigest()}\n"
    check(logged == want, f"host logged {logged!r}, expected {want!r}")
    host.kill()
    host.wait()
    started = time.monotonic()
    out = send(handle, 11, payload)
    elapsed = time.monotonic() - started
    check(out.startswith("result=0 "), f"a send to the killed host printed {out!r}")
    # Nobody listens on a killed host's socket, so the send fails at connect
    # instead of waiting out the 5 s a request may take to arrive. The bounds
    # leave room for a loaded machine and only tell "at once" from "waited".
    check(elapsed < 4, f"the send to a killed host took {elapsed:.2f} s")
    m = re.search(r"ms=(\d+)", out)
    check(m is not None and int(m.group(1)) < 1000, f"the send itself took {out!r}")

    host, handle = start_host("--reply")
    out = send(handle, 11, payload, "--serve")
    check(out == "served=1\n" + out.splitlines()[-1] + "\n" and out.splitlines()[-1].startswith("result=1 "),
          f"a sender serving its window printed {out!r}")
    host.kill()
    host.wait()

ghcheck.finish()
