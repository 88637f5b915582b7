"""ghtool gc-events and gc-cursor: the mouse hooks a component gets from the
input path (hover without buttons, a press dragged out and released outside,
and one that comes back before the release), and the cursor registry."""
import ghcheck


def events(steps):
    result = ghcheck.run_text("gc-events", steps)
    if not ghcheck.succeeded(result):
        return []
    return result.stdout.splitlines()


def kinds(lines):
    return [line.split()[0] for line in lines]


def main():
    # A pass over the component without buttons: one enter, moves, one leave.
    got = events("move 5,5; move 20,20; move 50,30; move 109,59; move 200,200; move 300,10")
    ghcheck.check(got == ["mouseEntered", "mouseMove 10,10", "mouseMove 40,20", "mouseMove 99,49", "mouseLeft"],
                  f"hover pass: {got}")

    # Pressed inside, dragged out and released outside: no click.
    got = events("move 20,20; down; move 200,200; up; move 300,200")
    k = kinds(got)
    ghcheck.check(k[:3] == ["mouseEntered", "mouseMove", "mouseDown"] and "mouseDown 10,10" in got,
                  f"drag out starts: {got}")
    ghcheck.check("clicked" not in k, f"drag out clicked: {got}")
    ghcheck.check("mouseLeft" in k and k.index("mouseLeft") < k.index("mouseUp"), f"drag out leaves: {got}")
    ghcheck.check("mouseUp 190,190" in got, f"drag out releases: {got}")

    # Pressed, dragged out and back in before the release: enter, click, up.
    got = events("move 20,20; down; move 200,200; move 30,30; up")
    k = kinds(got)
    ghcheck.check(k.count("mouseLeft") == 1 and k.count("mouseEntered") == 2, f"drag back: {got}")
    tail = [line for line in got[k.index("mouseLeft"):] if not line.startswith("mouseMove")]
    ghcheck.check(tail == ["mouseLeft", "mouseEntered", "clicked 20,20", "mouseUp 20,20"], f"drag back: {got}")

    # A plain click inside, then a double click.
    got = events("move 20,20; down; up")
    ghcheck.check(got == ["mouseEntered", "mouseMove 10,10", "mouseDown 10,10", "clicked 10,10", "mouseUp 10,10"],
                  f"click: {got}")
    got = events("move 20,20; dbl")
    ghcheck.check("doubleClicked" in got, f"double click: {got}")
    ghcheck.check(kinds(got).count("clicked") == 2, f"double click clicks: {got}")

    # Only the left button is forwarded.
    result = ghcheck.run_text("gc-events", "move 20,20; wheel")
    ghcheck.check(result.returncode != 0, "an unknown step was accepted")

    # The cursor registry: registrations first, the first one stays.
    result = ghcheck.run_text("gc-cursor", "5", "-3", "-2", "0", "-14", "-15", "6", "7", "9",
                              "--register", "5=GH_TEST_GC_CURSOR", "--register", "5=CUR_OTHER",
                              "--register", "-3=CUR_CROSS", "--register", "6=CUR_NOT_THERE",
                              "--register", "7=GH_TEST_CURSOR")
    if ghcheck.succeeded(result):
        ghcheck.check(result.stdout.splitlines() == [
            "register 5 1", "register 5 0", "register -3 0", "register 6 1", "register 7 1",
            "5 1", "-3 1", "-2 1", "0 1", "-14 1", "-15 0", "6 0", "7 1", "9 0"], f"gc-cursor: {result.stdout}")
    ghcheck.finish()


main()
