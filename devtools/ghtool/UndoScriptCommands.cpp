// ghtool undo-script: a script of actions, undos, redos and modal sessions
// run against one picture, printing the history's state after each line.

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Action.h"
#include "GException.h"
#include "GStream.h"
#include "GhTool.h"
#include "PicOpCommands.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PlatMessage.h"
#include "Session.h"

namespace ghtool {
namespace {

// A one-shot switch: the fail-next-toggle line sets it, and the next ScriptAction::toggle clears
// it and fails. It is global because the action that will consume it is chosen by the picture, not
// by the script loop.
bool g_failNextToggle = false;

// One picture operation as a compound action named after it.
class ScriptAction : public GH::CompoundPictureAction {
public:
    // Takes ownership of op until buildOps passes it on.
    ScriptAction(GH::Picture* p, const std::string& name, GH::PicOp* op)
        : GH::CompoundPictureAction(p), m_name(name.c_str()), m_op(op)
    {
    }
    // Matters for an action that is dropped before buildOps ran; afterwards m_op is null and the
    // delete does nothing.
    ~ScriptAction() override { delete m_op; }
    GString name() const override { return m_name; }
    // m_op is cleared before addOp is called, so the destructor cannot delete an operation that
    // has been handed over. The operation is available for one call only.
    bool buildOps() override
    {
        GH::PicOp* op = m_op;
        m_op = nullptr;
        return addOp(op);
    }
    bool toggle() override
    {
        // The failure comes before the base toggle, so none of the compound's operations has been
        // switched when false is returned.
        if (g_failNextToggle) {
            g_failNextToggle = false;
            return false;
        }
        return GH::CompoundPictureAction::toggle();
    }

private:
    GString m_name;
    GH::PicOp* m_op;
};

// A modal session of any type with a question and no result.
class ScriptSession : public GH::ModalSession {
public:
    ScriptSession(GH::Picture* p, GH::SessionType type, const std::string& question)
        : GH::ModalSession(p), m_type(type), m_question(question.c_str())
    {
    }
    GH::SessionType typeId() const override { return m_type; }
    bool begin() override { return true; }
    GString name() const override { return "undo-script"; }
    GString endQuestion() const override { return m_question; }
    // Prints which way the session ended and returns null, as there is no action to hand back.
    GH::PictureAction* makeResultAction(bool keep, bool) override
    {
        std::printf("result keep=%d\n", keep ? 1 : 0);
        return nullptr;
    }

private:
    GH::SessionType m_type;
    GString m_question;
};

// Prints each question and gives the scripted answer (Cancel when none).
class ScriptSink : public plat::MessageSink {
public:
    void show(const plat::Message& m) override { std::printf("message %s\n", m.text.c_str()); }
    plat::MessageAnswer ask(const plat::Message& m, plat::MessageButtons) override
    {
        std::printf("question %s\n", m.text.c_str());
        // The scripted answer serves one question only. It falls back to Cancel, so a second
        // question in the same line is not answered by accident.
        const plat::MessageAnswer a = answer;
        answer = plat::MessageAnswer::Cancel;
        return a;
    }
    plat::MessageAnswer answer = plat::MessageAnswer::Cancel;
};

void printState(GH::Picture& picture)
{
    // The undo and redo counts belong to the current session, so they change when a modal session
    // begins or ends, while steps is asked of the picture as a whole. Without a session both
    // counts print as 0.
    GH::ModalSession* s = picture.currentModalSession();
    std::printf("undo=%d redo=%d steps=%d sessions=%d\n", s ? s->undoList().count() : 0,
                s ? s->redoList().count() : 0, int(picture.undoSteps()), picture.sessions().count());
}

int cmdUndoScript(const Args& args)
{
    if (args.size() != 1)
        return usage("undo-script");
    std::ifstream in(args[0]);
    if (!in)
        return fail("cannot read " + args[0]);
    ScriptSink sink;
    plat::MessageSink* oldSink = plat::setMessageSink(&sink);
    // Restores the previous sink on every way out, including the many early returns. It is
    // declared after sink and so destroyed before it, which means the installed pointer never
    // refers to a dead object. Clearing the switch keeps an unused fail-next-toggle from leaking
    // into a later run.
    struct SinkBack {
        plat::MessageSink* old;
        ~SinkBack()
        {
            plat::setMessageSink(old);
            g_failNextToggle = false;
        }
    } sinkBack{oldSink};
    std::string error;
    try {
        doubles::InstalledServices services;
        // Holds the arguments of each operation until the script ends, because an operation can
        // stay in the undo history long after its line. It is declared before picture, so the
        // picture and its history are destroyed first.
        std::vector<std::unique_ptr<OpArgs>> keeps;
        // A one-pixel picture without a session, so that lines before the first "picture" line
        // have an object to act on.
        auto picture = std::make_unique<GH::Picture>(GSize(1, 1));
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            // Blank and comment lines are counted too, so the number in an error message is the
            // real line of the script. They print no state.
            ++number;
            std::istringstream words(line);
            Args w;
            for (std::string word; words >> word;)
                w.push_back(word);
            if (w.empty() || w[0][0] == '#')
                continue;
            const std::string& verb = w[0];
            // Prefix for this line's errors, as in "test.txt:3: bad operation".
            const std::string where = args[0] + ":" + std::to_string(number) + ": ";
            long long v[6] = {};
            if (verb == "picture" && w.size() == 2) {
                // The old picture is destroyed here with its sessions and history, so a script can
                // start afresh with another record.
                picture = std::make_unique<GH::Picture>(GSize(1, 1));
                if (!loadPicture(w[1], *picture, error))
                    return fail(where + error);
                if (!picture->beginDefaultSession())
                    return fail(where + "the default session was refused");
            } else if (verb == "settings" && w.size() == 7) {
                // Value k comes from word k + 1, as word 0 is the verb. The range check makes the
                // int32_t casts below lossless, and for the first four any non-zero value means
                // on.
                for (int k = 0; k < 6; ++k)
                    if (!parseInt(w[size_t(k) + 1], v[k]) || v[k] < 0 || v[k] > INT32_MAX)
                        return fail(where + "bad settings");
                UndoSettings s;
                s.allowUndo = v[0] != 0;
                s.allowRedo = v[1] != 0;
                s.stepLimitOn = v[2] != 0;
                s.sizeLimitOn = v[3] != 0;
                s.maxSteps = int32_t(v[4]);
                s.maxMB = int32_t(v[5]);
                picture->setUndoSettings(s);
            } else if (verb == "do" && w.size() >= 2) {
                // Drops the verb, so the list starts with the operation's name, which is also w[1]
                // and becomes the action's name.
                const Args opArgs(w.begin() + 1, w.end());
                keeps.emplace_back(new OpArgs);
                std::unique_ptr<GH::PicOp> op = makeOp(*picture, opArgs, *keeps.back(), services);
                if (!op)
                    return fail(where + "bad operation");
                // release() gives the operation to the action, so from here ScriptAction is
                // answerable for deleting it. A refusal is printed and the script goes on, unlike
                // a bad operation.
                const bool ok = picture->executeAction(new ScriptAction(picture.get(), w[1], op.release()));
                std::printf("%s\n", ok ? "ok" : "refused");
            } else if ((verb == "undo" || verb == "redo") && w.size() == 1) {
                const bool ok = verb == "undo" ? picture->undo() : picture->redo();
                std::printf("%s\n", ok ? "ok" : "failed");
            } else if (verb == "fail-next-toggle" && w.size() == 1) {
                g_failNextToggle = true;
            } else if (verb == "begin" && w.size() >= 2) {
                if (!parseInt(w[1], v[0]) || v[0] < 0 || v[0] > 255)
                    return fail(where + "bad session type");
                std::string question;
                // The question is cut from the raw line, not joined from the words, so its inner
                // spacing survives: "begin 3 Keep  it?" gives "Keep  it?" with both spaces. The
                // search finds the type first because "begin" has no digits. Without further text
                // the question stays empty.
                const size_t at = line.find(w[1]) + w[1].size();
                const size_t from = line.find_first_not_of(" \t", at);
                if (from != std::string::npos)
                    question = line.substr(from);
                const bool ok = picture->beginModalSession(
                    new ScriptSession(picture.get(), GH::SessionType(v[0]), question));
                std::printf("%s\n", ok ? "ok" : "refused");
            } else if (verb == "answer" && w.size() == 2) {
                if (w[1] == "yes")
                    sink.answer = plat::MessageAnswer::Yes;
                else if (w[1] == "no")
                    sink.answer = plat::MessageAnswer::No;
                else if (w[1] == "cancel")
                    sink.answer = plat::MessageAnswer::Cancel;
                else
                    return fail(where + "bad answer");
            } else if (verb == "end" && w.size() == 2) {
                // The mode goes to the picture as a plain number; the limit of 0 to 2 is all that
                // is checked here.
                if (!parseInt(w[1], v[0]) || v[0] < 0 || v[0] > 2)
                    return fail(where + "bad end mode");
                std::printf("%s\n", picture->endModalSession(int(v[0])) ? "ok" : "cancelled");
            } else if (verb == "names" && w.size() == 1) {
                std::printf("undo:%s\nredo:%s\n", picture->undoName().c_str(), picture->redoName().c_str());
            } else if (verb == "save" && w.size() == 2) {
                if (!saveRecord(w[1], [&](GStream& s) { return picture->write(s); }, error))
                    return fail(where + error);
            } else {
                // A known verb with the wrong number of words also ends here, since each branch
                // tests both.
                return fail(where + "unknown line: " + line);
            }
            // Reached after every accepted line, also when its action was refused or failed, so
            // the output shows that the history did or did not move.
            printState(*picture);
        }
        return 0;
    } catch (const GExNoMemory&) {
        return fail("out of memory");
    }
}

const Command kCommands[] = {
    {"undo-script", "FILE",
     "runs FILE's lines against one picture: picture RECORD (read it and begin its default session), "
     "settings ALLOWUNDO ALLOWREDO STEPLIMIT SIZELIMIT MAXSTEPS MAXMB, do OP [ARGS...] (a compound action of "
     "that picture operation, named OP, as for picop: ok|refused), undo, redo (ok|failed), fail-next-toggle, "
     "begin TYPE [QUESTION] (a modal session of that type without a result: ok|refused; ending prints "
     "'result keep=0|1'), answer yes|no|cancel (for the next question, printed as 'question TEXT'), "
     "end MODE (ok|cancelled), names ('undo:NAME' and 'redo:NAME'), save RECORD; after each line "
     "'undo=U redo=R steps=S sessions=D'",
     cmdUndoScript},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
