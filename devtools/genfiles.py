"""What the build-time generators share: writing a generated file only when
its bytes change (so the build does not redo what depends on it), through a
temporary file renamed over the old one."""

import os


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
