// ghtool dialog-load: a file read as a dialog template resource, the dialog
// placed and laid out on the tool's host window, and the components the
// reader made with their classes, names and places.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GModule.h"
#include "GcButton.h"
#include "GcCheckBox.h"
#include "GcComboBox.h"
#include "GcDialog.h"
#include "GcEdit.h"
#include "GcEnv.h"
#include "GcPanel.h"
#include "GcSimple.h"
#include "GcTextBlock.h"
#include "GcTextLink.h"
#include "GcTrackBar.h"
#include "GhTool.h"
#include "PixelIO.h"
#include "PlatResource.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace ghtool {
namespace {

// The template's class name of a component the reader made, told from its
// C++ class apart from the reader's own table.
const char* templateClassOf(GcComponent* c)
{
    if (dynamic_cast<GcPanel*>(c))
        return "Panel";
    if (dynamic_cast<GcTextBlock*>(c))
        return "TextBlock";
    if (dynamic_cast<GcTextLink*>(c))
        return "TextLink";
    if (dynamic_cast<GcImage*>(c))
        return "Image";
    if (dynamic_cast<GcButton*>(c))
        return "Button";
    if (dynamic_cast<GcTrackBar*>(c))
        return "TrackBar";
    if (dynamic_cast<GcNumEdit*>(c))
        return "NumEdit";
    if (dynamic_cast<GcCheckBox*>(c))
        return "CheckBox";
    if (dynamic_cast<GcComboBox*>(c))
        return "ComboBox";
    return "?";
}

void printTree(GcComponent* c, int depth, const char* className)
{
    const GRect b = c->getBounds();
    std::printf("%d %s %s %d %d %d %d\n", depth, className, c->getName().c_str(), b.left, b.top, b.right - b.left,
                b.bottom - b.top);
    if (auto* container = dynamic_cast<GcContainer*>(c))
        for (GcComponent* child : container->getChildren())
            printTree(child, depth + 1, templateClassOf(child));
}

TWinControl* g_host = nullptr;

int cmdDialogLoad(const Args& args)
{
    if (args.empty())
        return usage("dialog-load");
    GSize size;
    bool sized = false;
    std::vector<std::string> bindNames;
    bool bind = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--size" && i + 1 < args.size()) {
            if (!parseSize(args[++i], size) || size.width < 0 || size.height < 0)
                return usage("dialog-load");
            sized = true;
        } else if (args[i] == "--bind" && i + 1 < args.size()) {
            bindNames = splitText(args[++i], ',');
            bind = true;
        } else {
            return usage("dialog-load");
        }
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in)
        return fail("cannot open " + args[0]);
    // Kept to the end of the process: the resource table holds it by address.
    static std::vector<uint8_t> bytes;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    static const char kName[] = "GHTOOL_DIALOG_LOAD";
    static plat::ResourceEntry entry{};
    entry = plat::ResourceEntry{kName, plat::ResourceKind::RawData, bytes.data(), bytes.size(), 0, 0};

    initAppModule(plat::programInstance());
    plat::registerResources(getAppInstance(), &entry, 1);
    Application->Initialize();
    TForm host(nullptr);
    host.SetBorderStyle(bsNone);
    host.SetBounds(0, 0, 1200, 900);
    g_host = &host;
    const GcEnv saved = gcEnv();
    gcEnv().hostWindow = [] { return g_host; };
    int status = 0;
    try {
        GcDialog dialog(nullptr, kName);
        if (!sized)
            size = GSize(dialog.getWidth(), dialog.getHeight());
        dialog.setNativeParent(&host);
        dialog.setBounds(0, 0, size.width, size.height);
        // At its template size the placing changed nothing: lay it out as
        // its first sizing by a user would.
        dialog.relayout();
        Application->ProcessMessages();
        printTree(&dialog, 0, "Dialog");
        if (bind) {
            std::vector<GcComponent*> members(bindNames.size(), nullptr);
            for (std::size_t i = 0; i < bindNames.size(); ++i)
                dialog.registerMember(GString(bindNames[i].c_str()), members[i]);
            std::printf("bind=%d\n", dialog.bindComponents() ? 1 : 0);
        }
        dialog.setNativeParent(nullptr);
    } catch (const ExGcDialogTemplateError&) {
        status = fail("the dialog template does not load");
    }
    gcEnv() = saved;
    g_host = nullptr;
    return status;
}

const Command kCommands[] = {
    {"dialog-load", "FILE [--size WxH] [--bind NAME,NAME...]",
     "load FILE as a dialog template, lay it out at W x H (default: its template size) and print "
     "'DEPTH CLASS NAME X Y W H' per component in reading order, then bind=1|0 for the names",
     cmdDialogLoad},
};
GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
