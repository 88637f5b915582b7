// The folder browser: a form with the title, a tree of the shell's folders
// filled as its nodes open, OK, Abbrechen and, in the new style, "Neuer Ordner".

#include "CommDlgFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CommDlgFile.h"
#include "CommDlg_p.h"
#include "PlatShellInfo.h"
#include "VclApplication.h"
#include "VclImageList.h"
#include "VclStdCtrls.h"
#include "VclTreeView.h"

namespace {

using namespace plat::commdlg;

// Deleter that gives a PIDL back through ILFree when its Pidl goes out of scope, on early returns
// too.
struct PidlFree {
    void operator()(ITEMIDLIST* p) const { ILFree(p); }
};
using Pidl = std::unique_ptr<ITEMIDLIST, PidlFree>;

// pidl's items are the first ones of whole (a folder on the way to it).
bool isPrefix(LPCITEMIDLIST pidl, LPCITEMIDLIST whole)
{
    // ILGetSize counts the two-byte terminator, so size covers the items alone. The desktop's
    // empty list gives 0 and is a prefix of any list.
    const UINT size = ILGetSize(pidl) - 2;
    UINT at = 0;
    // The sum must hit size exactly at an item boundary of whole. With items of 20 and 30 bytes, a
    // size of 20 stops at 20 and goes on to the byte compare; a size of 25 runs to 50 and fails.
    for (LPCITEMIDLIST p = whole; p && itemBytes(p) && at < size; p = ILNext(p))
        at += itemBytes(p);
    return at == size && ILGetSize(whole) >= size + 2 && std::memcmp(pidl, whole, size) == 0;
}

// The path itself is thrown away; what counts is whether the shell folder has one.
bool isFileSystem(LPCITEMIDLIST pidl)
{
    std::string path;
    return plat::pathFromPidl(pidl, path);
}

void shellName(LPCITEMIDLIST pidl, std::string& name, int& icon)
{
    // Zeroed first, so the name is empty and the icon 0 if the call fills nothing in. With
    // SHGFI_PIDL the first argument is read as a PIDL, hence the cast.
    SHFILEINFOA info{};
    SHGetFileInfoA(reinterpret_cast<LPCSTR>(pidl), 0, &info, sizeof info,
                   SHGFI_PIDL | SHGFI_DISPLAYNAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    name = info.szDisplayName;
    icon = info.iIcon;
}

// A modal form around a lazily filled tree. Each node's data pointer is its absolute PIDL, from
// which paths, names and child folders are derived when needed. Buttons, close box and scripted
// steps all finish through end(), which records the choice and clears the flag run() set.
class FolderBrowser : public TForm {
public:
    FolderBrowser(const BROWSEINFOA& info, LPCITEMIDLIST root) : TForm(nullptr), m_info(info)
    {
        SetCaption("Ordner suchen");
        SetBorderStyle((info.ulFlags & BIF_NEWDIALOGSTYLE) ? bsSizeable : bsDialog);
        SetColor(clBtnFace);
        SetClientWidth(320);
        SetClientHeight(380);

        m_title = new TLabel(this);
        m_title->SetParent(this);
        m_title->SetWordWrap(true);
        m_title->SetBounds(10, 8, 300, 30);
        m_title->SetAnchors(TAnchors() << akLeft << akTop << akRight);
        m_title->SetCaption(info.lpszTitle ? info.lpszTitle : "");

        m_images = new TImageList(this);
        // The handle is the system's image list; sharing keeps m_images from destroying it along
        // with the form.
        m_images->SetShareImages(true);
        m_images->SetHandle(plat::systemImageList(true));

        m_tree = new TTreeView(this);
        m_tree->SetParent(this);
        m_tree->SetBounds(10, 42, 300, 290);
        m_tree->SetAnchors(TAnchors() << akLeft << akTop << akRight << akBottom);
        m_tree->SetImages(m_images);
        m_tree->SetReadOnly(true);
        // Keeps the chosen folder marked while the focus is on a button.
        m_tree->SetHideSelection(false);
        m_tree->OnExpanding = TTVExpandingEvent(this, &FolderBrowser::expanding);
        m_tree->OnChange = TTVChangedEvent(this, &FolderBrowser::changed);

        if (info.ulFlags & BIF_NEWDIALOGSTYLE) {
            m_newFolder = new TButton(this);
            m_newFolder->SetParent(this);
            m_newFolder->SetCaption("Neuer Ordner");
            m_newFolder->SetBounds(10, 344, 100, 25);
            m_newFolder->SetAnchors(TAnchors() << akLeft << akBottom);
            m_newFolder->OnClick = TNotifyEvent(this, &FolderBrowser::newFolderClick);
        }
        m_ok = new TButton(this);
        m_ok->SetParent(this);
        m_ok->SetCaption("OK");
        m_ok->SetDefault(true);
        m_ok->SetBounds(150, 344, 75, 25);
        m_ok->SetAnchors(TAnchors() << akRight << akBottom);
        m_ok->OnClick = TNotifyEvent(this, &FolderBrowser::okClick);
        m_cancel = new TButton(this);
        m_cancel->SetParent(this);
        m_cancel->SetCaption("Abbrechen");
        m_cancel->SetCancel(true);
        m_cancel->SetBounds(235, 344, 75, 25);
        m_cancel->SetAnchors(TAnchors() << akRight << akBottom);
        m_cancel->OnClick = TNotifyEvent(this, &FolderBrowser::cancelClick);

        // Comes after the handlers and buttons are set up: Expand fills the top node through
        // expanding(), and changed() uses m_ok. The root is cloned because the caller keeps its
        // own.
        TTreeNode* top = addNode(nullptr, Pidl(ILClone(root)));
        top->Expand(false);
        m_tree->SetSelected(top);
        // Called directly so that the buttons' first state does not depend on the tree reporting
        // the selection.
        changed(nullptr, top);
    }

    ~FolderBrowser() override
    {
        for (ITEMIDLIST* p : m_pidls)
            ILFree(p);
    }

    // Returns a new PIDL that the caller must free, or null when the dialog was cancelled.
    LPITEMIDLIST run()
    {
        SetWindowLongPtrA(GetHandle(), GWLP_HWNDPARENT, LONG_PTR(topLevelOwner(m_info.hwndOwner)));
        m_running = true;
        runDialogForm(this, topLevelOwner(m_info.hwndOwner), m_running, [this] { end(false); },
                      "Ordner suchen -> Abbrechen");
        if (!m_chosen)
            return nullptr;
        LPCITEMIDLIST chosen = pidlOf(m_chosen);
        std::string name;
        int icon = 0;
        shellName(chosen, name, icon);
        if (m_info.pszDisplayName) {
            // The caller's buffer must hold MAX_PATH (260) bytes. A name of 300 bytes is cut to
            // 259, with the NUL at index 259.
            const std::size_t n = std::min(name.size(), std::size_t(MAX_PATH) - 1);
            std::memcpy(m_info.pszDisplayName, name.data(), n);
            m_info.pszDisplayName[n] = 0;
        }
        m_info.iImage = icon;
        // A copy, since the node's own PIDL is freed with the form.
        return ILClone(chosen);
    }

    const BROWSEINFOA& info() const { return m_info; }

protected:
    void WndProc(TMessage& m) override
    {
        // Counts as a cancel and is kept from TForm, so the form stays alive for run() to finish;
        // SHBrowseForFolderA deletes it.
        if (m.Msg == WM_CLOSE) {
            end(false);
            m.Result = 0;
            return;
        }
        if (m.Msg == plat::WM_MODALSTEP) {
            m.Result = step(reinterpret_cast<const char*>(m.LParam)) ? 1 : 0;
            return;
        }
        TForm::WndProc(m);
    }

private:
    static LPCITEMIDLIST pidlOf(TTreeNode* node) { return static_cast<LPCITEMIDLIST>(node->GetData()); }

    // Takes over the PIDL: the node holds a bare pointer and m_pidls frees it in the destructor.
    TTreeNode* addNode(TTreeNode* parent, Pidl pidl)
    {
        std::string name;
        int icon = 0;
        shellName(pidl.get(), name, icon);
        TTreeNode* node = m_tree->GetItems()->AddChildObject(parent, name.c_str(), pidl.get());
        node->SetImageIndex(icon);
        node->SetSelectedIndex(icon);
        // Assumed until the folder is read, so that the node can be opened at all; fill() takes it
        // back when there are no subfolders.
        node->SetHasChildren(true);
        m_pidls.push_back(pidl.release());
        return node;
    }

    // Reads the subfolders of one node. It does not look for existing children, so call it only on
    // a node with none, or they appear twice.
    void fill(TTreeNode* node)
    {
        LPCITEMIDLIST pidl = pidlOf(node);
        IShellFolder* desktop = nullptr;
        if (FAILED(SHGetDesktopFolder(&desktop)))
            return;
        IShellFolder* folder = nullptr;
        // An empty PIDL is the desktop itself, which needs no binding. The extra reference
        // balances the two Release calls below.
        if (itemBytes(pidl) == 0) {
            folder = desktop;
            folder->AddRef();
        } else if (FAILED(desktop->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)))) {
            folder = nullptr;
        }
        desktop->Release();
        if (!folder) {
            node->SetHasChildren(false);
            return;
        }
        IEnumIDList* list = nullptr;
        // EnumObjects may succeed without giving a list, so the pointer is tested as well.
        if (SUCCEEDED(folder->EnumObjects(0, SHCONTF_FOLDERS, &list)) && list) {
            LPITEMIDLIST child = nullptr;
            ULONG got = 0;
            while (list->Next(1, &child, &got) == S_OK && got == 1) {
                // The enumerator yields items relative to the folder; nodes need absolute PIDLs,
                // so each is joined to the parent's and the relative one freed.
                addNode(node, Pidl(ILCombine(pidl, child)));
                ILFree(child);
            }
            list->Release();
        }
        folder->Release();
        if (node->GetCount() == 0)
            node->SetHasChildren(false);
    }

