// ghtool action-toggle: picture operations in one compound action, prepared
// and toggled again and again, with the backups in temporary files that can
// be made to fail part-way.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Action.h"
#include "ActnDeformationBase.h"
#include "FailingTmpFileStream.h"
#include "GException.h"
#include "GStream.h"
#include "GhTool.h"
#include "PicOpCommands.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PictureInterfaces.h"
#include "PlatDir.h"

namespace ghtool {
namespace {

// A computed reverse that refuses: both ways, or only backwards.
class RefusingOp : public GH::CalcReversePicOp {
public:
    RefusingOp(GH::Picture* p, bool forwardToo) : GH::CalcReversePicOp(p), m_forwardToo(forwardToo) {}
    GH::OperationTarget targetKind() const override { return GH::kTargetSelection; }
    ClipRect targetRect() const override { return ClipRect(); }

protected:
    // With m_forwardToo set, both directions return false; otherwise forward returns true without
    // changing anything and only the reverse fails.
    bool apply(bool reverse) override { return !reverse && !m_forwardToo; }

private:
    bool m_forwardToo;
};

// Collects operations while the command line is read and passes them on in that order when the
// action is built.
class ToolAction : public GH::CompoundPictureAction {
public:
    explicit ToolAction(GH::Picture* p) : GH::CompoundPictureAction(p) {}
    GString name() const override { return "action-toggle"; }
    bool buildOps() override
    {
        bool ok = true;
        // addOp stands before ok in the condition so that it still runs after an earlier failure;
        // each collected pointer is thus handed over.
        for (GH::PicOp* op : ops)
            ok = addOp(op) && ok;
        // Emptied so that the handed-over pointers cannot be added or deleted a second time
        // through this list.
        ops.clear();
        return ok;
    }
    std::vector<GH::PicOp*> ops;  // handed over to addOp at the build
};

class PrintingConsole : public DiagnosticConsole {
public:
    void writeLine(const GString& line) override
    {
        // The length is passed explicitly, so the output does not depend on a terminating null.
        std::printf("console %.*s\n", int(line.length()), line.data());
    }
};

// Counts the entries of the temporary folder whose names start with the 12 characters
// "~glimmerhaus", whichever process made them.
int tempFiles()
{
    int n = 0;
    // With an error code the iterator's constructor does not throw for a folder that cannot be
    // opened; the loop then finds nothing and the count is 0.
    std::error_code noFolder;
    for (const auto& entry : std::filesystem::directory_iterator(plat::tempDir(), noFolder))
        n += entry.path().filename().string().compare(0, 12, "~glimmerhaus") == 0;
    return n;
}

// "K:N" with K >= 1 and N >= 0.
bool parseFailure(const std::string& text, long long& toggle, long long& bytes)
{
    const size_t colon = text.find(':');
    // "3:100" gives toggle 3 and 100 bytes. The outputs may be partly set when this returns false,
    // so callers must not use them then.
    return colon != std::string::npos && parseInt(text.substr(0, colon), toggle) && toggle >= 1 &&
           parseInt(text.substr(colon + 1), bytes) && bytes >= 0;
}

// Routes action backups through the failing streams for the scope. The destructor also disarms
// both failures, so an early return leaves none armed for later streams.
struct StreamSourceScope {
    StreamSourceScope() { GH::setActionBackupStreamSource(GH::newFailingTmpFileStream); }
    ~StreamSourceScope()
    {
        GH::setActionBackupStreamSource(nullptr);
        GH::armStreamWriteFailure(-1);
        GH::armStreamReadFailure(-1);
    }
};

int cmdActionToggle(const Args& args)
{
    // Toggle numbers start at 1, so the initial 0 matches none of them and no failure is armed
    // unless an option asks for one.
    long long writeToggle = 0, writeBytes = -1, restoreToggle = 0, restoreBytes = -1;
    bool wrapBases = false;
    size_t i = 0;
    // Options come first; the first other argument ends the loop and i then points at IN. An
    // option without its value also ends it, and the count check below rejects the call.
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool one = i + 1 < args.size();
        if (a == "--fail-write" && one) {
            if (!parseFailure(args[++i], writeToggle, writeBytes))
                return usage("action-toggle");
        } else if (a == "--fail-restore" && one) {
            if (!parseFailure(args[++i], restoreToggle, restoreBytes))
                return usage("action-toggle");
        } else if (a == "--wrap-bases") {
            wrapBases = true;
        } else {
            break;
        }
    }
    // IN, TIMES, PREFIX and at least one word of an operation.
    if (args.size() < i + 4)
        return usage("action-toggle");
    const std::string &in = args[i], &prefix = args[i + 2];
    long long times = 0;
    if (!parseInt(args[i + 1], times) || times < 0 || times > 1000)
        return usage("action-toggle");
    std::string error;
    // Declared outside the try block, so the picture and the action are destroyed while the
    // failing stream source is still set.
    StreamSourceScope streams;
    PrintingConsole console;
    DiagnosticConsole* oldConsole = setDiagnosticConsole(&console);
    // Declared after console and so destroyed before it: the old console is back in place before
    // the printing one goes away, on every return path.
    struct ConsoleBack {
        DiagnosticConsole* old;
        ~ConsoleBack() { setDiagnosticConsole(old); }
    } consoleBack{oldConsole};
    try {
        GH::Picture picture(GSize(1, 1));
        if (!loadPicture(in, picture, error))
            return fail(error);
        doubles::InstalledServices services;
        // Declared before the compound and the action, so the arguments kept for an operation
        // outlive the operation itself.
        std::vector<std::unique_ptr<OpArgs>> keeps;
        std::unique_ptr<ToolAction> compound(new ToolAction(&picture));
        // Each pass takes the words up to the next "+" as one operation. "refuse + refuse-undo"
        // gives two groups, the second starting at end + 1; a trailing "+" merely ends the loop.
        for (size_t start = i + 3; start < args.size();) {
            size_t end = start;
            while (end < args.size() && args[end] != "+")
                ++end;
            const Args opArgs(args.begin() + long(start), args.begin() + long(end));
            if (opArgs.empty())
                return usage("action-toggle");
            GH::PicOp* op = nullptr;
            if (opArgs[0] == "refuse" && opArgs.size() == 1)
                op = new RefusingOp(&picture, true);
            else if (opArgs[0] == "refuse-undo" && opArgs.size() == 1)
                op = new RefusingOp(&picture, false);
            else {
                keeps.emplace_back(new OpArgs);
                op = makeOp(picture, opArgs, *keeps.back(), services).release();
            }
            if (!op) {
                // The operations collected so far are still plain pointers that addOp has not
                // received, so they are deleted by hand.
                for (GH::PicOp* made : compound->ops)
                    delete made;
                return usage("action-toggle");
            }
            compound->ops.push_back(op);
            start = end + 1;
        }
        if (!compound->prepare())
            return fail("action-toggle: the action could not be prepared");
        // Held through the base type because wrapping may put a different action object in place
        // of the compound.
        std::unique_ptr<GH::PictureAction> action(compound.release());
        for (long long k = 1; k <= times; ++k) {
            // Armed just before the chosen toggle, so no earlier stream uses up the failure.
            if (k == writeToggle)
                GH::armStreamWriteFailure(writeBytes);
            if (k == restoreToggle)
                GH::armStreamReadFailure(restoreBytes);
            const bool ok = action->toggle();
            // Disarmed whether or not the failure was reached; otherwise a toggle that touched no
            // backup stream would pass it on to a later one.
            GH::armStreamWriteFailure(-1);
            GH::armStreamReadFailure(-1);
            // Wrapping is tried once, after the first toggle, and only if that succeeded; when
            // toggle 1 fails, the later toggles run unwrapped.
            if (k == 1 && ok && wrapBases) {
                // The call takes the pointer by reference and may replace it, so ownership leaves
                // the unique_ptr first. The original address is kept because that is the object to
                // delete on failure.
                GH::PictureAction* wrapped = action.release();
                GH::PictureAction* const before = wrapped;
                if (!GH::wrapDeformationBaseBackup(&picture, wrapped)) {
                    delete before;
                    return fail("action-toggle: the deformation bases could not be backed up");
                }
                action.reset(wrapped);
            }
            const std::string path = prefix + "." + std::to_string(k);
            // Written after a failed toggle too, so PREFIX.K shows what the failure left in the
            // picture. A failed toggle neither ends the loop nor changes the exit code.
            if (!saveRecord(path, [&](GStream& s) { return picture.write(s); }, error))
                return fail(error);
            // The action is still alive here, so temporary files its backups hold at this moment
            // are included in the count.
            std::printf("toggle %lld %s state=%d files=%d\n", k, ok ? "ok" : "failed", int(action->state()),
                        tempFiles());
        }
        return 0;
    } catch (const GExNoMemory&) {
        return fail("out of memory for the picture of " + in);
    }
}

const Command kCommands[] = {
    {"action-toggle",
     "[--fail-write K:N] [--fail-restore K:N] [--wrap-bases] IN TIMES PREFIX OP [ARGS...] [+ OP [ARGS...]]...",
     "the picture operations (named as for picop, and refuse, which fails both ways, and refuse-undo, which "
     "changes nothing and fails backwards) in one compound action on the picture record IN, prepared and "
     "toggled TIMES times; after toggle K the record goes to PREFIX.K and 'toggle K ok|failed state=S files=F' "
     "is printed (F: the temporary files there are). --fail-write K:N fails the first backup stream toggle K "
     "writes after N bytes, --fail-restore K:N the first one it reads from; --wrap-bases wraps the action "
     "after its first toggle in the deformation-base backup when it changes pixels (console lines printed "
     "as 'console (W, H)')",
     cmdActionToggle},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
