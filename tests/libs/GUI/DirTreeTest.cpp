// The shell folder tree on a shown form of the headless desktop, over a
// scratch home folder: filling and order, paths, the walks to a folder, the
// user's selection, refreshing and creating folders and files.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../support/ScratchDir.h"
#include "DirTree.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "PlatShellInfo.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace fs = std::filesystem;

namespace {

// Drives the folder tree the way a user and a program would and compares what it shows and reports
// with a scratch directory on disk. The fixture points the home and desktop folders into that
// directory and makeTree puts a tree on a visible form, filled from the desktop or from a given
// root. Mouse input is posted to the platform queue and takes effect when the application's
// messages are processed. Folder changes the tree reports collect in one Reports object, shared by
// the trees of a test. FileTree adds files as leaf nodes, for tests in which a file must have a
// node.
uint32_t g_time = 200000;

// Only queues the event, in screen coordinates; nothing reacts until messages are processed. The
// clock runs on through all tests, so events of successive presses stay apart too.
void feed(plat::InputEvent::Type type, const TPoint& p, uint32_t vk = 0)
{
    plat::InputEvent e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    e.vk = vk;
    e.time = (g_time += 700);  // never a double click
    plat::postInput(e);
}

TPoint centre(const TRect& r)
{
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// The move comes first so that the pointer is already over the spot when the button goes down. The
// form must be shown, since the client point is converted to a screen position.
void pressAt(TControl* control, const TPoint& client)
{
    const TPoint p = control->ClientToScreen(client);
    feed(plat::InputEvent::Type::Move, p);
    feed(plat::InputEvent::Type::ButtonDown, p);
    feed(plat::InputEvent::Type::ButtonUp, p);
    Application->ProcessMessages();
}

// Keeps the reports in order, repeats included, so a test can prove that an action reported
// exactly once or not at all.
struct Reports : TObject {
    std::vector<std::string> dirs;
    void onDirChange(TObject*, const AnsiString& dir) { dirs.push_back(dir.std()); }
};

// The album tree's rule: plain files in the file system become leaf nodes.
class FileTree : public TDirTree {
public:
    explicit FileTree(TComponent* owner) : TDirTree(owner) {}

protected:
    // Adds a node only if the item belongs to the file system, has a display name and, when asked
    // to check, has no sibling of the same text. In the other cases it returns with the tree
    // unchanged.
    void addChildItem(IMalloc* malloc, TTreeNode* parent, IShellFolder* folder, LPCITEMIDLIST item,
                      LPCITEMIDLIST parentAbsolute, bool checkDuplicates) override
    {
        // In and out: it goes in as the set of attributes asked about and comes back holding those
        // the item has.
        ULONG attributes = SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
        LPCITEMIDLIST items[] = {item};
        if (folder->GetAttributesOf(1, items, &attributes) != S_OK ||
            !(attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)))
            return;
        AnsiString name;
        if (!getShellDisplayName(folder, item, SHGDN_NORMAL, name))
            return;
        if (checkDuplicates)
            for (TTreeNode* c = parent->getFirstChild(); c; c = c->getNextSibling())
                if (c->GetText() == name)
                    return;
        auto* data = new TreeNodeData;
        data->parentFolder = folder;
        // The node data keeps the folder beyond this call, so it takes a reference of its own.
        folder->AddRef();
        // The lists passed in belong to the caller. The node gets its own copy of the relative one
        // and a newly joined absolute one.
        data->relativePidl = copyPidl(malloc, item);
        data->absolutePidl = concatPidls(parentAbsolute, item);
        data->isFolder = (attributes & SFGAO_FOLDER) ? 1 : 0;
        TTreeNode* node = GetItems()->AddChildObject(parent, name, data);
        // Gives a folder its expand button before any children exist, even if it turns out to be
        // empty; a file gets none.
        node->SetHasChildren(data->isFolder != 0);
    }
};

// HOME is <scratch>/Anna with the desktop folder Anna/Schreibtisch.
class DirTreeFixture : public ::testing::Test {
protected:
    DirTreeFixture()
        : m_home("HOME", m_dir / "Anna"), m_desktop("XDG_DESKTOP_DIR", m_dir / "Anna/Schreibtisch")
    {
        fs::create_directories(m_dir / "Anna/Schreibtisch/Projekt/tief");
        fs::create_directories(m_dir / "Anna/Bilder");
        fs::create_directories(m_dir / "r");
    }
    void SetUp() override
    {
        Application->Initialize();
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(20, 20, 600, 700);
    }
    // The form owns the trees made on it and deletes those a test has not deleted itself. Messages
    // still queued are worked off afterwards, so they do not reach the next test.
    void TearDown() override
    {
        delete form;
        Application->ProcessMessages();
    }

