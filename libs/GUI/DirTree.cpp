/*
 * Shows the shell's folders as a tree that is filled one level at a time, and turns paths into
 * nodes and nodes into paths. The top node carries no data record, and much of the code recognises
 * it by that; the nodes below own a record with their item lists and a reference on their parent
 * folder, freed in Delete. Opening a node goes through CanExpand to enumerateFolder, which adds
 * the children. A requested path goes through walkTo, which fills nodes on its way down and
 * reports the directory, while clicks and arrow keys report theirs directly. The tree has to be
 * built by reload before a path can be found in it.
 */
#include "DirTree.h"

#include <cstring>
#include <string>

#include "PlatFile.h"
#include "PlatShellInfo.h"
#include "VclApplication.h"
#include "VclSysUtils.h"

namespace {

const char kSeparator = '/';

AnsiString withSeparator(const AnsiString& path)
{
    // Strings count from 1, so Length() is the index of the last character. An empty path stays
    // empty: as a root it stands for the desktop, and a lone separator would name the file
    // system's root instead.
    if (path.IsEmpty() || path[path.Length()] == kSeparator)
        return path;
    return path + AnsiString("/");
}

bool isFolder(const AnsiString& path)
{
    return plat::pathKind(path.std()) == plat::PathKind::Directory;
}

bool startsWithNoCase(const AnsiString& text, const AnsiString& prefix)
{
    return prefix.Length() <= text.Length() && SameText(text.SubString(1, prefix.Length()), prefix);
}

// Moves the first component, up to and including its separator, from rest
// to walked; false when rest holds no separator.
bool takeComponent(AnsiString& rest, AnsiString& walked)
{
    // An absolute path gives its bare separator first: "/data/x/" moves "/", then "data/", then
    // "x/", and walked grows to "/", "/data/" and "/data/x/", the form in which getNodePath gives
    // folders.
    const int at = rest.Pos("/");
    if (at == 0)
        return false;
    walked += rest.SubString(1, at);
    rest.Delete(1, at);
    return true;
}

// Null for no node and for the top node alike, so callers that must tell the two apart test the
// node first.
TreeNodeData* dataOf(TTreeNode* node)
{
    return node ? static_cast<TreeNodeData*>(node->GetData()) : nullptr;
}

HWND applicationWindow()
{
    return Application ? Application->GetHandle() : HWND(0);
}

void freeWithShell(void* memory)
{
    // Memory the shell hands out has to go back to the shell's own allocator. SHGetMalloc gives a
    // counted reference to it, released after use.
    IMalloc* malloc = nullptr;
    if (memory && SHGetMalloc(&malloc) == S_OK && malloc) {
        malloc->Free(memory);
        malloc->Release();
    }
}

// Ends a batch update of the tree's nodes however the scope is left.
class UpdateBatch {
public:
    explicit UpdateBatch(TTreeNodes* nodes) : m_nodes(nodes) { m_nodes->BeginUpdate(); }
    ~UpdateBatch() { end(); }
    UpdateBatch(const UpdateBatch&) = delete;
    UpdateBatch& operator=(const UpdateBatch&) = delete;
    // May be called early and more than once: the cleared pointer keeps the destructor from ending
    // the same batch twice. walkTo uses this to close the batch before it reports or starts
    // another walk.
    void end()
    {
        if (m_nodes) {
            m_nodes->EndUpdate();
            m_nodes = nullptr;
        }
    }

private:
    TTreeNodes* m_nodes;
};

}  // namespace

// --- TreeNodeData ----------------------------------------------------------
TreeNodeData::~TreeNodeData()
{
    // Gives back the reference addChildItem took when it stored the folder.
    if (parentFolder)
        parentFolder->Release();
    IMalloc* malloc = nullptr;
    if (SHGetMalloc(&malloc) == S_OK && malloc) {
        // The allocator's Free ignores null, so a record whose list copies failed can be deleted
        // as well.
        malloc->Free(relativePidl);
        malloc->Free(absolutePidl);
        malloc->Release();
    }
}

