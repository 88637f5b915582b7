"""ghtool undo-script: the history counted by the entries on the undo lists
(a step limit of 3 keeps three; rounds of 10 undos and a new action keep 41,
then 32 of 50), trimming of the default session below another one, ending a
session taking its entries off the count, exact records after undo and redo,
undo or redo switched off, injected toggle failures, a second session of one
type refused, the end question answered Cancel, No and Yes or not asked."""
import numpy as np

import ghcheck
from ghcheck import check, write_pam


def script(s, lines):
    path = s("script.txt")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    out = ghcheck.output("undo-script", path).strip().split("\n")
    return out, [line for line in out if line.startswith("undo=")]


def state(line):
    return dict(kv.split("=") for kv in line.split())


def data(path):
    with open(path, "rb") as f:
        return f.read()


with ghcheck.scratch() as s:
    rng = np.random.default_rng(27)
    write_pam(s("bg.pam"), rng.integers(0, 256, (5, 7, 4), np.uint8))
    rec = s("p.rec")
    ghcheck.output("picture-from", s("bg.pam"), rec)

    # Step limit 3 after five actions; three undos give the picture after the second.
    ops = ["rotate90 1", "flip 0", "rotate180", "flip 1", "rotate90 0"]
    lines = ["picture " + rec, "settings 1 1 1 0 3 0"]
    for k, op in enumerate(ops):
        lines += ["do " + op, f"save {s('a%d.rec' % k)}"]
    lines += ["undo"] * 3 + [f"save {s('u.rec')}", "redo", f"save {s('r.rec')}"]
    out, st = script(s, lines)
    check(state(st[2 + 2 * 4])["undo"] == "3" and state(st[2 + 2 * 4])["steps"] == "3", "step limit 3")
    check(data(s("u.rec")) == data(s("a1.rec")), "three undos give the picture after the second")
    check(data(s("r.rec")) == data(s("a2.rec")), "redo gives the picture after the third")

    # 50 actions, 10 undos and one new: 41, a second round 32.
    lines = ["picture " + rec, "settings 1 1 1 0 50 0"] + ["do flip 0"] * 50
    for _ in range(2):
        lines += ["undo"] * 10 + ["do flip 1"]
    out, st = script(s, lines)
    check(state(st[2 + 50 + 10])["steps"] == "41" and state(st[2 + 50 + 10])["undo"] == "41", "41 kept")
    check(state(st[-1])["steps"] == "32" and state(st[-1])["undo"] == "32", "32 kept")

    # Trimming reaches the default session below another; ending takes entries off.
    lines = ["picture " + rec, "do flip 0", "do flip 0", "do flip 0", "begin 6", "do flip 1", "do flip 1",
             "settings 1 1 1 0 3 0", "end 2"]
    out, st = script(s, lines)
    check(state(st[7]) == {"undo": "2", "redo": "0", "steps": "3", "sessions": "2"}, "trim below the top")
    check(state(st[8]) == {"undo": "1", "redo": "0", "steps": "1", "sessions": "1"}, "end takes entries off")

    # Undo switched off: the action runs once, nothing is recorded.
    out, st = script(s, ["picture " + rec, "settings 0 1 0 0 0 0", "do rotate90 1", f"save {s('n.rec')}",
                         "undo", "names"])
    check(data(s("n.rec")) == data(s("a0.rec")) and state(st[2])["undo"] == "0",
          "no undo entry without undo")
    check("failed" in out and "undo:" in out, "undo refused, empty name")
    # Redo switched off: undo deletes the action.
    out, st = script(s, ["picture " + rec, "settings 1 0 0 0 0 0", "do rotate90 1", "undo", "redo"])
    check(state(st[3]) == {"undo": "0", "redo": "0", "steps": "0", "sessions": "1"} and out[-2] == "failed",
          "redo off")

    # An injected toggle failure in undo and in redo leaves the action in place.
    out, st = script(s, ["picture " + rec, "do flip 0", "fail-next-toggle", "undo", "undo",
                         "do flip 0", "undo", "fail-next-toggle", "redo", "redo"])
    check(state(st[3])["undo"] == "1" and state(st[4])["redo"] == "1", "failed undo keeps its action")
    check(state(st[8])["redo"] == "1" and state(st[9])["undo"] == "1", "failed redo keeps its action")

    # Sessions: a second of one type refused; the end question.
    out, _ = script(s, ["picture " + rec, "begin 6 Anwenden?", "begin 6", "answer cancel", "end 0",
                        "answer no", "end 0", "begin 6 Anwenden?", "answer yes", "end 0", "begin 8", "end 0",
                        "names"])
    check(out.count("refused") == 1, "second session of one type refused")
    check(out.count("cancelled") == 1, "cancel stays")
    keeps = [line for line in out if line.startswith("result ")]
    check(keeps == ["result keep=0", "result keep=1", "result keep=1"], "no, yes, empty question")
    check(out.count("question Anwenden?") == 3, "the empty question is not asked")
    check("undo:" in out and "redo:" in out, "empty names")

ghcheck.finish()