    // The event is connected and the form shown before the tree is filled, so a report made during
    // filling would be recorded; tests that expect an exact list rely on there being none. An
    // empty root fills the tree from the desktop, any other becomes the top node.
    template <class Tree = TDirTree>
    Tree* makeTree(const std::string& root = std::string())
    {
        auto* tree = new Tree(form);
        tree->SetParent(form);
        tree->SetBounds(0, 0, 600, 700);
        tree->OnDirChange = TDirChangeEvent(&reports, &Reports::onDirChange);
        form->Show();
        Application->ProcessMessages();
        if (root.empty())
            tree->reload();
        else
            tree->setRootPath(root.c_str());
        Application->ProcessMessages();
        return tree;
    }

    std::string path(const std::string& relative) const { return m_dir / relative; }
    // Sees only nodes that exist already: a folder that has not been expanded or walked gives an
    // empty list, as does a null node.
    static std::vector<std::string> childTexts(TTreeNode* node)
    {
        std::vector<std::string> texts;
        for (TTreeNode* c = node ? node->getFirstChild() : nullptr; c; c = c->getNextSibling())
            texts.push_back(c->GetText().std());
        return texts;
    }
    static TTreeNode* childNamed(TTreeNode* node, const std::string& text)
    {
        for (TTreeNode* c = node ? node->getFirstChild() : nullptr; c; c = c->getNextSibling())
            if (c->GetText().std() == text)
                return c;
        return nullptr;
    }

    // Must stay ahead of the two environment members: members are built in declaration order, and
    // both take their values from this directory.
    ghtest::ScratchDir m_dir;
    ghtest::ScopedEnv m_home;
    ghtest::ScopedEnv m_desktop;
    TForm* form = nullptr;
    Reports reports;
};

// The order A, b, C ignores case; sorting by bytes would give A, C, b. The hidden folder and the
// plain file must not appear. On the desktop, sorting would put "Arbeitsplatz" before "Projekt",
// so that list shows the shell's order as well.
TEST_F(DirTreeFixture, FileSystemFoldersSortWhileTheComputerKeepsTheShellsOrder)
{
    for (const char* name : {"b", "A", "C", ".versteckt"})
        fs::create_directories(path(std::string("r/sub/") + name));
    m_dir.write("r/sub/datei.txt", "kein Ordner");
    TDirTree* rooted = makeTree(path("r"));
    TTreeNode* sub = rooted->findNode(path("r/sub").c_str());
    ASSERT_NE(sub, nullptr);
    sub->Expand(false);
    EXPECT_EQ(childTexts(sub), (std::vector<std::string>{"A", "b", "C"}));

    // "Anna" sorts before "Dateisystem": the shell's order shows.
    TDirTree* desktop = makeTree();
    TTreeNode* top = desktop->GetItems()->GetFirstNode();
    EXPECT_EQ(childTexts(top), (std::vector<std::string>{"Projekt", "Arbeitsplatz"}));
    TTreeNode* computer = childNamed(top, "Arbeitsplatz");
    ASSERT_NE(computer, nullptr);
    computer->Expand(false);
    EXPECT_EQ(childTexts(computer), (std::vector<std::string>{"Dateisystem", "Anna"}));
}

TEST_F(DirTreeFixture, IconsComeFromTheSharedSystemListWhichOutlivesTheTree)
{
    TDirTree* tree = makeTree(path("r"));
    const HIMAGELIST system = plat::systemImageList(true);
    ASSERT_NE(tree->GetImages(), nullptr);
    EXPECT_EQ(tree->GetImages()->GetHandle(), system);
    fs::create_directories(path("r/kind"));
    // The folder was made after the tree was filled, so it needs a refresh to get a node.
    tree->refreshNode(tree->GetItems()->GetFirstNode());
    TTreeNode* child = tree->GetItems()->GetFirstNode()->getFirstChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetImageIndex(), int(ShellIcon::Folder));
    EXPECT_EQ(child->GetSelectedIndex(), int(ShellIcon::OpenFolder));
    const int icons = ImageList_GetImageCount(system);
    delete tree;
    // The tree only borrows the list: the icon count must be the same after the tree is gone.
    EXPECT_EQ(ImageList_GetImageCount(system), icons);
    EXPECT_GT(icons, 0);
}