    void expanding(TObject*, TTreeNode* node, bool&)
    {
        if (node->GetCount() == 0)
            fill(node);
    }

    // Whether the folder may be chosen under the record's flags.
    bool admitted(TTreeNode* node) const
    {
        return node && (!(m_info.ulFlags & BIF_RETURNONLYFSDIRS) || isFileSystem(pidlOf(node)));
    }

    void changed(TObject*, TTreeNode* node)
    {
        m_ok->SetEnabled(admitted(node));
        // Making a folder needs a real directory, whatever BIF_RETURNONLYFSDIRS says about
        // choosing one.
        if (m_newFolder)
            m_newFolder->SetEnabled(node && isFileSystem(pidlOf(node)));
    }

    void end(bool ok)
    {
        m_chosen = ok ? m_tree->GetSelected() : nullptr;
        m_running = false;
    }

    void okClick(TObject*)
    {
        // Tested again because the scripted "ok" comes here without passing the button's enabled
        // state. A refused folder leaves the dialog open.
        if (admitted(m_tree->GetSelected()))
            end(true);
    }

    void cancelClick(TObject*) { end(false); }

    // A free name in the selected folder ("Neuer Ordner", then " (2)" on),
    // made there and selected.
    void newFolderClick(TObject*)
    {
        TTreeNode* node = m_tree->GetSelected();
        std::string folder;
        if (!node || !plat::pathFromPidl(pidlOf(node), folder))
            return;
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        std::string name;
        // mkdir itself is the test for a free name. If "Neuer Ordner" and "Neuer Ordner (2)"
        // exist, the third try makes "Neuer Ordner (3)". Only EEXIST moves on to the next number;
        // another error is reported and ends the attempt.
        for (int n = 1; n < 1000; ++n) {
            const std::string candidate = n == 1 ? "Neuer Ordner" : "Neuer Ordner (" + std::to_string(n) + ")";
            if (::mkdir((folder + candidate).c_str(), 0777) == 0) {
                name = candidate;
                break;
            }
            if (errno != EEXIST) {
                scriptOutput("error cannot make " + folder + candidate + ": " + std::strerror(errno));
                return;
            }
        }
        if (name.empty())
            return;
        // Reading an unopened node now can already bring in the new directory, which is why the
        // loop below looks for it before a node is added.
        if (node->GetCount() == 0 && node->GetHasChildren())
            fill(node);
        Pidl made(plat::pidlFromPath(folder + name));
        TTreeNode* found = nullptr;
        for (int i = 0; i < node->GetCount() && !found; ++i)
            if (ILIsEqual(pidlOf(node->GetItem(i)), made.get()))
                found = node->GetItem(i);
        if (!found) {
            // The node may have lost its expand mark when it was found empty.
            node->SetHasChildren(true);
            found = addNode(node, std::move(made));
        }
        node->Expand(false);
        m_tree->SetSelected(found);
    }

