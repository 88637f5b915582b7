// ghtool dirtree: the shell folder tree on the headless desktop, driven by a
// script of steps (expanding, clicks and keys through the input path, the
// tree's own operations, folders removed behind its back) whose results
// print as plain lines.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "DirTree.h"
#include "GhTool.h"
#include "PlatInput.h"
#include "VclApplication.h"
#include "VclForm.h"
#include "VclSysUtils.h"

namespace ghtool {
namespace {

// The words of a step; a word in double quotes may hold blanks.
bool stepWords(const std::string& step, std::vector<std::string>& words)
{
    // Returns false only for a quote that is not closed; the words read up to there stay in the
    // vector.
    words.clear();
    std::size_t at = 0;
    while (at < step.size()) {
        if (step[at] == ' ') {
            ++at;
            continue;
        }
        // A quote counts only at the start of a word: a"b c" splits into a"b and c". Two quotes
        // with nothing between them give an empty word, and text right after a closing quote
        // starts a new word.
        if (step[at] == '"') {
            const std::size_t close = step.find('"', at + 1);
            if (close == std::string::npos)
                return false;
            words.push_back(step.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            // For the last word find gives npos, and min turns that into the end of the step.
            const std::size_t end = std::min(step.find(' ', at), step.size());
            words.push_back(step.substr(at, end - at));
            at = end;
        }
    }
    return true;
}

void feed(plat::InputEvent::Type type, const TPoint& p, uint32_t vk = 0)
{
    // Kept across calls so that time runs on through the whole script: the first event is at 5700,
    // the next at 6400.
    static uint32_t time = 5000;
    plat::InputEvent e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    e.vk = vk;
    e.time = (time += 700);  // never a double click
    plat::postInput(e);
}

// The target of the tree's OnDirChange event. It derives from TObject because the event is bound
// to an object and one of its methods.
struct DirChangePrinter : TObject {
    void onDirChange(TObject*, const AnsiString& dir) { std::printf("dirchange %s\n", dir.c_str()); }
};

const char* const kSteps =
    "reload | expand P | collapse P | click P | key P Up|Down | setdir P | select P | find P | refresh P | "
    "mkdir P NAME | mkfile P NAME | path P | rmtree P | dump";

// Stops at the first step that fails and returns nonzero; what earlier steps did to the tree or
// the disk stays done.
int runSteps(TDirTree* tree, const std::string& script)
{
    for (const std::string& step : scriptSteps(script)) {
        std::vector<std::string> w;
        if (!stepWords(step, w) || w.empty())
            return fail("cannot read step '" + step + "'");
        const std::string& verb = w[0];
        // The count includes the verb: "dump" is 1, "key P Up" is 3, the rest 2. An unknown verb
        // falls under 2 as well, so "foo x" gets as far as the unknown step message while "foo"
        // alone is refused for its arguments.
        const std::size_t want = verb == "reload" || verb == "dump" ? 1
                                 : (verb == "key" || verb == "mkdir" || verb == "mkfile") ? 3
                                                                                           : 2;
        if (w.size() != want)
            return fail("step '" + step + "' takes other arguments (" + kSteps + ")");
        // Empty for reload and dump, which have no path and do not use it.
        const AnsiString path = w.size() > 1 ? AnsiString(w[1]) : AnsiString();
        // Steps on a node take the node findNode gives.
        auto nodeOf = [&](TTreeNode*& node) {
            // Called only by verbs that take a path, so w[1] exists. A missing node is reported on
            // stderr, apart from the results on stdout, and ends the run.
            node = tree->findNode(path);
            if (!node)
                std::fprintf(stderr, "ghtool: no node for '%s'\n", w[1].c_str());
            return node != nullptr;
        };
        TTreeNode* node = nullptr;
        if (verb == "reload") {
            tree->reload();
        } else if (verb == "expand" || verb == "collapse") {
            if (!nodeOf(node))
                return 1;
            if (verb == "expand")
                node->Expand(false);
            else
                node->Collapse(false);
        } else if (verb == "click") {
            if (!nodeOf(node))
                return 1;
            // The node may be scrolled out of view or inside a collapsed parent. It has to be on
            // screen, with the resulting messages handled, before its rectangle is measured.
            node->MakeVisible();
            Application->ProcessMessages();
            // true asks for the rectangle of the text alone, so the press lands on the label and
            // not on the expand button or icon. A label from 40 to 100 is pressed at 70, and the
            // point is then turned into screen coordinates for the input path.
            const TRect label = node->DisplayRect(true);
            const TPoint p = tree->ClientToScreen(TPoint((label.Left + label.Right) / 2, (label.Top + label.Bottom) / 2));
            feed(plat::InputEvent::Type::Move, p);
            feed(plat::InputEvent::Type::ButtonDown, p);
            feed(plat::InputEvent::Type::ButtonUp, p);
        } else if (verb == "key") {
            if (w[2] != "Up" && w[2] != "Down")
                return fail("key takes Up or Down");
            if (!nodeOf(node))
                return 1;
            // The selection is set directly and only the key's release is posted, so the arrow
            // does not move the selection on from this node. The focus is needed for the release
            // to reach the tree.
            tree->SetSelected(node);
            tree->SetFocus();
            Application->ProcessMessages();
            feed(plat::InputEvent::Type::KeyUp, TPoint(0, 0), w[2] == "Up" ? VK_UP : VK_DOWN);
        } else if (verb == "setdir") {
            tree->setDirectory(path);
        } else if (verb == "select") {
            tree->selectPath(path);
        } else if (verb == "find") {
            // Unlike the steps that use nodeOf, a path without a node is a result here: it prints
            // "found none" and the script goes on.
            node = tree->findNode(path);
            std::printf("found %s\n", node ? tree->getNodePath(node).c_str() : "none");
        } else if (verb == "refresh") {
            if (!nodeOf(node))
                return 1;
            tree->refreshNode(node);
        } else if (verb == "mkdir" || verb == "mkfile") {
            if (!nodeOf(node))
                return 1;
            // Both calls give the new node or null; null prints "created none" and does not end
            // the run.
            const AnsiString name(w[2]);
            TTreeNode* made = verb == "mkdir" ? tree->createFolder(node, name) : tree->createFile(node, name);
            std::printf("created %s\n", made ? tree->getNodePath(made).c_str() : "none");
        } else if (verb == "path") {
            std::printf("path %s\n", tree->getNodePath(tree->findNode(path)).c_str());
        } else if (verb == "rmtree") {
            std::error_code error;
            // Works on the disk path as written, not on a node, and does not tell the tree; a
            // refresh step can follow for that. With the error_code form a failure is reported
            // below instead of thrown, and a path that does not exist is no error.
            std::filesystem::remove_all(w[1], error);
            if (error)
                return fail("cannot remove '" + w[1] + "': " + error.message());
        } else if (verb == "dump") {
            // GetNext walks in tree order and also enters collapsed nodes, so the dump shows nodes
            // that are not visible on screen.
            for (TTreeNode* n = tree->GetItems()->GetFirstNode(); n; n = n->GetNext())
                std::printf("%d %s|%s\n", n->GetLevel(), n->GetText().c_str(), tree->getNodePath(n).c_str());
        } else {
            return fail("unknown step '" + step + "' (" + kSteps + ")");
        }
        // Clicks and keys are only posted by feed; they take effect here, so a "dirchange" line
        // they cause comes out before the next step starts.
        Application->ProcessMessages();
        std::fflush(stdout);
    }
    return 0;
}

int cmdDirTree(const Args& args)
{
    std::string root, script;
    bool haveScript = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // --root without a value falls through to the usage text, as does a second argument that
        // is not an option: the whole script must be one argument.
        if (args[i] == "--root" && i + 1 < args.size())
            root = args[++i];
        else if (!haveScript && args[i].rfind("--", 0) != 0) {
            script = args[i];
            haveScript = true;
        } else
            return usage("dirtree");
    }
    if (!haveScript)
        return usage("dirtree");
    Application->Initialize();
    // Owns the tree made below, so deleting the form frees the tree on each way out.
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(10, 10, 640, 900);
    // Declared outside the try block, so it outlives the form, whose tree holds an event pointing
    // to it.
    DirChangePrinter printer;
    int result = 0;
    try {
        auto* tree = new TDirTree(form);
        tree->SetParent(form);
        tree->SetBounds(0, 0, 640, 900);
        // Bound before the first load, so folder changes reported while the root is being set up
        // are printed too.
        tree->OnDirChange = TDirChangeEvent(&printer, &DirChangePrinter::onDirChange);
        form->Show();
        Application->ProcessMessages();
        if (root.empty()) {
            tree->reload();
        } else {
            tree->setRootPath(root.c_str());
            // An empty root path after setRootPath is the sign that the folder was not accepted.
            // The form is deleted before this early return, since nothing else would free it.
            if (tree->getRootPath().IsEmpty()) {
                delete form;
                return fail("'" + root + "' is no folder");
            }
        }
        Application->ProcessMessages();
        result = runSteps(tree, script);
    } catch (Exception& e) {
        // An exception from the tree ends the script with its message as the error; the form is
        // still deleted below.
        result = fail(e.GetMessage().std());
    }
    delete form;
    Application->ProcessMessages();
    return result;
}

const Command kCommands[] = {
    {"dirtree", "[--root DIR] STEPS",
     "the shell folder tree (rooted at DIR, else the desktop) driven by STEPS separated by ';': reload, expand P, "
     "collapse P, click P (a press on the node's label), key P Up|Down (the node selected, then the key's release), "
     "setdir P, select P, find P, refresh P, mkdir P NAME, mkfile P NAME, path P, rmtree P (from disk), dump; a "
     "word in double quotes may hold blanks. Prints 'dirchange DIR' for each reported folder, 'found P|none', "
     "'created P|none', 'path P', and for dump 'DEPTH TEXT|PATH' per node in tree order",
     cmdDirTree},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