// Folder paths end in a separator and file paths do not. A folder with no place on disk, such as
// the computer, gives an empty string, while a null node gives "0", so the two can be told apart.
TEST_F(DirTreeFixture, NodePathsOfTopVirtualFolderFileAndNull)
{
    TDirTree* desktop = makeTree();
    TTreeNode* top = desktop->GetItems()->GetFirstNode();
    EXPECT_EQ(desktop->getNodePath(top).std(), path("Anna/Schreibtisch/"));
    EXPECT_EQ(desktop->getNodePath(childNamed(top, "Arbeitsplatz")).std(), "");
    EXPECT_EQ(desktop->getNodePath(nullptr).std(), "0");
    EXPECT_EQ(desktop->getNodePath(childNamed(top, "Projekt")).std(), path("Anna/Schreibtisch/Projekt/"));

    m_dir.write("r/bild.jpg", "j");
    FileTree* files = makeTree<FileTree>(path("r"));
    TTreeNode* rootNode = files->GetItems()->GetFirstNode();
    EXPECT_EQ(files->getNodePath(rootNode).std(), path("r/"));
    EXPECT_EQ(files->getNodePath(childNamed(rootNode, "bild.jpg")).std(), path("r/bild.jpg")) << "no separator";
}

TEST_F(DirTreeFixture, PathsPastThePlatformsShortBufferComeWhole)
{
    std::string deep = "r";
    // Each round adds 30 characters, so the loop stops after 14 levels at 1 + 14 * 30 = 421,
    // beyond the 260 of MAX_PATH even without the scratch directory in front.
    while (deep.size() < 400)
        deep += "/ordner-mit-einem-langen-namen";
    fs::create_directories(path(deep));
    TDirTree* tree = makeTree(path("r"));
    TTreeNode* node = tree->findNode(path(deep).c_str());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(tree->getNodePath(node).std(), path(deep) + "/");
    tree->selectPath(path(deep).c_str());
    EXPECT_EQ(tree->GetSelected(), node);
    // A single entry: findNode walked the whole way down without reporting, and only selectPath
    // did.
    EXPECT_EQ(reports.dirs, (std::vector<std::string>{path(deep) + "/"}));
}

// The tree remembers the folder last requested by program separately from the selection. After the
// user clicks on "zwei" the request is still "eins", so asking for "eins" again, with or without
// the separator, must not pull the selection back. A missing folder or an empty string leaves the
// request as it was.
TEST_F(DirTreeFixture, SetDirectoryIgnoresTheFolderAlreadyRequested)
{
    fs::create_directories(path("r/eins"));
    fs::create_directories(path("r/zwei"));
    TDirTree* tree = makeTree(path("r"));
    tree->setDirectory(path("r/eins").c_str());
    EXPECT_EQ(reports.dirs, (std::vector<std::string>{path("r/eins/")}));
    EXPECT_EQ(tree->getRequestedDir().std(), path("r/eins/"));

    TTreeNode* zwei = tree->findNode(path("r/zwei").c_str());
    ASSERT_NE(zwei, nullptr);
    pressAt(tree, centre(tree->GetIconRect(zwei)));
    EXPECT_EQ(reports.dirs.back(), path("r/zwei/"));

    for (const std::string& again : {path("r/eins"), path("r/eins/"), path("r/fehlt"), std::string()})
        tree->setDirectory(again.c_str());
    EXPECT_EQ(reports.dirs.size(), 2u);
    EXPECT_EQ(tree->GetSelected(), zwei);
    EXPECT_EQ(tree->getRequestedDir().std(), path("r/eins/"));
}

