// dialog-run's adapters of the New picture dialog and the picture size
// dialog: what --set hands them and what they give back after OK.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "DialogRun.h"
#include "GhTool.h"
#include "NewDlg.h"
#include "SizeDlg.h"

namespace ghtool {
namespace {

// The dialog is a value member, so it lives as long as this instance. The pointer form() returns
// must not be used after the instance is gone.
class NewDialogInstance : public DialogRunInstance {
public:
    explicit NewDialogInstance(TComponent* owner) : m_dialog(owner) {}
    SkinForm* form() override { return &m_dialog; }
    void printReads(int result) override
    {
        // A result other than 1 prints nothing, so a dialog that was not confirmed leaves no
        // "read" lines.
        if (result != 1)
            return;
        char colour[16];
        // The mask drops the top byte, so the text is six digits and its end mark: 0xFF102030
        // prints as 102030.
        std::snprintf(colour, sizeof colour, "%06X", unsigned(m_dialog.paperColor() & 0xFFFFFF));
        dialogRunPrint("read width=" + std::to_string(m_dialog.width()));
        dialogRunPrint("read height=" + std::to_string(m_dialog.height()));
        dialogRunPrint("read resolutionX=" + std::to_string(m_dialog.resolutionX()));
        dialogRunPrint("read resolutionY=" + std::to_string(m_dialog.resolutionY()));
        dialogRunPrint(std::string("read paperColor=") + colour);
    }

private:
    TNewDialog m_dialog;
};

// --set color=RRGGBB stands for a colour the dialog remembers from an
// earlier OK: the first opening of the run starts with it.
bool g_colourSet = false;

// Gives an instance, or null with the reason in error. Once a colour has been taken, g_colourSet
// makes later calls skip the option entirely, including the parsing; a rejected colour leaves the
// flag false.
std::unique_ptr<DialogRunInstance> createNewDialog(const DialogRunOptions& options, std::string& error)
{
    if (options.hasSet("color") && !g_colourSet) {
        const std::string text = options.set("color");
        char* end = nullptr;
        const long long rgb = std::strtoll(text.c_str(), &end, 16);
        // strtoll stops at the first character it cannot use, so *end catches "12G456". It would
        // also take a sign, and "-12345" is six characters long, hence the two sign tests.
        if (text.size() != 6 || *end || text[0] == '-' || text[0] == '+') {
            error = "bad --set color=" + text + " (RRGGBB)";
            return nullptr;
        }
        // Set on the class rather than on an instance, since no dialog exists yet at this point.
        TNewDialog::rememberPaperColor(uint32_t(rgb));
        g_colourSet = true;
    }
    return std::make_unique<NewDialogInstance>(options.owner);
}

class SizeDialogInstance : public DialogRunInstance {
public:
    // The dialog gets its starting values here, so they are in place before anyone can ask for
    // form().
    SizeDialogInstance(TComponent* owner, int w, int h, int rx, int ry) : m_dialog(owner)
    {
        m_dialog.setSize(w, h);
        m_dialog.resolutionX = rx;
        m_dialog.resolutionY = ry;
    }
    SkinForm* form() override { return &m_dialog; }
    void printReads(int result) override
    {
        if (result != 1)
            return;
        dialogRunPrint("read newWidth=" + std::to_string(m_dialog.newWidth()));
        dialogRunPrint("read newHeight=" + std::to_string(m_dialog.newHeight()));
        dialogRunPrint("read interpolation=" + std::to_string(m_dialog.interpolation()));
        // The resolution is read back from the same members the constructor filled, so an
        // untouched dialog gives the values of --set res.
        dialogRunPrint("read resolutionX=" + std::to_string(m_dialog.resolutionX));
        dialogRunPrint("read resolutionY=" + std::to_string(m_dialog.resolutionY));
    }

private:
    TSizeDialog m_dialog;
};

std::unique_ptr<DialogRunInstance> createSizeDialog(const DialogRunOptions& options, std::string& error)
{
    std::vector<int32_t> size, res;
    // An option that was not given falls back to 1000,750 or 72,72. The 2 is the count of numbers
    // wanted, which the indexes 0 and 1 below rely on.
    if (!parseInt32List(options.set("size", "1000,750"), ',', 2, size) ||
        !parseInt32List(options.set("res", "72,72"), ',', 2, res)) {
        error = "bad --set size=W,H or res=X,Y";
        return nullptr;
    }
    return std::make_unique<SizeDialogInstance>(options.owner, size[0], size[1], res[0], res[1]);
}

// A row holds the dialog's class name, its help text and the function that creates the instance.
// The help text names the --set keys and the read lines, so it has to change together with the two
// classes above.
const DialogRunAdapter kAdapters[] = {
    {"TNewDialog", "--set color=RRGGBB (the remembered colour); reads width, height, resolutionX, resolutionY, paperColor",
     createNewDialog},
    {"TSizeDialog", "--set size=W,H --set res=X,Y; reads newWidth, newHeight, interpolation, resolutionX, resolutionY",
     createSizeDialog},
};
GHTOOL_DIALOG_RUN(kAdapters);

}  // namespace
}  // namespace ghtool
