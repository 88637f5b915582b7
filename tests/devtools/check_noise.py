"""ghtool noise against the seeded-noise formula written out in Python's unbounded integers."""
import ghcheck

cases = [
    (12345, 256, -40, 40),
    (1, 1000, -5, 5),
    (-7, 97, -20, 20),
    (0, 50, -3, 3),  # setSeed keeps 0
    (2147483647, 4294967295, -3, 3),
    (-2147483648, 65536, 2147483640, 2147483647),
    (99, 255, -2147483648, -2147483640),
    (424242, 1, -10, 10),
    (31337, 0, -4, 4),  # range 0 answers 0 instead of dividing by zero
]
outputs = ghcheck.parallel(lambda case: ghcheck.output("noise", *case).split(), cases)
for (seed, rng, first, last), out in zip(cases, outputs):
    want = [str(ghcheck.noise(seed, rng, p)) for p in range(first, last + 1)]
    ghcheck.check(out == want, f"noise {seed} {rng} {first} {last}: got {out}, want {want}")
ghcheck.finish()