// The target lies two levels below the desktop item, so the walk has to go through "Projekt". The
// computer's node still having no children proves that the longer way was not tried.
TEST_F(DirTreeFixture, SelectPathTakesADesktopItemThatMapsDeeperWithoutTheComputer)
{
    TDirTree* tree = makeTree();
    const std::string target = path("Anna/Schreibtisch/Projekt/tief");
    tree->selectPath(target.c_str());
    ASSERT_NE(tree->GetSelected(), nullptr);
    EXPECT_EQ(tree->getNodePath(tree->GetSelected()).std(), target + "/");
    EXPECT_EQ(tree->GetSelected()->GetParent()->GetText().std(), "Projekt");
    EXPECT_EQ(childNamed(tree->GetItems()->GetFirstNode(), "Arbeitsplatz")->GetCount(), 0) << "not walked";
    EXPECT_EQ(reports.dirs, (std::vector<std::string>{target + "/"}));

    // Case does not matter; the same folder again reports nothing.
    tree->selectPath(path("Anna/SCHREIBTISCH/projekt/TIEF").c_str());
    EXPECT_EQ(reports.dirs.size(), 1u);
}

TEST_F(DirTreeFixture, SelectPathWalksThroughTheComputerOutsideTheDesktop)
{
    fs::create_directories(path("anderswo/a"));
    TDirTree* tree = makeTree();
    const std::string target = path("anderswo/a/");
    tree->selectPath(target.c_str());
    TTreeNode* selected = tree->GetSelected();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(tree->getNodePath(selected).std(), target);
    TTreeNode* up = selected;
    // Climbs to the node just below the top, which shows the branch the walk took.
    while (up->GetLevel() > 1)
        up = up->GetParent();
    EXPECT_EQ(up->GetText().std(), "Arbeitsplatz");
    EXPECT_EQ(tree->findNode(target.c_str()), selected);
    EXPECT_EQ(reports.dirs, (std::vector<std::string>{target}));

    // An empty path, a bare name and a missing folder find no node and add no report.
    for (const std::string& nothing : {std::string(), std::string("a"), path("fehlt")}) {
        tree->selectPath(nothing.c_str());
        EXPECT_EQ(tree->findNode(nothing.c_str()), nullptr) << nothing;
    }
    EXPECT_EQ(reports.dirs.size(), 1u);
}

// A rooted tree has no computer node to walk through, so a folder outside the root must simply end
// the search, with neither a node nor a report.
TEST_F(DirTreeFixture, AFolderOutsideARootEndsWithoutLoopingOnTheDesktopFallback)
{
    fs::create_directories(path("anderswo"));
    TDirTree* tree = makeTree(path("r"));
    tree->selectPath(path("anderswo").c_str());
    EXPECT_EQ(tree->findNode(path("anderswo").c_str()), nullptr);
    EXPECT_TRUE(reports.dirs.empty());
    // The root itself is the top node.
    tree->selectPath(path("r").c_str());
    EXPECT_EQ(tree->GetSelected(), tree->GetItems()->GetFirstNode());
    EXPECT_EQ(reports.dirs, (std::vector<std::string>{path("r/")}));
}