// --- construction ----------------------------------------------------------
TDirTree::TDirTree(TComponent* owner) : TCustomTreeView(owner)
{
    // Stays empty when the shell cannot name the folder. It serves as the path of the top node
    // while no root is set, and as the target when a selection fails.
    LPITEMIDLIST desktopDir = nullptr;
    if (SHGetSpecialFolderLocation(0, CSIDL_DESKTOPDIRECTORY, &desktopDir) == S_OK) {
        std::string path;
        if (plat::pathFromPidl(desktopDir, path))
            m_desktopDir = withSeparator(path);
        freeWithShell(desktopDir);
    }
    m_systemImages = new TImageList(this);
    // The image list belongs to the system. Sharing keeps this object from destroying the handle
    // it is given below.
    m_systemImages->SetShareImages(true);
    SHFILEINFOA info{};
    m_systemImages->SetHandle(
        HIMAGELIST(SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON)));
    SetImages(m_systemImages);
    SetSortType(stNone);
    SetHideSelection(false);
    SetShowRoot(false);
    if (SHGetDesktopFolder(&m_desktopFolder) != S_OK || !m_desktopFolder)
        throw EOleError("Der Desktop-Ordner ist nicht verfügbar");
}

TDirTree::~TDirTree()
{
    // The nodes go while this class still frees their data.
    GetItems()->Clear();
    if (m_desktopFolder)
        m_desktopFolder->Release();
}

// The first level is already filled by rebuild; expanding the top node without recursion only
// opens it.
void TDirTree::reload()
{
    rebuild();
    if (TTreeNode* first = GetItems()->GetFirstNode())
        first->Expand(false);
}

void TDirTree::rebuild()
{
    UpdateBatch batch(GetItems());
    // The selection and the drop target are dropped first, as they would otherwise refer to nodes
    // that Clear deletes.
    SetSelected(nullptr);
    SetDropTarget(nullptr);
    GetItems()->Clear();
    IShellFolder* desktop = nullptr;
    if (SHGetDesktopFolder(&desktop) != S_OK || !desktop)
        throw EOleError("Der Desktop-Ordner ist nicht verfügbar");
    // Takes over the reference on desktop and releases it itself, also when it throws for an
    // unreadable root, so no Release follows here. The null node asks for a new top node.
    enumerateFolder(desktop, nullptr, nullptr, false);
    // A root folder's children in the order of every other file-system
    // folder; the desktop keeps the shell's order of its items.
    if (TTreeNode* top = GetItems()->GetFirstNode(); top && !m_rootPath.IsEmpty())
        top->AlphaSort(false);
}

// An empty path returns to the desktop. A path that is no directory is ignored and the tree stays
// as it was.
void TDirTree::setRootPath(const AnsiString& path)
{
    const AnsiString root = withSeparator(path);
    if (root == m_rootPath || (!path.IsEmpty() && !isFolder(path)))
        return;
    // Set before the reload, because enumerateFolder reads it to decide which folder the top node
    // stands for.
    m_rootPath = root;
    {
        UpdateBatch batch(GetItems());
        SetSelected(nullptr);
        SetDropTarget(nullptr);
        GetItems()->Clear();
    }
    reload();
}

void TDirTree::setDirectory(const AnsiString& path)
{
    if (path.IsEmpty())
        return;
    const AnsiString dir = withSeparator(path);
    // Compared with the last path requested here, not with the user's present selection.
    if (dir == m_requestedDir || !isFolder(dir))
        return;
    m_requestedDir = dir;
    selectPath(dir);
}

// Neither moves the selection nor reports. walkTo compares its target with this value, so a
// directory set here beforehand is selected without a report.
void TDirTree::setCurrentDir(const AnsiString& text)
{
    m_currentDir = text;
}

// The folder the top node stands for, which has no item list of its own to ask.
AnsiString TDirTree::topPath() const
{
    return m_rootPath.IsEmpty() ? m_desktopDir : m_rootPath;
}

// --- item identifier lists ------------------------------------------------
UINT TDirTree::pidlSize(LPCITEMIDLIST pidl)
{
    return ILGetSize(pidl);
}

