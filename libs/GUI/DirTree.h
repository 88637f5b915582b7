#pragma once
// TDirTree: a tree view over the shell name space, from the desktop (or a
// chosen root folder) down to the file-system folders, with the shell's own
// names and small icons. A node's children are read the first time it is
// expanded. The tree reports the folder the user picks through OnDirChange,
// can be driven to a folder path, refreshed, and can make a new folder or
// file with a free name below a node.
//
// Folder paths the tree gives and takes end with one '/'. Path comparisons
// of the walks ignore the case of ASCII letters.

#include <cstdint>

#include "PlatShellFolder.h"
#include "VclTreeView.h"

// The data of every node but the top one.
class TreeNodeData {
public:
    TreeNodeData() = default;
    // Releases parentFolder and frees both lists with the shell allocator.
    virtual ~TreeNodeData();
    TreeNodeData(const TreeNodeData&) = delete;
    TreeNodeData& operator=(const TreeNodeData&) = delete;

    IShellFolder* parentFolder = nullptr;  // holds the item; one reference
    LPITEMIDLIST relativePidl = nullptr;  // the item within parentFolder
    LPITEMIDLIST absolutePidl = nullptr;  // the item from the desktop
    uint8_t isFolder = 0;  // 1 for folder items
};

// The icons of an item in the system small-icon list.
struct TreeNodeImages {
    int imageIndex = -1;  // normal
    int selectedIndex = -1;  // open
};

using TDirChangeEvent = Closure<void(TObject* Sender, const AnsiString& Dir)>;

class TDirTree : public TCustomTreeView {
    VCL_CLASS(TDirTree, TCustomTreeView)

public:
    // Empty until reload. Raises EOleError when there is no desktop folder.
    explicit TDirTree(TComponent* owner);
    ~TDirTree() override;

    // rebuild, then the first node expanded.
    void reload();
    // Every node anew from a fresh desktop folder. Raises EOleError when a
    // root path cannot be read.
    void rebuild();
    // "" shows the desktop. Nothing for the current root or a missing folder.
    void setRootPath(const AnsiString& path);
    // Selects the folder's node (selectPath) unless the path is empty, the
    // folder last requested, or no folder.
    void setDirectory(const AnsiString& path);
    // Stores the current folder without touching the tree or telling anyone.
    void setCurrentDir(const AnsiString& text);
    // Expands and selects the nodes along the path and reports a change of
    // the current folder through OnDirChange.
    void selectPath(const AnsiString& path);

    const AnsiString& getCurrentDir() const { return m_currentDir; }
    const AnsiString& getRequestedDir() const { return m_requestedDir; }
    const AnsiString& getDesktopDir() const { return m_desktopDir; }
    const AnsiString& getRootPath() const { return m_rootPath; }
    IShellFolder* getDesktopFolder() const { return m_desktopFolder; }

    // The node's file-system path: a folder's with a trailing '/', a file's
    // without; the top node gives the root path (the desktop folder when there
    // is none); "" for virtual folders and any path the shell cannot give
    // whole; "0" for null.
    AnsiString getNodePath(TTreeNode* node);
    // The folder holding the node's item: null for null and the top node; the
    // parent's absolutePidl, which stays the tree's; for a child of the top
    // node a new list of the desktop folder or of the root path, which the
    // caller frees with the shell allocator.
    LPITEMIDLIST getParentFolderPidl(TTreeNode* node);
    // The node of a folder (filling nodes on the way, nothing selected or
    // expanded), or null.
    TTreeNode* findNode(const AnsiString& path);
    // Reads the node's children again; the top node rebuilds the tree.
    void refreshNode(TTreeNode* node);
    // Makes a new folder, or an empty file, in the node's folder (its
    // parent's for an item that is no folder) under the first free name of
    // "name", "name (2)", "name (3)", ... (for a file the number goes before
    // the extension) and gives the new item's node, or null when none shows
    // it or nothing could be made.
    TTreeNode* createFolder(TTreeNode* node, const AnsiString& name);
    TTreeNode* createFile(TTreeNode* node, const AnsiString& fileName);
    void setNodeImages(LPCITEMIDLIST absolute, TreeNodeImages& images);

    // Item identifier lists; every list made here comes from the shell
    // allocator.
    static UINT pidlSize(LPCITEMIDLIST pidl);  // items and terminator; 0 for null
    static LPITEMIDLIST allocPidl(UINT size);  // zero-filled
    // The items of first (may be null), then those of second.
    static LPITEMIDLIST concatPidls(LPCITEMIDLIST first, LPCITEMIDLIST second);
    static LPITEMIDLIST copyPidl(IMalloc* malloc, LPCITEMIDLIST pidl);
    // The item's name as the folder gives it, whichever kind of string
    // record it answers; false when it gives none.
    static bool getShellDisplayName(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags, AnsiString& name);

    TDirChangeEvent OnDirChange;

protected:
    // Decides whether an enumerated item becomes a child of parent and makes
    // it: folders in or above the file system with a readable name; with
    // checkDuplicates not when a child has that text already.
    virtual void addChildItem(IMalloc* malloc, TTreeNode* parent, IShellFolder* folder, LPCITEMIDLIST item,
                              LPCITEMIDLIST parentAbsolute, bool checkDuplicates);
    // Passes every item of folder to addChildItem. Takes the reference to
    // folder. Without a node it makes the top node first (of the root path, or
    // the desktop) and lists that.
    void enumerateFolder(IShellFolder* folder, LPCITEMIDLIST absolute, TTreeNode* node, bool checkDuplicates);
    // The node's children from its folder; nothing for a node without data.
    void expandNode(TTreeNode* node);

    bool CanExpand(TTreeNode* node) override;
    void Delete(TTreeNode* node) override;
    void WndProc(TMessage& message) override;

private:
    enum class Walk { Select, Find };
    // The walks of selectPath and findNode. Select mode reports at the end and
    // may fall back to the desktop folder once; Find mode only fills nodes.
    TTreeNode* walkTo(const AnsiString& path, Walk mode, bool mayFallBack);
    TTreeNode* secondWalkStart(TTreeNode* top);
    TTreeNode* createUnique(TTreeNode* node, const AnsiString& name, bool file);
    // The expanding handler's work: the children read, file-system folders
    // sorted.
    void fillNode(TTreeNode* node);
    void fillIfEmpty(TTreeNode* node);
    void selectAndExpand(TTreeNode* node);
    void sortIfFileSystem(TTreeNode* node);
    AnsiString topPath() const;
    void userSelected(TTreeNode* node);
    void reportDir(const AnsiString& dir);

    AnsiString m_currentDir;
    AnsiString m_requestedDir;
    AnsiString m_desktopDir;
    AnsiString m_rootPath;
    IShellFolder* m_desktopFolder = nullptr;
    TImageList* m_systemImages = nullptr;  // owned; shares the system list
};