TEST_F(DirTreeFixture, PressesOnIconOrLabelAndArrowKeysReportTheFolder)
{
    fs::create_directories(path("r/eins"));
    fs::create_directories(path("r/zwei"));
    TDirTree* tree = makeTree(path("r"));
    TTreeNode* eins = tree->findNode(path("r/eins").c_str());
    TTreeNode* zwei = tree->findNode(path("r/zwei").c_str());
    ASSERT_TRUE(eins && zwei);

    const TRect label = eins->DisplayRect(true);
    // 20 pixels past the label's right edge but at its height: on the same row, yet not on the
    // item.
    pressAt(tree, TPoint(label.Right + 20, centre(label).y));
    EXPECT_TRUE(reports.dirs.empty()) << "beside the label";
    EXPECT_NE(tree->GetSelected(), eins);
    pressAt(tree, centre(label));
    EXPECT_EQ(tree->GetSelected(), eins);
    EXPECT_EQ(reports.dirs, (std::vector<std::string>{path("r/eins/")}));
    EXPECT_EQ(tree->getCurrentDir().std(), path("r/eins/"));

    // Down moves the selection; its release reports the new folder.
    plat::performModalAction(plat::ModalLoop(), plat::ModalAction::key(VK_DOWN, 0));
    Application->ProcessMessages();
    EXPECT_EQ(tree->GetSelected(), zwei);
    EXPECT_EQ(reports.dirs.back(), path("r/zwei/"));
    plat::performModalAction(plat::ModalLoop(), plat::ModalAction::key(VK_RETURN, 0));
    Application->ProcessMessages();
    EXPECT_EQ(reports.dirs.size(), 2u) << "only arrow keys";

    // The setter takes any text, even one that names no folder, and does not report it.
    tree->setCurrentDir("anders");
    EXPECT_EQ(tree->getCurrentDir().std(), "anders");
    EXPECT_EQ(reports.dirs.size(), 2u);
}

// The selected node lies inside the branch that vanishes, so the refresh has to move the selection
// to the surviving folder. "bleibt" before "Neu" shows that the new folder is sorted in regardless
// of case; by bytes the capital would come first.
TEST_F(DirTreeFixture, RefreshDropsAVanishedFolderAndKeepsTheSelectionAbove)
{
    fs::create_directories(path("r/a/weg/tiefer"));
    fs::create_directories(path("r/a/bleibt"));
    TDirTree* tree = makeTree(path("r"));
    tree->selectPath(path("r/a/weg/tiefer").c_str());
    TTreeNode* a = tree->findNode(path("r/a").c_str());
    ASSERT_NE(a, nullptr);
    fs::remove_all(path("r/a/weg"));
    fs::create_directories(path("r/a/Neu"));
    const size_t reported = reports.dirs.size();
    tree->refreshNode(a);
    EXPECT_EQ(childTexts(a), (std::vector<std::string>{"bleibt", "Neu"}));
    EXPECT_EQ(tree->GetSelected(), a);
    EXPECT_EQ(reports.dirs.size(), reported) << "a refresh reports nothing";
    tree->refreshNode(nullptr);
}

// The plain name is tried first, then (2), (3) and so on, and gaps are used. With only "neu (2)"
// taken, the first folder gets "neu" and the second skips to "neu (3)".
TEST_F(DirTreeFixture, NewFoldersTakeTheFirstFreeNumber)
{
    struct Case {
        std::vector<std::string> taken;  // a trailing '/' makes a folder
        std::vector<std::string> made;
    };
    const Case cases[] = {
        {{}, {"neu", "neu (2)"}},
        {{"neu (2)/"}, {"neu", "neu (3)"}},
        {{"neu/", "neu (2)/"}, {"neu (3)", "neu (4)"}},
        {{"neu"}, {"neu (2)", "neu (3)"}},  // a file takes the name too
    };
    for (const Case& c : cases) {
        fs::remove_all(path("r"));
        fs::create_directories(path("r"));
        for (const std::string& t : c.taken) {
            if (t.back() == '/')
                fs::create_directories(path("r/" + t));
            else
                m_dir.write("r/" + t, "f");
        }
        TDirTree* tree = makeTree(path("r"));
        for (const std::string& want : c.made) {
            TTreeNode* made = tree->createFolder(tree->GetItems()->GetFirstNode(), "neu");
            ASSERT_NE(made, nullptr) << want;
            EXPECT_EQ(tree->getNodePath(made).std(), path("r/" + want + "/"));
            EXPECT_TRUE(fs::is_directory(path("r/" + want)));
        }
        // The tree goes before the next round removes and rebuilds the folder it is rooted at.
        delete tree;
    }
}