// The memory is zeroed, so it already reads as an empty, terminated list; concatPidls relies on
// this when there is no second list. It comes from the shell's allocator, as the node record's
// destructor expects.
LPITEMIDLIST TDirTree::allocPidl(UINT size)
{
    IMalloc* malloc = nullptr;
    if (SHGetMalloc(&malloc) != S_OK || !malloc)
        return nullptr;
    void* memory = malloc->Alloc(size);
    if (memory)
        std::memset(memory, 0, size);
    malloc->Release();
    return static_cast<LPITEMIDLIST>(memory);
}

LPITEMIDLIST TDirTree::concatPidls(LPCITEMIDLIST first, LPCITEMIDLIST second)
{
    // A list ends in two zero bytes that its size includes. The first list loses them so that the
    // items join up: 22 and 12 bytes give 20 + 12 = 32, closed by the second list's end. Without a
    // second list, two zeroed bytes close it.
    const UINT firstItems = first ? pidlSize(first) - 2 : 0;
    const UINT secondAll = second ? pidlSize(second) : 2;
    LPITEMIDLIST joined = allocPidl(firstItems + secondAll);
    if (!joined)
        return nullptr;
    auto* bytes = reinterpret_cast<BYTE*>(joined);
    if (first)
        std::memcpy(bytes, first, firstItems);
    if (second)
        std::memcpy(bytes + firstItems, second, secondAll);
    return joined;
}

// The caller owns the copy. Null for a missing list as well as for failed memory, which
// addChildItem treats alike.
LPITEMIDLIST TDirTree::copyPidl(IMalloc* malloc, LPCITEMIDLIST pidl)
{
    if (!malloc || !pidl)
        return nullptr;
    const UINT size = pidlSize(pidl);
    void* copy = malloc->Alloc(size);
    if (copy)
        std::memcpy(copy, pidl, size);
    return static_cast<LPITEMIDLIST>(copy);
}

bool TDirTree::getShellDisplayName(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags, AnsiString& name)
{
    STRRET ret{};
    if (!folder || !item || folder->GetDisplayNameOf(item, flags, &ret) != S_OK)
        return false;
    // The shell chooses one of three forms for the name: a wide string the caller must free, an
    // offset into the item itself, or a buffer inside the record.
    switch (ret.uType) {
    case STRRET_WSTR:
        if (!ret.pOleStr)
            return false;
        name = plat::utf16ToUtf8(ret.pOleStr);
        freeWithShell(ret.pOleStr);
        return true;
    case STRRET_OFFSET: {
        // The name stands inside the item: never read past it. The item may
        // lie at any byte of a longer list.
        USHORT size = 0;
        std::memcpy(&size, item, sizeof size);
        // An item starts with its own size in bytes. With size 20 and offset 14, at most 6 bytes
        // are read, whether or not a terminator stands among them.
        if (ret.uOffset >= size)
            return false;
        const char* at = reinterpret_cast<const char*>(item) + ret.uOffset;
        name = AnsiString(at, strnlen(at, size - ret.uOffset));
        return true;
    }
    case STRRET_CSTR:
        name = AnsiString(ret.cStr, strnlen(ret.cStr, MAX_PATH));
        return true;
    default:
        return false;
    }
}

