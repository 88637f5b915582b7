"""Named shared memory and named events across processes, driven through ghtool."""
import os
import signal
import subprocess
import time

import ghcheck
from ghcheck import check, run_text

token = f"ghcheck{os.getpid()}"


def start(*args):
    return subprocess.Popen([ghcheck.GHTOOL, *args], stdout=subprocess.PIPE, text=True)


def leftovers():
    return [n for n in os.listdir("/dev/shm") if token in n]


# Four processes add 1000 each under the lock while a holder keeps the block.
name = f"{token} counter"
holder = start("shm-hold", name, "4", "", "30")
check(holder.stdout.readline() == "created=1\n", "the holder creates the block")
workers = [start("shm-incr", name, "4", "1000") for _ in range(4)]
for w in workers:
    check(w.wait(timeout=60) == 0, "shm-incr ends with 0")
result = run_text("shm-read-int", name, "4")
check(result.stdout == "4000\n", f"four times 1000 increments give 4000, got {result.stdout!r}")
# An opener that wants more than the creator made is refused.
check(run_text("shm-read", name, "5").returncode == 1, "a payload larger than the block is refused")
holder.kill()
holder.wait()
# A killed holder leaves its objects; the next user finds them stale and,
# being the last, removes them.
run_text("shm-read", name, "4")

# A holder killed with SIGKILL leaves no block that blocks the next start.
name = f"{token} Kavro 6"
holder = start("shm-hold", name, "4", "hwnd", "30")
check(holder.stdout.readline() == "created=1\n", "first start creates")
result = run_text("shm-read", name, "4")
check(result.stdout == "created=0 count=2 payload=hwnd\n", f"second start attaches, got {result.stdout!r}")
holder.send_signal(signal.SIGKILL)
holder.wait()
check(len(leftovers()) == 3, "the killed holder left its objects")
result = run_text("shm-read", name, "4")
check(result.stdout == "created=1 count=1 payload=\n", f"the next start creates afresh, got {result.stdout!r}")

# Many starts at once: exactly one creates, every one counts.
name = f"{token} race"
# They hold long enough for the count to be read on a loaded machine.
holders = [start("shm-hold", name, "4", "x", "10") for _ in range(8)]
lines = [h.stdout.readline() for h in holders]
check(sorted(lines) == ["created=0\n"] * 7 + ["created=1\n"], f"exactly one creator: {lines}")
result = run_text("shm-read", name, "4")
check(result.stdout == "created=0 count=9 payload=x\n", f"nine users counted, got {result.stdout!r}")
for h in holders:
    check(h.wait(timeout=60) == 0, "shm-hold ends with 0")

# A named event set by one process wakes another that waits on it.
name = f"{token} DVD event"
check(run_text("event-set", name).returncode == 1, "setting an event nobody created fails")
waiter = start("event-wait", name, "20000")
deadline = time.monotonic() + 10
while run_text("event-set", name).returncode != 0 and time.monotonic() < deadline:
    time.sleep(0.01)
out, _ = waiter.communicate(timeout=30)
check(out == "signalled\n", f"the waiter was woken, got {out!r}")
result = run_text("event-wait", name, "50")
check(result.stdout == "timeout\n", f"a fresh event is not set, got {result.stdout!r}")
waiter = start("event-wait", name, "30000")
time.sleep(0.2)
waiter.send_signal(signal.SIGKILL)
waiter.wait()
check(run_text("event-set", name).returncode == 1, "the event of a killed creator is gone")

check(leftovers() == [], f"nothing left in /dev/shm: {leftovers()}")
for n in leftovers():
    os.unlink(os.path.join("/dev/shm", n))
ghcheck.finish()
