"""Makes the seed corpus of fuzz_fendaro_record: `make_fendaro_record_corpus.py`.
The seeds are payloads of the upgrade-offer record as the editor writes them
(the path zero-terminated in 1024 bytes, the window little-endian at 1024,
the kind byte at 1028, three zero bytes), one with a registered help-control
path in the path field, and one whose path fills its field."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def record(path, window, kind):
    field = path.encode()
    return field + bytes(1024 - len(field)) + struct.pack("<I", window) + bytes([kind, 0, 0, 0])


folder = os.path.join(HERE, "fendaro_record")
os.makedirs(folder, exist_ok=True)
seeds = {
    "start-offer": record("/opt/glimmerhaus/glimmerhaus", 0x100001, 1),
    "system-root-path": record("%SystemRoot%/Help/HhCtrl.ocx", 0x2A, 0),
    "path-fills-field": b"/" + b"p" * 1023 + struct.pack("<I", 7) + bytes([2, 0, 0, 0]),
}
for name, data in seeds.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