void TDirTree::setNodeImages(LPCITEMIDLIST absolute, TreeNodeImages& images)
{
    SHFILEINFOA info{};
    // With SHGFI_PIDL the shell reads this argument as an item list in spite of its string type.
    const auto item = reinterpret_cast<LPCSTR>(absolute);
    SHGetFileInfoA(item, 0, &info, sizeof info, SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    images.imageIndex = info.iIcon;
    // Cleared so that a failing second query leaves index 0 instead of repeating the closed
    // folder's icon.
    info = SHFILEINFOA{};
    SHGetFileInfoA(item, 0, &info, sizeof info, SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
    images.selectedIndex = info.iIcon;
}

// --- filling ----------------------------------------------------------------
void TDirTree::enumerateFolder(IShellFolder* folder, LPCITEMIDLIST absolute, TTreeNode* node, bool checkDuplicates)
{
    IMalloc* malloc = nullptr;
    if (SHGetMalloc(&malloc) != S_OK || !malloc) {
        folder->Release();
        return;
    }
    LPITEMIDLIST rootPidl = nullptr;
    if (!node) {
        HRESULT hr = S_OK;
        if (m_rootPath.IsEmpty()) {
            hr = SHGetSpecialFolderLocation(0, CSIDL_DESKTOP, &rootPidl);
        } else {
            const std::u16string wide = plat::utf8ToUtf16(m_rootPath.std());
            // The list is parsed from the desktop folder, so it is relative to the desktop and
            // serves as the absolute list of the root.
            hr = folder->ParseDisplayName(applicationWindow(), nullptr, wide.c_str(), nullptr, &rootPidl, nullptr);
            void* bound = nullptr;
            if (hr == S_OK)
                hr = folder->BindToObject(rootPidl, nullptr, IID_IShellFolder, &bound);
            if (hr == S_OK) {
                // The root takes the desktop's place in the same variable, so the one Release at
                // the end fits both cases. Until the binding has succeeded, the desktop is still
                // the folder to release.
                folder->Release();
                folder = static_cast<IShellFolder*>(bound);
            }
        }
        if (hr != S_OK || !rootPidl) {
            malloc->Free(rootPidl);
            malloc->Release();
            folder->Release();
            throw EOleError(AnsiString("Der Ordner \"") + m_rootPath + AnsiString("\" ist nicht lesbar"));
        }
        SHFILEINFOA info{};
        SHGetFileInfoA(reinterpret_cast<LPCSTR>(rootPidl), 0, &info, sizeof info,
                       SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_DISPLAYNAME);
        node = GetItems()->AddChild(nullptr, AnsiString(info.szDisplayName, strnlen(info.szDisplayName, MAX_PATH)));
        node->SetImageIndex(info.iIcon);
        node->SetSelectedIndex(info.iIcon);
        // The children join this list to their own items by copying it, so it can be freed at the
        // end although the nodes live on.
        absolute = rootPidl;
    }
    HWND owner = 0;
    // The window is only used if it already exists, since asking a control for its handle would
    // create one.
    if (TWinControl* parent = GetParent(); parent && parent->HandleAllocated())
        owner = parent->GetHandle();
    IEnumIDList* list = nullptr;
    // A folder without items may answer with a success code other than S_OK and no list, so both
    // are tested.
    if (folder->EnumObjects(owner, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &list) == S_OK && list) {
        LPITEMIDLIST item = nullptr;
        ULONG fetched = 0;
        while (list->Next(1, &item, &fetched) == S_OK && fetched == 1) {
            addChildItem(malloc, node, folder, item, absolute, checkDuplicates);
            // addChildItem keeps a copy, so the enumerated item is freed in each round.
            malloc->Free(item);
        }
        list->Release();
    }
    malloc->Free(rootPidl);
    malloc->Release();
    folder->Release();
}

void TDirTree::addChildItem(IMalloc* malloc, TTreeNode* parent, IShellFolder* folder, LPCITEMIDLIST item,
                            LPCITEMIDLIST parentAbsolute, bool checkDuplicates)
{
    // The mask goes in as the attributes asked for and comes back as those the item has.
    ULONG attributes = SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    LPCITEMIDLIST items[] = {item};
    if (folder->GetAttributesOf(1, items, &attributes) != S_OK)
        return;
    // Keeps folders that lie in the file system or lead to it, such as the drives' node. Files and
    // purely virtual folders get no node.
    if (!(attributes & SFGAO_FOLDER) || !(attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)))
        return;
    AnsiString name;
    if (!getShellDisplayName(folder, item, SHGDN_NORMAL, name))
        return;
    // Asked for by refreshNode only. The names are compared exactly, and the first item of a name
    // keeps its node.
    if (checkDuplicates)
        for (TTreeNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
            if (child->GetText() == name)
                return;
    auto* data = new TreeNodeData;
    data->relativePidl = copyPidl(malloc, item);
    data->parentFolder = folder;
    // Has to come before the record can be deleted below, because its destructor releases the
    // folder. The reference also keeps the folder alive after enumerateFolder lets go of it.
    folder->AddRef();
    data->absolutePidl = concatPidls(parentAbsolute, item);
    data->isFolder = 1;
    if (!data->relativePidl || !data->absolutePidl) {
        delete data;
        return;
    }
    TreeNodeImages images;
    setNodeImages(data->absolutePidl, images);
    // From here on the node owns the record, and Delete frees it.
    TTreeNode* child = GetItems()->AddChildObject(parent, name, data);
    // Shows the expand button although no child is loaded yet; opening the node then fills it.
    child->SetHasChildren((attributes & SFGAO_HASSUBFOLDER) != 0);
    child->SetImageIndex(images.imageIndex);
    child->SetSelectedIndex(images.selectedIndex);
}

void TDirTree::expandNode(TTreeNode* node)
{
    TreeNodeData* data = dataOf(node);
    // The top node has no record and is filled by rebuild instead.
    if (!data)
        return;
    void* bound = nullptr;
    if (data->parentFolder->BindToObject(data->relativePidl, nullptr, IID_IShellFolder, &bound) != S_OK || !bound)
        return;
    // The bound folder's reference passes to enumerateFolder.
    enumerateFolder(static_cast<IShellFolder*>(bound), data->absolutePidl, node, false);
}

void TDirTree::sortIfFileSystem(TTreeNode* node)
{
    // Virtual folders ("Arbeitsplatz") keep the shell's order.
    const AnsiString path = getNodePath(node);
    if (!path.IsEmpty() && path != "0")
        node->AlphaSort(false);
}

void TDirTree::fillNode(TTreeNode* node)
{
    // Clears the mark the shell's attribute had set, so a folder that turns out to hold no usable
    // subfolder loses its expand button.
    node->SetHasChildren(false);
    expandNode(node);
    sortIfFileSystem(node);
}

void TDirTree::fillIfEmpty(TTreeNode* node)
{
    // Having a child is the only sign that a node was filled, so a folder without subfolders is
    // enumerated again on each call.
    if (node && !node->getFirstChild())
        fillNode(node);
}

bool TDirTree::CanExpand(TTreeNode* node)
{
    if (!inherited::CanExpand(node))
        return false;
    // Filled before the tree opens the node, so that the children are there to show. The answer is
    // true even if none were found.
    fillIfEmpty(node);
    return true;
}

void TDirTree::Delete(TTreeNode* node)
{
    inherited::Delete(node);
    // Freed after the inherited call, so whatever runs there still finds the record. Clearing the
    // pointer keeps dataOf from returning freed memory.
    delete dataOf(node);
    node->SetData(nullptr);
}

// --- paths -------------------------------------------------------------------
AnsiString TDirTree::getNodePath(TTreeNode* node)
{
    if (!node)
        return "0";
    TreeNodeData* data = dataOf(node);
    if (!data)
        return node->GetParent() ? AnsiString() : topPath();
    ULONG attributes = SFGAO_FILESYSTEM | SFGAO_FOLDER;
    LPCITEMIDLIST items[] = {data->relativePidl};
    if (data->parentFolder->GetAttributesOf(1, items, &attributes) != S_OK || !(attributes & SFGAO_FILESYSTEM))
        return AnsiString();
    // The whole path, however deep: a cut one would name another folder.
    std::string path;
    if (!plat::pathFromPidl(data->absolutePidl, path))
        return AnsiString();
    return (attributes & SFGAO_FOLDER) ? withSeparator(path) : AnsiString(path);
}

LPITEMIDLIST TDirTree::getParentFolderPidl(TTreeNode* node)
{
    if (!node || !node->GetParent())
        return nullptr;
    if (TreeNodeData* parentData = dataOf(node->GetParent()))
        return parentData->absolutePidl;
    // The parent is the top node, which holds no list, so one is obtained from the desktop
    // directory or the root path. It stays null when the shell cannot resolve it.
    LPITEMIDLIST pidl = nullptr;
    if (m_rootPath.IsEmpty()) {
        SHGetSpecialFolderLocation(0, CSIDL_DESKTOPDIRECTORY, &pidl);
    } else {
        const std::u16string wide = plat::utf8ToUtf16(m_rootPath.std());
        m_desktopFolder->ParseDisplayName(applicationWindow(), nullptr, wide.c_str(), nullptr, &pidl, nullptr);
    }
    return pidl;
}

// --- walks -------------------------------------------------------------------
void TDirTree::selectAndExpand(TTreeNode* node)
{
    SetSelected(node);
    node->Expand(false);
}

TTreeNode* TDirTree::secondWalkStart(TTreeNode* top)
{
    fillIfEmpty(top);
    // The drives' node; our desktop lists it after the desktop folder's own
    // items, so the first child would be one of those.
    LPITEMIDLIST computer = nullptr;
    if (m_rootPath.IsEmpty() && SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &computer) == S_OK) {
        for (TTreeNode* child = top->getFirstChild(); child; child = child->getNextSibling())
            if (TreeNodeData* data = dataOf(child); data && ILIsEqual(data->absolutePidl, computer)) {
                freeWithShell(computer);
                return child;
            }
        freeWithShell(computer);
    }
    // Also the start when a root is set, where the drives' node is not looked for. Null if the top
    // node has no children, which walkTo treats as a failed start.
    return top->getFirstChild();
}

// Finds the node of a folder, filling levels as it descends. Select also opens and selects each
// step and reports the target; Find leaves selection and current directory alone. The first walk
// may jump several folders through one child, the second takes exactly one component per level.
// mayFallBack allows a failed selection to try the desktop folder instead.
TTreeNode* TDirTree::walkTo(const AnsiString& path, Walk mode, bool mayFallBack)
{
    const bool select = mode == Walk::Select;
    if (path.IsEmpty() || (path.Length() == 1 && path != "/") || !isFolder(path))
        return nullptr;
    TTreeNode* top = GetItems()->GetFirstNode();
    if (!top)
        return nullptr;
    // Ends in a separator like the folder paths of getNodePath, so the two can be compared whole.
    const AnsiString target = withSeparator(path);
    UpdateBatch batch(GetItems());
    TTreeNode* found = nullptr;
    bool reached = false;  // the walks are over

    // Collapsing with all levels leaves only the way to the new target open afterwards.
    if (select && top->GetExpanded())
        top->Collapse(true);
    if (!m_rootPath.IsEmpty() && SameText(m_rootPath, target)) {
        if (select)
            selectAndExpand(top);
        found = top;
        reached = true;
    } else if (m_rootPath.IsEmpty() && SameText(m_desktopDir, target)) {
        if (select)
            selectAndExpand(top);
        // Unlike the root above, this leaves reached false: the walks still run, and a node
        // further down may replace the top node as the result.
        found = top;
    }

    // First walk, from the top node; a child may stand for a deeper folder
    // (a desktop item whose path is a prefix of the target).
    AnsiString rest = target;
    AnsiString walked;
    TTreeNode* current = reached ? nullptr : top;
    while (current && takeComponent(rest, walked)) {
        fillIfEmpty(current);
        TTreeNode* next = nullptr;
        bool dataless = false;
        for (TTreeNode* child = current->getFirstChild(); child; child = child->getNextSibling()) {
            if (!dataOf(child)) {
                dataless = true;
                break;
            }
            const AnsiString childPath = getNodePath(child);
            // The target is tested before the walked part, since on the last component both are
            // equal and the match has to end the walk.
            if (SameText(childPath, target)) {
                found = child;
                reached = true;
                break;
            }
            if (SameText(childPath, walked)) {
                next = child;
                break;
            }
            // The empty path of a virtual folder must be excluded, as an empty prefix matches any
            // target.
            if (!childPath.IsEmpty() && startsWithNoCase(target, childPath)) {
                next = child;
                walked = childPath;
                // For target "/data/work/a/" and a child at "/data/work/", 11 characters long,
                // rest starts at character 12 and becomes "a/". The next round takes that and
                // arrives at the full target.
                rest = target.SubString(childPath.Length() + 1, target.Length());
                break;
            }
        }
        if (dataless) {
            if (!select)
                return nullptr;
            if (mayFallBack)
                walkTo(m_desktopDir, Walk::Select, false);
            reached = true;
            break;
        }
        if (select && (reached || next))
            selectAndExpand(reached ? found : next);
        current = reached ? nullptr : next;
    }

    // Second walk, from the drives' node, folder by folder.
    if (!reached) {
        // Starts over with the whole path, since the first walk has used up part of it. The first
        // component is the bare "/", looked for among the children of the start node.
        rest = target;
        walked = AnsiString();
        current = secondWalkStart(top);
        while (rest.Pos("/") != 0) {
            // No current node while components remain means that the previous level had no
            // matching child, or that there was no start node. A child without a record leads to
            // the same fallback.
            bool fallBack = !current;
            if (current) {
                takeComponent(rest, walked);
                fillIfEmpty(current);
                TTreeNode* next = nullptr;
                for (TTreeNode* child = current->getFirstChild(); child; child = child->getNextSibling()) {
                    if (!dataOf(child)) {
                        fallBack = true;
                        break;
                    }
                    const AnsiString childPath = getNodePath(child);
                    if (SameText(childPath, target)) {
                        found = child;
                        reached = true;
                        break;
                    }
                    if (SameText(childPath, walked)) {
                        next = child;
                        break;
                    }
                }
                if (!fallBack) {
                    if (select && (reached || next))
                        selectAndExpand(reached ? found : next);
                    if (reached)
                        break;
                    current = next;
                    continue;
                }
            }
            // A search just answers null and does not move the user's selection.
            if (!select)
                return nullptr;
            // The target is not reported: the desktop folder stands in.
            batch.end();
            if (mayFallBack)
                walkTo(m_desktopDir, Walk::Select, false);
            return nullptr;
        }
    }

    // Closed before the report, so that an OnDirChange handler works on a tree whose updates are
    // no longer held back.
    batch.end();
    if (select && !SameText(m_currentDir, target)) {
        // Stored before the handler runs, so a handler that selects the same folder again does not
        // cause another report.
        m_currentDir = target;
        reportDir(target);
    }
    return found;
}

void TDirTree::selectPath(const AnsiString& path)
{
    // A fallback to the desktop folder walks once: a tree that cannot reach
    // that folder either would otherwise try it forever.
    walkTo(path, Walk::Select, true);
}

// The selection stays, but the nodes on the way are filled, so the tree may hold more nodes
// afterwards.
TTreeNode* TDirTree::findNode(const AnsiString& path)
{
    return walkTo(path, Walk::Find, false);
}

// --- refresh and creation ----------------------------------------------------
void TDirTree::refreshNode(TTreeNode* node)
{
    if (!node)
        return;
    TreeNodeData* data = dataOf(node);
    if (!data) {
        // Deletes the old top node as well, so a caller must not use its pointer afterwards;
        // createUnique fetches the new one.
        reload();
        return;
    }
    // A selection below goes to the node itself, not through its doomed
    // siblings.
    for (TTreeNode* up = GetSelected() ? GetSelected()->GetParent() : nullptr; up; up = up->GetParent())
        if (up == node) {
            SetSelected(node);
            break;
        }
    UpdateBatch batch(GetItems());
    // The record belongs to the node itself and survives this. If the folder can no longer be
    // bound, the node is left without children.
    node->DeleteChildren();
    void* bound = nullptr;
    if (data->parentFolder->BindToObject(data->relativePidl, nullptr, IID_IShellFolder, &bound) != S_OK || !bound)
        return;
    enumerateFolder(static_cast<IShellFolder*>(bound), data->absolutePidl, node, true);
    // The same order as when the node was first expanded.
    sortIfFileSystem(node);
}

TTreeNode* TDirTree::createFolder(TTreeNode* node, const AnsiString& name)
{
    return createUnique(node, name, false);
}

TTreeNode* TDirTree::createFile(TTreeNode* node, const AnsiString& fileName)
{
    return createUnique(node, fileName, true);
}

TTreeNode* TDirTree::createUnique(TTreeNode* node, const AnsiString& name, bool file)
{
    // A separator in the name would place the new item in another folder.
    if (!node || name.IsEmpty() || name.Pos("/") != 0)
        return nullptr;
    // Climbs to the nearest folder. The top node has no record and ends the loop, since it stands
    // for a folder anyway.
    while (TreeNodeData* data = dataOf(node)) {
        ULONG attributes = SFGAO_FOLDER;
        LPCITEMIDLIST items[] = {data->relativePidl};
        if (data->parentFolder->GetAttributesOf(1, items, &attributes) != S_OK)
            return nullptr;
        if (attributes & SFGAO_FOLDER)
            break;
        node = node->GetParent();
        if (!node)
            return nullptr;
    }
    // A virtual folder has no place on disk to make anything in.
    const AnsiString base = withSeparator(dataOf(node) ? getNodePath(node) : topPath());
    if (base.IsEmpty())
        return nullptr;
    AnsiString stem = name;
    AnsiString extension;
    if (file) {
        int dot = 0;
        // Looks for the last dot but stops before the first character, so ".profile" has no
        // extension. "a.tar.gz" splits into "a.tar" and ".gz", and its second candidate is "a.tar
        // (2).gz". Folder names are not split.
        for (int i = name.Length(); i > 1 && dot == 0; --i)
            if (name[i] == '.')
                dot = i;
        if (dot > 0) {
            stem = name.SubString(1, dot - 1);
            extension = name.SubString(dot, name.Length());
        }
    }
    // Made exclusively: a name that another program takes between the test
    // and the creation moves on to the next number instead of being emptied.
    AnsiString candidate;
    for (int n = 1;; ++n) {
        candidate = n == 1 ? base + name : base + stem + AnsiString(" (") + IntToStr(n) + AnsiString(")") + extension;
        if (plat::pathKind(candidate.std()) != plat::PathKind::None)
            continue;
        plat::FileError error = plat::FileError::None;
        bool made = false;
        if (file) {
            const plat::FileHandle handle =
                plat::openFile(candidate.std(), plat::FileCreation::CreateNew, plat::FileAccess::Write, &error);
            made = handle != plat::kInvalidFile;
            if (made)
                plat::closeFile(handle);
        } else {
            made = plat::createDirectory(candidate.std(), &error);
        }
        if (made)
            break;
        // Any other failure would meet every further number too, and the loop would not end.
        if (error != plat::FileError::Exists)
            return nullptr;
    }
    // Read before the refresh, which deletes the node if it is the top one.
    const bool top = !dataOf(node);
    refreshNode(node);
    if (top)
        node = GetItems()->GetFirstNode();
    if (!node)
        return nullptr;
    // Both sides get a separator, so a file's path, which getNodePath gives without one, compares
    // like a folder's.
    const AnsiString wanted = withSeparator(candidate);
    TTreeNode* found = nullptr;
    for (TTreeNode* child = node->getFirstChild(); child && !found; child = child->getNextSibling())
        if (SameText(withSeparator(getNodePath(child)), wanted))
            found = child;
    node->Expand(false);
    // Null does not mean that nothing was made: addChildItem keeps folders only, so a plain file
    // exists on disk without a node.
    return found;
}

// --- the user's selection ------------------------------------------------------
void TDirTree::reportDir(const AnsiString& dir)
{
    if (OnDirChange)
        OnDirChange(this, dir);
}

// Reports even when the directory is unchanged, unlike walkTo. For a virtual folder the reported
// path is empty.
void TDirTree::userSelected(TTreeNode* node)
{
    SetSelected(node);
    m_currentDir = getNodePath(node);
    reportDir(m_currentDir);
}

void TDirTree::WndProc(TMessage& message)
{
    if (message.Msg == WM_LBUTTONDOWN) {
        const TWMMouse mouse = mouseRecord(message);
        const THitTests hit = GetHitTestInfoAt(mouse.XPos, mouse.YPos);
        TTreeNode* node = GetNodeAt(mouse.XPos, mouse.YPos);
        // Only the icons and the label count as choosing the folder; a press on the expand button
        // or the empty part of the row reports nothing.
        if (node && (hit.Contains(htOnIcon) || hit.Contains(htOnLabel) || hit.Contains(htOnStateIcon)))
            userSelected(node);
    } else if (message.Msg == WM_KEYUP && message.WParam >= VK_LEFT && message.WParam <= VK_DOWN) {
        // The tree moves its selection when the key goes down, so on release the selected node is
        // already the new one. The four arrow keys have consecutive codes, 37 to 40, which the
        // range test uses.
        if (TTreeNode* node = GetSelected()) {
            m_currentDir = getNodePath(node);
            reportDir(m_currentDir);
        }
    }
    inherited::WndProc(message);
}
