"""ghtool vcl-demo's popup menu, tracked while its 50 ms timer ticks: keys
choose, skip the separator and the disabled item and open the submenu;
Escape and WM_CANCELMODE to the popup list end it without a choice; the
chosen item's OnClick comes after Popup returned. A resting pointer shows the
save marker's hint with its menu item's shortcut and the status text. And the
German shortcut texts of shortcut-text and shortcut-value, checked against
the value formula key | 0x2000 Shift | 0x4000 Ctrl | 0x8000 Alt."""
import ghcheck
from ghcheck import check


def lines(script):
    r = ghcheck.run_text("vcl-demo", "--script", script)
    ghcheck.succeeded(r, script)
    return r.stdout.splitlines()


def popup_run(name, script, clicked):
    out = lines(script)
    if not check("Popup returned" in out, f"{name}: no 'Popup returned': {out}"):
        return
    returned = out.index("Popup returned")
    clicks = [l for l in out if l.startswith("OnClick ")]
    check(clicks == ([f"OnClick {clicked}"] if clicked else []), f"{name}: clicks {clicks}")
    if clicked:
        check(out.index(f"OnClick {clicked}") > returned, f"{name}: OnClick before Popup returned: {out}")
    ticks = [i for i, l in enumerate(out) if l == "tick"]
    check(len(ticks) >= 2, f"{name}: {len(ticks)} ticks while open")
    check(all(i < returned for i in ticks), f"{name}: a tick after the popup closed: {out}")


popup_run("down down return", "popup 100,100; key Down; key Down; key Return", "Zweites")
popup_run("escape", "popup 100,100; key Down; key Down; key Escape", None)
popup_run("cancelmode", "popup 100,100; key Down; key Down; cancelmode", None)
popup_run("submenu", "popup 100,100; key Down; key Down; key Down; key Right; key Return", "Viertes")
popup_run("right bottom corner", "popup 1279,1023; key Up; key Right; key Return", "Viertes")

out = lines("hover 240,70 900")
check("hint Speichern (Strg+S)" in out, f"hover hint: {out}")
check("status Das Bild speichern" in out, f"hover status: {out}")
out = lines("hover 240,70 200")
check(not any(l.startswith("hint ") for l in out), f"hint before the pause: {out}")
out = lines("key ctrl+S")
check("OnClick Speichern" in out, f"Ctrl+S through the main menu: {out}")

SHIFT, CTRL, ALT = 0x2000, 0x4000, 0x8000
cases = [
    (ord("C") | CTRL, "Strg+C"),
    (ord("S") | SHIFT | CTRL, "Umschalt+Strg+S"),
    (0x73 | ALT, "Alt+F4"),
    (0x2E, "Entf"),
    (0x6B, "Num +"),
    (0x6D, "Num -"),
    (0x21 | SHIFT | ALT, "Umschalt+Alt+Bild auf"),
    (0x08, "Rück"),
    (ord("7") | CTRL | ALT, "Strg+Alt+7"),
]
values = [hex(v) if i % 2 else str(v) for i, (v, _) in enumerate(cases)]
r = ghcheck.run_text("shortcut-text", *values)
if ghcheck.succeeded(r, "shortcut-text"):
    check(r.stdout.splitlines() == [t for _, t in cases], f"shortcut-text: {r.stdout.splitlines()}")
r = ghcheck.run_text("shortcut-value", *[t for _, t in cases])
if ghcheck.succeeded(r, "shortcut-value"):
    check([int(l, 16) for l in r.stdout.splitlines()] == [v for v, _ in cases],
          f"shortcut-value: {r.stdout.splitlines()}")
check(ghcheck.run("shortcut-text", "0x1FFFF").returncode != 0, "a value above 16 bits accepted")
check(ghcheck.run("shortcut-text", "zwölf").returncode != 0, "a word accepted as a value")
check(ghcheck.run("vcl-demo", "--script", "popup 100").returncode != 0, "popup without Y accepted")
check(ghcheck.run("vcl-demo", "--script", "hover 10,10").returncode != 0, "hover without MS accepted")
ghcheck.finish()