    // Opens the tree down to the folder; false when it is not in the tree.
    bool selectFolder(const std::string& where)
    {
        Pidl target;
        // This folder is named by its shell id, not by a path.
        if (where == "Arbeitsplatz") {
            LPITEMIDLIST drives = nullptr;
            if (FAILED(SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &drives)))
                return false;
            target.reset(drives);
        } else {
            target.reset(plat::pidlFromPath(where));
        }
        if (!target)
            return false;
        TTreeNode* node = m_tree->GetItems()->GetFirstNode();
        if (!node || !isPrefix(pidlOf(node), target.get()))
            return false;
        // Each round goes one level down, to the child whose PIDL is a prefix of the target's.
        // When no child fits, the levels opened so far stay open and the selection is unchanged.
        while (!ILIsEqual(pidlOf(node), target.get())) {
            if (node->GetCount() == 0)
                fill(node);
            node->Expand(false);
            TTreeNode* next = nullptr;
            for (int i = 0; i < node->GetCount() && !next; ++i)
                if (isPrefix(pidlOf(node->GetItem(i)), target.get()))
                    next = node->GetItem(i);
            if (!next)
                return false;
            node = next;
        }
        m_tree->SetSelected(node);
        return true;
    }

    // False means an unknown step or a folder not found. "ok" and "new" answer true even when the
    // selected folder does not allow them; "new" is unknown without the new style.
    bool step(const char* text)
    {
        const std::vector<std::string> w = stepWords(text ? text : "");
        if (w.size() == 2 && w[0] == "folder") {
            if (selectFolder(w[1]))
                return true;
            scriptOutput("error no folder " + w[1]);
            return false;
        }
        if (w.size() == 1 && w[0] == "new" && m_newFolder) {
            if (m_newFolder->GetEnabled())
                newFolderClick(nullptr);
            return true;
        }
        if (w.size() == 1 && w[0] == "ok") {
            okClick(nullptr);
            return true;
        }
        if (w.size() == 1 && w[0] == "cancel") {
            cancelClick(nullptr);
            return true;
        }
        if (w.size() == 1 && w[0] == "close") {
            // Takes the close box's route: the system command leads to WM_CLOSE, which WndProc
            // turns into a cancel.
            SendMessageA(GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        }
        scriptOutput(std::string("error unknown step \"") + (text ? text : "") + "\"");
        return false;
    }

    // A copy of the caller's record; pszDisplayName still points to the caller's buffer, but
    // iImage has to be copied back.
    BROWSEINFOA m_info;
    TLabel* m_title = nullptr;
    TImageList* m_images = nullptr;
    TTreeView* m_tree = nullptr;
    TButton* m_newFolder = nullptr;
    TButton* m_ok = nullptr;
    TButton* m_cancel = nullptr;
    std::vector<ITEMIDLIST*> m_pidls;  // every node's absolute PIDL, owned
    // Belongs to the tree; null after a cancel.
    TTreeNode* m_chosen = nullptr;
    bool m_running = false;
};

}  // namespace

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info)
{
    if (!info)
        return nullptr;
    // A lone zero size is just the terminator, so this is the empty PIDL of the desktop, used when
    // the caller names no root.
    static const USHORT kDesktop = 0;
    LPCITEMIDLIST root = info->pidlRoot ? info->pidlRoot : reinterpret_cast<LPCITEMIDLIST>(&kDesktop);
    Application->Initialize();
    auto* browser = new FolderBrowser(*info, root);
    LPITEMIDLIST chosen = browser->run();
    // Must be read before the form is deleted; after a cancel it is the value the caller passed
    // in.
    info->iImage = browser->info().iImage;
    delete browser;
    return chosen;
}