TEST_F(DirTreeFixture, ANameTakenBetweenTheTestAndTheCreationMovesOn)
{
    // A dangling link looks free to the existence test but the name is
    // taken: its target must not be made or emptied.
    ASSERT_EQ(::symlink((m_dir / "ziel-ordner").c_str(), path("r/neu").c_str()), 0);
    ASSERT_EQ(::symlink((m_dir / "ziel.jpg").c_str(), path("r/bild.jpg").c_str()), 0);
    FileTree* tree = makeTree<FileTree>(path("r"));
    TTreeNode* top = tree->GetItems()->GetFirstNode();
    TTreeNode* folder = tree->createFolder(top, "neu");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(tree->getNodePath(folder).std(), path("r/neu (2)/"));
    // A plain create would follow the link and make its target. The taken name has to count as a
    // failure that moves on to the next number, placed before the extension.
    TTreeNode* file = tree->createFile(tree->GetItems()->GetFirstNode(), "bild.jpg");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(tree->getNodePath(file).std(), path("r/bild (2).jpg"));
    EXPECT_FALSE(fs::exists(m_dir / "ziel-ordner"));
    EXPECT_FALSE(fs::exists(m_dir / "ziel.jpg"));
}

TEST_F(DirTreeFixture, NewFilesNumberBeforeTheExtensionAndShowOnlyWhereFilesAreNodes)
{
    m_dir.write("r/bild.jpg", "alt");
    TDirTree* plain = makeTree(path("r"));
    // The file is made on disk all the same; null only says that this tree has no node for it, as
    // it shows folders only. The next lines check the empty new file and the untouched old one.
    EXPECT_EQ(plain->createFile(plain->GetItems()->GetFirstNode(), "bild.jpg"), nullptr);
    EXPECT_EQ(fs::file_size(path("r/bild (2).jpg")), 0u);
    EXPECT_EQ(ghtest::readWhole(path("r/bild.jpg")), "alt");

    // Given a file's node, the file goes beside it; the album tree finds it.
    FileTree* files = makeTree<FileTree>(path("r"));
    TTreeNode* old = childNamed(files->GetItems()->GetFirstNode(), "bild.jpg");
    ASSERT_NE(old, nullptr);
    // "bild (2).jpg" already exists from the plain tree above, so the number goes on to 3.
    TTreeNode* made = files->createFile(old, "bild.jpg");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetText().std(), "bild (3).jpg");
    EXPECT_EQ(static_cast<TreeNodeData*>(made->GetData())->isFolder, 0);

    m_dir.write("r/ohne", "x");
    // With no extension to keep at the end, the number follows the whole name.
    made = files->createFile(files->GetItems()->GetFirstNode(), "ohne");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetText().std(), "ohne (2)");
}

// The computer's path is empty, so joining a name to it would give a relative path and create the
// folder in the process's current directory. A null node and a name containing a separator are
// refused too.
TEST_F(DirTreeFixture, NothingIsMadeWhereThereIsNoFolder)
{
    TDirTree* tree = makeTree();
    TTreeNode* computer = childNamed(tree->GetItems()->GetFirstNode(), "Arbeitsplatz");
    ASSERT_NE(computer, nullptr);
    const fs::path cwd = fs::current_path();
    EXPECT_EQ(tree->createFolder(computer, "Neuer Ordner"), nullptr);
    EXPECT_FALSE(fs::exists(cwd / "Neuer Ordner")) << "never in the current folder";
    EXPECT_EQ(tree->createFolder(nullptr, "x"), nullptr);
    EXPECT_EQ(tree->createFolder(tree->GetItems()->GetFirstNode(), "a/b"), nullptr);
}

// Ownership depends on the level. Below the first level the result is the parent node's own list,
// shown by the equal pointers, and must not be freed. For a node directly under the top it is a
// list the caller has to free. A null node and the top node have no parent folder and give null.
TEST_F(DirTreeFixture, ParentFolderListsOwnedByTreeOrCaller)
{
    TDirTree* tree = makeTree();
    tree->selectPath(path("Anna/Schreibtisch/Projekt/tief").c_str());
    TTreeNode* tief = tree->GetSelected();
    ASSERT_NE(tief, nullptr);
    EXPECT_EQ(tree->getParentFolderPidl(tief), static_cast<TreeNodeData*>(tief->GetParent()->GetData())->absolutePidl);
    EXPECT_EQ(tree->getParentFolderPidl(nullptr), nullptr);
    EXPECT_EQ(tree->getParentFolderPidl(tree->GetItems()->GetFirstNode()), nullptr);
    LPITEMIDLIST own = tree->getParentFolderPidl(tief->GetParent());
    std::string ownPath;
    EXPECT_TRUE(plat::pathFromPidl(own, ownPath));
    EXPECT_EQ(ownPath, path("Anna/Schreibtisch"));
    ILFree(own);
}

