"""ghtool timer: COUNT ticks numbered from 1, then the elapsed time, at least COUNT intervals."""
import subprocess
import sys

ghtool = sys.argv[1]
failures = 0
for ms, count in [(10, 5), (1, 3), (25, 2), (50, 0)]:
    lines = subprocess.run([ghtool, "timer", str(ms), str(count)],
                           check=True, capture_output=True, text=True).stdout.splitlines()
    ticks, last = lines[:-1], lines[-1] if lines else ""
    if ticks != [f"tick {n}" for n in range(1, count + 1)] or not last.startswith("elapsed "):
        print(f"timer {ms} {count}: unexpected output {lines}")
        failures += 1
        continue
    elapsed = int(last.split()[1])
    if elapsed < ms * count:
        print(f"timer {ms} {count}: elapsed {elapsed} is less than {ms * count}")
        failures += 1
for bad in [["-1", "3"], ["10"], ["10", "x"]]:
    if subprocess.run([ghtool, "timer", *bad], capture_output=True).returncode == 0:
        print(f"timer {bad}: accepted")
        failures += 1
sys.exit(1 if failures else 0)
