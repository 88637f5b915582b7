"""ghtool timer: COUNT ticks numbered from 1, then the elapsed time, at least COUNT intervals."""
import ghcheck
from ghcheck import check

cases = [(10, 5), (1, 3), (25, 2), (50, 0)]
bad = [["-1", "3"], ["10"], ["10", "x"]]
outputs = ghcheck.parallel(lambda case: ghcheck.output("timer", *case).splitlines(), cases)
for (ms, count), lines in zip(cases, outputs):
    ticks, last = lines[:-1], lines[-1] if lines else ""
    if not check(ticks == [f"tick {n}" for n in range(1, count + 1)] and last.startswith("elapsed "),
                 f"timer {ms} {count}: unexpected output {lines}"):
        continue
    elapsed = int(last.split()[1])
    check(elapsed >= ms * count, f"timer {ms} {count}: elapsed {elapsed} is less than {ms * count}")
for args, r in zip(bad, ghcheck.run_all([("timer", *args) for args in bad])):
    check(r.returncode != 0, f"timer {args}: accepted")
ghcheck.finish()
