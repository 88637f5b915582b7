"""ghtool shell-ls, shell-path, shell-desktop and shell-op against the file
system itself: the names `ls -A` lists, os.path.isdir for folders, Python's
urllib.parse.quote for the trash records' paths."""
import datetime
import os
import subprocess
import urllib.parse

import ghcheck
from ghcheck import check


def trash_records(data):
    info = os.path.join(data, "Trash", "info")
    records = {}
    for name in sorted(os.listdir(info)) if os.path.isdir(info) else []:
        with open(os.path.join(info, name), encoding="utf-8") as f:
            lines = f.read().splitlines()
        records[name] = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
        check(lines[:1] == ["[Trash Info]"], f"{name}: the record starts with [Trash Info]")
    return records


with ghcheck.scratch() as s:
    folder = s("Bilder mit Ümlaut")
    os.makedirs(os.path.join(folder, "Unter Ordner", "tief"))
    os.makedirs(os.path.join(folder, ".versteckt"))
    for name in ("Urlaub am See.jpg", "Grüße.png", ".dotfile", "liesmich.txt", "daten.xyz", "ohne"):
        with open(os.path.join(folder, name), "w") as f:
            f.write(name)
    os.symlink("Unter Ordner", os.path.join(folder, "verknüpfung"))

    # shell-ls --hidden lists what ls -A lists.
    listed = ghcheck.output("shell-ls", folder, "--hidden").splitlines()
    rows = [line.split("\t") for line in listed]
    ls_names = subprocess.run(["ls", "-A", folder], capture_output=True, text=True,
                              env={**os.environ, "LC_ALL": "C"}).stdout.splitlines()
    check(sorted(r[0] for r in rows) == sorted(ls_names), f"shell-ls names {[r[0] for r in rows]} vs ls -A {ls_names}")
    for name, bits, type_name, icon in rows:
        path = os.path.join(folder, name)
        flags = set(bits.split("|"))
        check(("SFGAO_FOLDER" in flags) == os.path.isdir(path), f"{name}: SFGAO_FOLDER as os.path.isdir says")
        check(("SFGAO_HIDDEN" in flags) == name.startswith("."), f"{name}: SFGAO_HIDDEN for dot files only")
        check(("SFGAO_LINK" in flags) == os.path.islink(path), f"{name}: SFGAO_LINK for links only")
        check(icon.isdigit(), f"{name}: an icon index, not {icon!r}")
    types = {r[0]: r[2] for r in rows}
    check(types.get("Urlaub am See.jpg") == "JPEG-Bild", f"the .jpg is {types.get('Urlaub am See.jpg')!r}")
    check(types.get("Unter Ordner") == "Dateiordner", f"the folder is {types.get('Unter Ordner')!r}")
    check(types.get("daten.xyz") == "XYZ-Datei", f"the .xyz is {types.get('daten.xyz')!r}")
    without = [line.split("\t")[0] for line in ghcheck.output("shell-ls", folder).splitlines()]
    check(sorted(without) == sorted(n for n in ls_names if not n.startswith(".")), f"without --hidden: {without}")

    # shell-path gives back every path.
    for name in ls_names + ["Unter Ordner/tief"]:
        path = os.path.join(folder, name)
        check(ghcheck.output("shell-path", path).rstrip("\n") == path, f"shell-path {path}")
    check(ghcheck.run("shell-path", os.path.join(folder, "fehlt")).returncode != 0, "a missing path fails")

    # shell-desktop: Arbeitsplatz holds "/" and the home folder.
    home = s("home")
    os.makedirs(home)
    desktop = ghcheck.output("shell-desktop", env={**os.environ, "HOME": home}).splitlines()
    at = desktop.index("Arbeitsplatz") if "Arbeitsplatz" in desktop else -1
    check(at >= 0 and desktop[at + 1:] == ["  Dateisystem\t/", f"  home\t{home}"], f"shell-desktop: {desktop}")

    # shell-op delete --allow-undo: into the trash, twice under one name.
    data = s("data")
    env = {**os.environ, "XDG_DATA_HOME": data}
    victim = os.path.join(folder, "f.jpg")
    for content in ("eins", "zwei"):
        with open(victim, "w") as f:
            f.write(content)
        before = datetime.datetime.now()
        out = ghcheck.output("shell-op", "delete", victim, "--allow-undo", env=env)
        check(out.strip() == "result=0 aborted=0", f"delete --allow-undo: {out.strip()}")
        check(not os.path.exists(victim), "the deleted file is gone")
    records = trash_records(data)
    check(len(records) == 2, f"two trash records: {sorted(records)}")
    contents = []
    for name, record in records.items():
        check(record.get("Path") == urllib.parse.quote(victim), f"{name}: Path={record.get('Path')}")
        when = datetime.datetime.strptime(record.get("DeletionDate", "1970-01-01T00:00:00"), "%Y-%m-%dT%H:%M:%S")
        check(abs((datetime.datetime.now() - when).total_seconds()) < 60, f"{name}: DeletionDate {when}")
        with open(os.path.join(data, "Trash", "files", name[:-len(".trashinfo")])) as f:
            contents.append(f.read())
    check(sorted(contents) == ["eins", "zwei"], f"the trashed files hold {contents}")

    # Without --allow-undo nothing goes to the trash.
    with open(victim, "w") as f:
        f.write("drei")
    out = ghcheck.output("shell-op", "delete", victim, env=env)
    check(out.strip() == "result=0 aborted=0" and not os.path.exists(victim), f"delete: {out.strip()}")
    check(len(trash_records(data)) == 2, "a plain delete adds no trash record")

    # copy onto a taken name: "Nein" keeps the target, "Ja" replaces it.
    source = os.path.join(folder, "Urlaub am See.jpg")
    target = os.path.join(folder, "liesmich.txt")
    out = ghcheck.output("shell-op", "copy", source, target, "--answer", "Nein")
    check(out.strip() == "result=0 aborted=1", f"copy --answer Nein: {out.strip()}")
    with open(target) as f:
        check(f.read() == "liesmich.txt", "the target is unchanged after Nein")
    out = ghcheck.output("shell-op", "copy", source, target, "--answer", "Ja")
    with open(target) as f:
        check(out.strip() == "result=0 aborted=0" and f.read() == "Urlaub am See.jpg", f"copy --answer Ja: {out.strip()}")
    out = ghcheck.output("shell-op", "rename", os.path.join(folder, "ohne"), os.path.join(folder, "mit Namen"))
    check(out.strip() == "result=0 aborted=0" and os.path.exists(os.path.join(folder, "mit Namen")), f"rename: {out}")

ghcheck.finish()