TEST(DirTreeItemLists, JoinCopyAndMeasure)
{
    LPITEMIDLIST a = plat::pidlFromPath("/eins");
    LPITEMIDLIST b = plat::pidlFromPath("/zwei");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(TDirTree::pidlSize(nullptr), 0u);
    EXPECT_EQ(TDirTree::pidlSize(a), ILGetSize(a));
    // Skips the first two items of the second list, which leaves the one for "zwei", so the join
    // reads as a folder inside "/eins".
    LPITEMIDLIST joined = TDirTree::concatPidls(a, ILNext(ILNext(b)));
    std::string text;
    EXPECT_TRUE(plat::pathFromPidl(joined, text));
    EXPECT_EQ(text, "/eins/zwei");
    LPITEMIDLIST alone = TDirTree::concatPidls(nullptr, b);
    EXPECT_TRUE(ILIsEqual(alone, b));
    IMalloc* malloc = nullptr;
    ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
    LPITEMIDLIST copy = TDirTree::copyPidl(malloc, a);
    EXPECT_TRUE(ILIsEqual(copy, a));
    EXPECT_EQ(TDirTree::copyPidl(malloc, nullptr), nullptr);
    // A list ends at an item whose 16-bit size is 0. In zeroed memory that is the first one, so
    // only the 2 bytes of the terminator count, whatever was allocated.
    LPITEMIDLIST zero = TDirTree::allocPidl(6);
    EXPECT_EQ(TDirTree::pidlSize(zero), 2u) << "zero-filled: an empty list";
    for (LPITEMIDLIST p : {a, b, joined, alone, copy, zero})
        malloc->Free(p);
    malloc->Release();
}

// The shell can hand back a name as an offset into the item, as a string in place or as a wide
// string that must be freed. The flags below bring up one kind each, and the umlauts show whether
// the text survives as UTF-8.
TEST(DirTreeItemLists, DisplayNamesOfEveryStringKind)
{
    ghtest::ScratchDir dir;
    fs::create_directories(dir / "Grüße");
    IShellFolder* desktop = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    LPITEMIDLIST folderPidl = plat::pidlFromPath(dir.path());
    void* bound = nullptr;
    ASSERT_EQ(desktop->BindToObject(folderPidl, nullptr, IID_IShellFolder, &bound), S_OK);
    auto* folder = static_cast<IShellFolder*>(bound);
    LPITEMIDLIST item = nullptr;
    const std::u16string wide = plat::utf8ToUtf16("Grüße");
    ASSERT_EQ(folder->ParseDisplayName(0, nullptr, wide.c_str(), nullptr, &item, nullptr), S_OK);
    struct Case {
        DWORD flags;
        std::string want;
    };
    const Case cases[] = {
        {SHGDN_NORMAL, "Grüße"},  // an offset into the item
        {SHGDN_INFOLDER, "Grüße"},  // the name in place
        {SHGDN_FORPARSING, dir / "Grüße"},  // a wide string
    };
    for (const Case& c : cases) {
        AnsiString name;
        EXPECT_TRUE(TDirTree::getShellDisplayName(folder, item, c.flags, name)) << c.flags;
        EXPECT_EQ(name.std(), c.want) << c.flags;
    }
    AnsiString none;
    // A null item has to give false instead of a name.
    EXPECT_FALSE(TDirTree::getShellDisplayName(folder, nullptr, SHGDN_NORMAL, none));
    ILFree(item);
    ILFree(folderPidl);
    folder->Release();
    desktop->Release();
}

}  // namespace
