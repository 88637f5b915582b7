// The open and save dialogs: a form of the class library's controls over the
// shell's name space, with the hook's child dialog below the standard controls.

#include "CommDlgFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CommDlg_p.h"
#include "PlatDir.h"
#include "PlatFileInfo.h"
#include "PlatMessageBox.h"
#include "PlatResource.h"
#include "PlatShellInfo.h"
#include "VclApplication.h"
#include "VclImageList.h"
#include "VclListView.h"
#include "VclStdCtrls.h"

namespace {

using namespace plat::commdlg;

thread_local DWORD lastError = 0;

// Item lists come from the shell's allocator and go back through ILFree. A Pidl is the one owner
// of its list; where a second owner is needed the code makes an ILClone.
struct PidlFree {
    void operator()(ITEMIDLIST* p) const { ILFree(p); }
};
using Pidl = std::unique_ptr<ITEMIDLIST, PidlFree>;

// One choice of the file type combo. An entry without patterns admits no file, which leaves just
// the folders in the list.
struct FilterEntry {
    std::string name;
    std::vector<std::string> patterns;
};

// The pairs of NUL-ended texts up to the empty name.
std::vector<FilterEntry> parseFilter(LPCSTR filter)
{
    std::vector<FilterEntry> out;
    if (!filter)
        return out;
    // Each round takes a name and its patterns and steps over the NUL of both: "Texte\0*.txt;
    // *.log\0\0" gives one entry, Texte, with the patterns *.txt and *.log.
    for (const char* p = filter; *p;) {
        FilterEntry e;
        e.name = p;
        p += e.name.size() + 1;
        const std::string patterns = p;
        p += patterns.size() + 1;
        std::size_t start = 0;
        // Pieces are trimmed and empty ones dropped, so "*.txt;;" gives a single pattern.
        while (start <= patterns.size()) {
            std::size_t end = patterns.find(';', start);
            if (end == std::string::npos)
                end = patterns.size();
            std::string one = patterns.substr(start, end - start);
            while (!one.empty() && one.front() == ' ')
                one.erase(0, 1);
            while (!one.empty() && one.back() == ' ')
                one.pop_back();
            if (!one.empty())
                e.patterns.push_back(one);
            start = end + 1;
        }
        out.push_back(e);
        if (patterns.empty() && !*p)
            break;
    }
    return out;
}

bool isDirectory(const std::string& path)
{
    // stat follows symbolic links, so a link to a directory counts as a directory.
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

bool hasWildcard(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

// The name part has an extension: a dot after its first character.
bool hasExtension(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    // The last dot must have something on both sides: brief.txt has an extension, brief and
    // .profile have none. Dots in folder names were cut off with the folder.
    return dot != std::string::npos && dot > 0 && dot + 1 < base.size();
}

// The names of a name edit's text: several when written in double quotes.
std::vector<std::string> namesOf(const std::string& text)
{
    std::vector<std::string> names;
    // Without a quote the whole text is one name, inner spaces included: my file.txt is a single
    // file. Blank text gives no name.
    if (text.find('"') == std::string::npos) {
        std::string t = text;
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        while (!t.empty() && t.front() == ' ')
            t.erase(0, 1);
        if (!t.empty())
            names.push_back(t);
        return names;
    }
    // A name is what stands between a pair of quotes: "a.txt" "b.txt" gives two. Text outside the
    // pairs, an empty pair and a quote without a partner give none.
    for (std::size_t p = text.find('"'); p != std::string::npos; p = text.find('"', p)) {
        const std::size_t close = text.find('"', p + 1);
        if (close == std::string::npos)
            break;
        if (close > p + 1)
            names.push_back(text.substr(p + 1, close - p - 1));
        p = close + 1;
    }
    return names;
}

// Copies text into a hook's buffer: the length with its NUL, the buffer
// left alone when it is too short.
LRESULT answerText(const std::string& text, WPARAM size, LPARAM buffer)
{
    // The needed length is returned even when nothing is copied, so a caller can ask without a
    // buffer first and then allocate: a.txt needs 6.
    const std::size_t need = text.size() + 1;
    if (buffer && size >= need)
        std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), need);
    return LRESULT(need);
}

INT_PTR hookTrampoline(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The dialog for opening and for saving. The constructor builds the controls; run() picks the
// folder, embeds the hook's child and stays in the modal loop until end() clears m_running. Each
// change of folder goes through showFolder(), which rebuilds the folder combo and the list. Each
// way to accept goes through okClick(), which checks the names, fills the record and asks the
// hook. The caller's record is held by reference and written while the dialog runs, so it must
// outlive the form.
class FileDialog : public TForm {
public:
    FileDialog(OPENFILENAMEA& ofn, bool save) : TForm(nullptr), m_ofn(ofn), m_save(save)
    {
        m_filters = parseFilter(ofn.lpstrFilter);
        // nFilterIndex counts from 1 and m_filter from 0: with three types 2 gives 1, while 0 or 4
        // falls to the first. It is set before makeControls(), which selects it in the type combo.
        if (!m_filters.empty())
            m_filter = (ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= m_filters.size()) ? int(ofn.nFilterIndex) - 1 : 0;
        SetCaption(ofn.lpstrTitle ? ofn.lpstrTitle : (save ? "Speichern unter" : "Öffnen"));
        // With a hook the border is fixed unless the caller sets OFN_ENABLESIZING; without one the
        // dialog can be sized.
        SetBorderStyle((ofn.Flags & OFN_ENABLESIZING) || !(ofn.Flags & OFN_ENABLEHOOK) ? bsSizeable : bsDialog);
        SetColor(clBtnFace);
        makeControls();
    }

    ~FileDialog() override = default;

    // Runs the dialog; TRUE with the record's results filled.
    BOOL run()
    {
        lastError = 0;
        // Runs before makeChild(), so no hook window exists yet when the first folder is shown.
        // The notice of that folder is sent further down, once the hook has had CDN_INITDONE.
        if (!startFolder())
            return FALSE;
        const HWND owner = topLevelOwner(m_ofn.hwndOwner);
        SetWindowLongPtrA(GetHandle(), GWLP_HWNDPARENT, LONG_PTR(owner));
        if (!makeChild())
            return FALSE;
        layout();
        if (m_hook) {
            notify(CDN_INITDONE);
            notify(CDN_FOLDERCHANGE);
        }
        m_nameEdit->SetFocus();
        // The loop gets m_running by reference and the handlers end it through end(). The cancel
        // routine handed over does the same as the Cancel button.
        m_running = true;
        runDialogForm(this, owner, m_running, [this] { end(false); },
                      std::string(GetCaption().c_str()) + " -> Abbrechen");
        // The hook's window goes while the record and this object still exist, because its
        // procedure reads the record up to its last message. IsWindow covers a child that is
        // already destroyed.
        if (m_hook && IsWindow(m_hook))
            DestroyWindow(m_hook);
        m_hook = 0;
        return m_ok ? TRUE : FALSE;
    }

protected:
    void WndProc(TMessage& m) override
    {
        switch (m.Msg) {
        case WM_CLOSE:
            // Handled here and not passed on to TForm, so closing counts as a cancel and the form
            // lives on until runFileDialog() deletes it.
            end(false);
            m.Result = 0;
            return;
        case plat::WM_MODALSTEP:
            // The step's text comes in LParam. 1 means it was carried out, 0 that it failed and an
            // error line was written.
            m.Result = step(reinterpret_cast<const char*>(m.LParam)) ? 1 : 0;
            return;
        case WM_COMMAND:
            // OK or Cancel asked for without the button (a hook's WM_COMMAND
            // IDOK): as if it were pressed. The buttons' own notices carry
            // their window and are theirs.
            if (m.LParam == 0 && (WORD(m.WParam) == IDOK || WORD(m.WParam) == IDCANCEL)) {
                if (WORD(m.WParam) == IDOK)
                    okClick(nullptr);
                else
                    cancelClick(nullptr);
                m.Result = 0;
                return;
            }
            break;
        case CDM_GETSPEC:
            m.Result = answerText(m_nameEdit->GetText().c_str(), m.WParam, m.LParam);
            return;
        case CDM_GETFILEPATH:
            m.Result = answerText(currentFilePath(), m.WParam, m.LParam);
            return;
        case CDM_GETFOLDERPATH: {
            std::string path;
            // A folder without a file system path answers -1 in place of a length.
            m.Result = plat::pathFromPidl(m_folder.get(), path) ? answerText(path, m.WParam, m.LParam) : -1;
            return;
        }
        case CDM_SETCONTROLTEXT:
            if (TControl* c = control(int(m.WParam)))
                c->SetCaption(m.LParam ? reinterpret_cast<const char*>(m.LParam) : "");
            m.Result = 0;
            return;
        case CDM_HIDECONTROL:
            if (TControl* c = control(int(m.WParam)))
                c->SetVisible(false);
            m.Result = 0;
            return;
        default:
            break;
        }
        TForm::WndProc(m);
        // After TForm has taken in the new size, since layout() reads the client area. m_made
        // holds it back until finishLayout() has set the child's height that layout() works from.
        if (m.Msg == WM_SIZE && m_made)
            layout();
        if (m.Msg == kSelectionCheck)
            selectionMayHaveChanged();
    }

private:
    // Posted after the list changes its selection, so that one click (which
    // may unselect and select several items) is one change.
    static constexpr UINT kSelectionCheck = WM_USER + 0x3F0;
    // The client height of the standard controls alone; finishLayout() adds the child dialog's
    // height to it.
    static constexpr int kStandardHeight = 270;

    void makeControls()
    {
        // The form owns the controls created with it as their owner and frees them with itself, so
        // none of these pointers is deleted here.
        auto label = [this](const char* text) {
            auto* l = new TLabel(this);
            l->SetParent(this);
            l->SetCaption(text);
            return l;
        };
        m_lookInLabel = label(m_save ? "Speichern in:" : "Suchen in:");
        m_folderCombo = new TComboBox(this);
        m_folderCombo->SetParent(this);
        m_folderCombo->SetStyle(csDropDownList);
        m_folderCombo->OnChange = TNotifyEvent(this, &FileDialog::folderComboChange);

        m_images = new TImageList(this);
        // The image list belongs to the system. Shared images keep the handle from being freed
        // together with this object, so this is set before the handle is assigned.
        m_images->SetShareImages(true);
        m_images->SetHandle(plat::systemImageList(true));
        m_list = new TListView(this);
        m_list->SetParent(this);
        m_list->SetViewStyle(vsList);
        m_list->SetSmallImages(m_images);
        m_list->SetReadOnly(true);
        // Keeps the selection visible while the focus is in the name edit.
        m_list->SetHideSelection(false);
        m_list->SetMultiSelect((m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0);
        m_list->OnSelectItem = TLVSelectItemEvent(this, &FileDialog::listSelect);
        m_list->OnDblClick = TNotifyEvent(this, &FileDialog::listDblClick);

        m_nameLabel = label("Dateiname:");
        m_nameEdit = new TEdit(this);
        m_nameEdit->SetParent(this);
        m_typeLabel = label("Dateityp:");
        m_typeCombo = new TComboBox(this);
        m_typeCombo->SetParent(this);
        m_typeCombo->SetStyle(csDropDownList);
        for (const FilterEntry& f : m_filters)
            m_typeCombo->GetItems()->Add(f.name.c_str());
        m_typeCombo->SetItemIndex(m_filter);
        m_typeCombo->OnChange = TNotifyEvent(this, &FileDialog::typeComboChange);

        m_okButton = new TButton(this);
        m_okButton->SetParent(this);
        m_okButton->SetCaption(m_save ? "Speichern" : "Öffnen");
        // Enter in the name edit presses this button, and Escape presses the Cancel button below.
        m_okButton->SetDefault(true);
        m_okButton->OnClick = TNotifyEvent(this, &FileDialog::okClick);
        m_cancelButton = new TButton(this);
        m_cancelButton->SetParent(this);
        m_cancelButton->SetCaption("Abbrechen");
        m_cancelButton->SetCancel(true);
        m_cancelButton->OnClick = TNotifyEvent(this, &FileDialog::cancelClick);

        // The windowed ones carry the ids a hook asks GetDlgItem for.
        const struct {
            TWinControl* control;
            int id;
        } ids[] = {{m_folderCombo, cmb2}, {m_list, lst1},         {m_nameEdit, edt1},
                   {m_typeCombo, cmb1},   {m_okButton, IDOK}, {m_cancelButton, IDCANCEL}};
        // GetHandle creates a window that does not exist yet, so the ids are in place before the
        // hook gets its first message. Labels have no window and are reached through control().
        for (const auto& e : ids)
            SetWindowLongPtrA(e.control->GetHandle(), GWLP_ID, e.id);
    }

    // Finds the control for CDM_SETCONTROLTEXT and CDM_HIDECONTROL, labels included. An unknown id
    // gives null, and those messages then change nothing.
    TControl* control(int id)
    {
        switch (id) {
        case cmb1: return m_typeCombo;
        case cmb2: return m_folderCombo;
        case edt1: return m_nameEdit;
        case lst1: return m_list;
        case stc2: return m_typeLabel;
        case stc3: return m_nameLabel;
        case stc4: return m_lookInLabel;
        case IDOK: return m_okButton;
        case IDCANCEL: return m_cancelButton;
        default: return nullptr;
        }
    }

    // The folder to start in: the initial folder, else the folder of the
    // name given, else the current directory. A name without a folder goes
    // into the edit; a wildcard name becomes the list's pattern.
    bool startFolder()
    {
        std::string start;
        // strnlen keeps the read within nMaxFile when the buffer holds no NUL.
        std::string name = (m_ofn.lpstrFile && m_ofn.nMaxFile) ? std::string(m_ofn.lpstrFile, strnlen(m_ofn.lpstrFile, m_ofn.nMaxFile)) : "";
        const std::size_t slash = name.rfind('/');
        if (slash != std::string::npos) {
            // /home/a/x.txt splits into /home/a and x.txt; for /x.txt the folder is the root,
            // which the plain cut would leave empty.
            start = slash == 0 ? "/" : name.substr(0, slash);
            name = name.substr(slash + 1);
        }
        // Replaces the name's folder but not the name: /home/a/x.txt with the initial folder /tmp
        // starts in /tmp with x.txt in the edit.
        if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir)
            start = m_ofn.lpstrInitialDir;
        // The folder chosen so far must exist as a directory; otherwise the current directory is
        // used, and the root when even that cannot be read.
        if (start.empty() || !isDirectory(start)) {
            char cwd[4096] = {};
            start = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        }
        std::string absolute;
        if (plat::makeAbsolutePath(start, absolute))
            start = absolute;
        // Must be set before showFolder(), which fills the list by this pattern.
        if (hasWildcard(name))
            m_pattern = name;
        m_nameEdit->SetText(name.c_str());
        Pidl folder(plat::pidlFromPath(start));
        if (!folder) {
            lastError = CDERR_INITIALIZATION;
            return false;
        }
        showFolder(std::move(folder), false);
        return true;
    }

    // The child dialog of the hook: the template's, or an empty one for a
    // hook without a template.
    bool makeChild()
    {
        // With neither flag there is no child: m_hook stays 0 and notify() does nothing.
        if (!(m_ofn.Flags & OFN_ENABLEHOOK) && !(m_ofn.Flags & OFN_ENABLETEMPLATE))
            return finishLayout(0, 0);
        if ((m_ofn.Flags & OFN_ENABLEHOOK) && !m_ofn.lpfnHook) {
            lastError = CDERR_NOHOOK;
            return false;
        }
        plat::DialogTemplate child;
        if (m_ofn.Flags & OFN_ENABLETEMPLATE) {
            const plat::DialogTemplate* t =
                m_ofn.lpTemplateName ? plat::findDialogTemplate(m_ofn.hInstance, m_ofn.lpTemplateName) : nullptr;
            if (!t) {
                lastError = CDERR_NOTEMPLATE;
                return false;
            }
            // A copy, because style, caption and position are changed below while the template
            // found must stay as it is.
            child = *t;
        }
        // The template's own style is replaced, so a popup with a title bar still becomes a plain
        // child. WS_VISIBLE is absent: the child stays hidden until finishLayout() shows it.
        child.style = WS_CHILD | WS_CLIPSIBLINGS;
        child.caption.clear();
        child.x = child.y = 0;
        // The record's address reaches hookTrampoline() as the LPARAM of WM_INITDIALOG. The hook
        // already runs inside this call, before m_hook is set, so notices raised meanwhile are
        // dropped.
        m_hook = CreateDialogIndirectParamA(m_ofn.hInstance, &child, GetHandle(), hookTrampoline, LPARAM(&m_ofn));
        if (!m_hook) {
            lastError = CDERR_INITIALIZATION;
            return false;
        }
        // Taken from the finished window because the layout works in pixels, while a template
        // gives its size in dialog units.
        RECT r{};
        GetWindowRect(m_hook, &r);
        return finishLayout(r.right - r.left, r.bottom - r.top);
    }

    bool finishLayout(int childWidth, int childHeight)
    {
        m_childHeight = childHeight;
        // At least 480 wide, and wider for a wider child: a child of 500 by 90 gives a client area
        // of 500 by 360.
        SetClientWidth(std::max(480, childWidth));
        SetClientHeight(kStandardHeight + childHeight);
        m_made = true;
        if (m_hook)
            ShowWindow(m_hook, SW_SHOW);
        return true;
    }

    // The standard controls fill the client area above the child dialog,
    // which spans the whole width below them.
    void layout()
    {
        const TRect client = GetClientRect();
        const int w = client.Width();
        // The standard controls hang from this line: 360 high with a child of 90 gives 270, so the
        // name row is at 208 and the type row at 238. Below 120 it stops shrinking and the child
        // runs past the lower edge instead.
        const int top = std::max(120, client.Height() - m_childHeight);
        const int fieldLeft = 90, buttonWidth = 80, gap = 8;
        m_lookInLabel->SetBounds(gap, 12, fieldLeft - gap, 16);
        m_folderCombo->SetBounds(fieldLeft, 8, std::max(40, w - fieldLeft - gap), 22);
        m_list->SetBounds(gap, 38, std::max(40, w - 2 * gap), std::max(20, top - 38 - 70));
        const int nameTop = top - 62, typeTop = top - 32;
        // In a width of 480 the fields are 294 wide and end at 384, one gap before the buttons at
        // 392.
        const int fieldWidth = std::max(40, w - fieldLeft - buttonWidth - 2 * gap);
        m_nameLabel->SetBounds(gap, nameTop + 4, fieldLeft - gap, 16);
        m_nameEdit->SetBounds(fieldLeft, nameTop, fieldWidth, 22);
        m_typeLabel->SetBounds(gap, typeTop + 4, fieldLeft - gap, 16);
        m_typeCombo->SetBounds(fieldLeft, typeTop, fieldWidth, 22);
        m_okButton->SetBounds(w - buttonWidth - gap, nameTop, buttonWidth, 24);
        m_cancelButton->SetBounds(w - buttonWidth - gap, typeTop, buttonWidth, 24);
        if (m_hook)
            SetWindowPos(m_hook, 0, 0, top, w, m_childHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // ---- the folder and its list ---------------------------------------

    std::vector<std::string> patterns() const
    {
        // A typed wildcard goes before the chosen type until typeComboChange() clears it.
        if (!m_pattern.empty())
            return {m_pattern};
        if (m_filters.empty())
            return {"*.*"};
        return m_filters[std::size_t(m_filter)].patterns;
    }

    bool admitted(const std::string& name) const
    {
        // One matching pattern is enough. fillList() asks this for files alone; folders are listed
        // whatever the pattern.
        for (const std::string& p : patterns())
            if (plat::matchWildcard(p, name))
                return true;
        return false;
    }

    void showFolder(Pidl folder, bool tell)
    {
        // Takes over the list given. Callers that show an item of m_chain or m_entries pass a
        // clone, because both are emptied in the course of this call.
        m_folder = std::move(folder);
        m_chain.clear();
        m_folderCombo->GetItems()->Clear();
        // The folder's parents from "Arbeitsplatz" down, each indented by its depth.
        UINT at = 0;
        int depth = 0;
        for (LPCITEMIDLIST p = m_folder.get(); itemBytes(p); p = ILNext(p)) {
            at += itemBytes(p);
            // The list up to and including this item, ended by two zero bytes as item lists are.
            // With items of 20 and 30 bytes the rounds copy 20 and then 50 bytes.
            std::vector<BYTE> prefix(at + 2, 0);
            std::memcpy(prefix.data(), m_folder.get(), at);
            // A clone, since the buffer is gone at the end of the round.
            Pidl part(ILClone(reinterpret_cast<LPCITEMIDLIST>(prefix.data())));
            SHFILEINFOA info{};
            SHGetFileInfoA(reinterpret_cast<LPCSTR>(part.get()), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME);
            m_folderCombo->GetItems()->Add((std::string(std::size_t(depth) * 2, ' ') + info.szDisplayName).c_str());
            // Added in step with the combo's items, so an item's index in the combo is also its
            // index in m_chain.
            m_chain.push_back(std::move(part));
            ++depth;
        }
        m_folderCombo->SetItemIndex(m_folderCombo->GetItems()->GetCount() - 1);
        fillList();
        // Sent last, so the hook finds the new folder and its list already in place.
        if (tell)
            notify(CDN_FOLDERCHANGE);
    }

    void fillList()
    {
        m_entries.clear();
        m_list->GetItems()->BeginUpdate();
        m_list->GetItems()->Clear();
        IShellFolder* desktop = nullptr;
        IShellFolder* folder = nullptr;
        if (SUCCEEDED(SHGetDesktopFolder(&desktop))) {
            // An empty list stands for the desktop itself, which needs no binding. The extra
            // AddRef balances the two releases below, one for each pointer.
            if (itemBytes(m_folder.get()) == 0) {
                folder = desktop;
                folder->AddRef();
            } else if (FAILED(desktop->BindToObject(m_folder.get(), nullptr, IID_IShellFolder,
                                                    reinterpret_cast<void**>(&folder)))) {
                folder = nullptr;
            }
            desktop->Release();
        }
        std::vector<Entry> folders, files;
        IEnumIDList* list = nullptr;
        if (folder && SUCCEEDED(folder->EnumObjects(0, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &list)) && list) {
            LPITEMIDLIST child = nullptr;
            ULONG got = 0;
            // Each child is handed over to this code and freed further down, after ILCombine has
            // made the absolute list that the entry keeps.
            while (list->Next(1, &child, &got) == S_OK && got == 1) {
                // Goes in as the question and comes back with the bits that hold for the item.
                ULONG attributes = SFGAO_FOLDER;
                LPCITEMIDLIST one = child;
                folder->GetAttributesOf(1, &one, &attributes);
                Entry e;
                e.pidl.reset(ILCombine(m_folder.get(), child));
                e.folder = (attributes & SFGAO_FOLDER) != 0;
                SHFILEINFOA info{};
                SHGetFileInfoA(reinterpret_cast<LPCSTR>(e.pidl.get()), 0, &info, sizeof info,
                               SHGFI_PIDL | SHGFI_DISPLAYNAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
                std::string path;
                // The last part of the path is the real file name, which patterns and the name
                // edit need; a display name may differ from it. The root "/" would leave an empty
                // name, so it keeps its display name, as do items without a path.
                if (plat::pathFromPidl(e.pidl.get(), path) && path.size() > 1) {
                    e.name = path.substr(path.rfind('/') + 1);
                    e.path = path;
                } else {
                    e.name = info.szDisplayName;
                }
                e.icon = info.iIcon;
                ILFree(child);
                if (e.folder)
                    folders.push_back(std::move(e));
                else if (admitted(e.name))
                    files.push_back(std::move(e));
            }
            list->Release();
        }
        if (folder)
            folder->Release();
        // Folders come first; within both groups the order of the enumeration stays.
        for (auto* group : {&folders, &files})
            for (Entry& e : *group)
                m_entries.push_back(std::move(e));
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            TListItem* item = m_list->GetItems()->Add();
            item->SetCaption(m_entries[i].name.c_str());
            item->SetImageIndex(m_entries[i].icon);
            // The index into m_entries, valid until the next fillList(). List positions match
            // these indices too, so the list must not be sorted or filled anywhere else.
            item->SetData(reinterpret_cast<void*>(i));
        }
        m_list->GetItems()->EndUpdate();
        // The old selection went with the old items. A selection check still in the queue now
        // compares empty with empty and tells the hook nothing.
        m_selection.clear();
        m_focusedName.clear();
    }

    std::string folderPath() const
    {
        std::string path;
        plat::pathFromPidl(m_folder.get(), path);
        return path;
    }

    std::string inFolder(const std::string& name) const
    {
        // An absolute name stands as it is. Otherwise x.txt becomes /home/a/x.txt in /home/a and
        // /x.txt in the root, without a doubled slash.
        if (!name.empty() && name[0] == '/')
            return name;
        const std::string folder = folderPath();
        return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
    }

    // The path of what the dialog would choose now: the one name of the
    // edit, or the item last clicked when the edit names several.
    std::string currentFilePath() const
    {
        // With an empty edit and no item clicked in this folder, the answer is the folder itself.
        const std::vector<std::string> names = namesOf(m_nameEdit->GetText().c_str());
        if (names.size() == 1)
            return inFolder(names[0]);
        if (!m_focusedName.empty())
            return inFolder(m_focusedName);
        return folderPath();
    }

    // ---- selection -----------------------------------------------------

    std::set<std::size_t> selectedEntries() const
    {
        // List positions serve as indices into m_entries. The set keeps them in list order,
        // whatever the order of the clicks.
        std::set<std::size_t> out;
        for (int i = 0; i < m_list->GetItems()->GetCount(); ++i)
            if (m_list->GetItems()->GetItem(i)->GetSelected())
                out.insert(std::size_t(i));
        return out;
    }

    void listSelect(TObject*, TListItem* item, bool selected)
    {
        // Unselecting an item leaves the name, so it stays that of the item selected last.
        if (selected && item)
            m_focusedName = item->GetCaption().c_str();
        // One check in the queue is enough for a whole burst of changes. HandleAllocated keeps
        // GetHandle from creating a window just for this message.
        if (!m_checkPosted && HandleAllocated()) {
            m_checkPosted = true;
            PostMessageA(GetHandle(), kSelectionCheck, 0, 0);
        }
    }

    // The files of a new selection go into the name edit (several in
    // quotes), and the hook hears of it once.
    void selectionMayHaveChanged()
    {
        // Cleared first, so that a change from here on posts a new check.
        m_checkPosted = false;
        const std::set<std::size_t> now = selectedEntries();
        // A scripted click calls this directly and its posted check comes later; that one finds no
        // difference and stops here, so the hook is not told twice.
        if (now == m_selection)
            return;
        m_selection = now;
        std::vector<std::string> files;
        // Folders stay out of the name edit. When nothing but folders is selected the edit keeps
        // its text, though the hook is still told.
        for (std::size_t i : now)
            if (!m_entries[i].folder)
                files.push_back(m_entries[i].name);
        if (files.size() == 1) {
            m_nameEdit->SetText(files[0].c_str());
        } else if (files.size() > 1) {
            std::string text;
            // Two files give "a.txt" "b.txt", the form that namesOf() takes apart again.
            for (const std::string& f : files)
                text += (text.empty() ? "\"" : " \"") + f + "\"";
            m_nameEdit->SetText(text.c_str());
        }
        notify(CDN_SELCHANGE);
    }

    void listDblClick(TObject*)
    {
        TListItem* item = m_list->GetItemFocused();
        if (!item)
            item = m_list->GetSelected();
        if (!item)
            return;
        const Entry& e = m_entries[reinterpret_cast<std::size_t>(item->GetData())];
        if (e.folder) {
            // The clone matters: showFolder() empties m_entries, and e and its list go with it.
            showFolder(Pidl(ILClone(e.pidl.get())), true);
            return;
        }
        // The name goes through the edit, so a double click passes the same checks as typing it
        // and pressing OK.
        m_nameEdit->SetText(e.name.c_str());
        okClick(nullptr);
    }

    void folderComboChange(TObject*)
    {
        const int i = m_folderCombo->GetItemIndex();
        // Going up to a parent cuts the chain there, as showFolder() rebuilds it from the folder
        // chosen.
        if (i >= 0 && std::size_t(i) < m_chain.size())
            showFolder(Pidl(ILClone(m_chain[std::size_t(i)].get())), true);
    }

    void typeComboChange(TObject*)
    {
        const int i = m_typeCombo->GetItemIndex();
        if (i < 0 || std::size_t(i) >= m_filters.size())
            return;
        m_filter = i;
        m_pattern.clear();
        // Written at once, not just at the end, so the hook reads the new type from the record
        // during CDN_TYPECHANGE. The third type has i = 2 and is 3 here.
        m_ofn.nFilterIndex = DWORD(i + 1);
        fillList();
        notify(CDN_TYPECHANGE);
    }

    // ---- the hook --------------------------------------------------------

    LRESULT notify(UINT code)
    {
        // 0 without a hook, which okClick() takes as consent to CDN_FILEOK.
        if (!m_hook || !IsWindow(m_hook))
            return 0;
        // SendMessageA returns after the hook has dealt with the notice, so a record on the stack
        // is enough.
        OFNOTIFYA n{};
        n.hdr.hwndFrom = GetHandle();
        n.hdr.idFrom = 0;
        n.hdr.code = code;
        n.lpOFN = &m_ofn;
        return SendMessageA(m_hook, WM_NOTIFY, 0, LPARAM(&n));
    }

    // ---- ending ------------------------------------------------------------

    void end(bool ok)
    {
        // Destroys nothing: the modal loop ends by the flag and run() then returns m_ok. Handlers
        // can therefore call this while the form's controls are still in use.
        m_ok = ok;
        m_running = false;
    }

    void cancelClick(TObject*) { end(false); }

    int ask(const std::string& text, UINT type)
    {
        return MessageBoxA(GetHandle(), text.c_str(), GetCaption().c_str(), type);
    }

    void okClick(TObject*)
    {
        // Several stages follow, and each return without end() leaves the dialog open: an empty
        // edit, a pattern or folder to show, a path that fails its check, and a hook that refuses.
        const std::vector<std::string> typed = namesOf(m_nameEdit->GetText().c_str());
        if (typed.empty()) {
            // Nothing typed: OK opens a selected folder.
            for (std::size_t i : selectedEntries())
                if (m_entries[i].folder) {
                    showFolder(Pidl(ILClone(m_entries[i].pidl.get())), true);
                    return;
                }
            return;
        }
        if (typed.size() == 1) {
            const std::string path = inFolder(typed[0]);
            // A bare pattern such as *.log filters the current folder and is no file to choose.
            if (hasWildcard(typed[0]) && typed[0].find('/') == std::string::npos) {
                m_pattern = typed[0];
                fillList();
                return;
            }
            // A typed folder is opened, not returned. The edit is emptied so that the next OK does
            // not open the same name again.
            if (isDirectory(path)) {
                std::string absolute = path;
                plat::makeAbsolutePath(path, absolute);
                if (Pidl folder{plat::pidlFromPath(absolute)}) {
                    m_nameEdit->SetText("");
                    showFolder(std::move(folder), true);
                }
                return;
            }
        }
        std::vector<std::string> paths;
        for (std::string name : typed) {
            // In a save dialog with the extension txt, bericht becomes bericht.txt, while
            // bericht.doc stays. This comes before the checks, so the question about replacing
            // concerns the file that will be returned.
            if (m_save && m_ofn.lpstrDefExt && *m_ofn.lpstrDefExt && !hasExtension(name))
                name += std::string(".") + m_ofn.lpstrDefExt;
            paths.push_back(inFolder(name));
        }
        for (const std::string& path : paths) {
            // The part before the last slash, but at least one character: /home/a/x.txt gives
            // /home/a, and /x.txt gives the root rather than an empty text.
            const std::string folder = path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
            // Saving needs an existing folder whatever the flags say; opening checks it only when
            // a flag asks. The first path that fails ends the attempt with one message.
            if (((m_ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) || m_save) && !isDirectory(folder)) {
                ask(path + "\nDer Pfad existiert nicht.\nÜberprüfen Sie, ob der Pfad richtig angegeben wurde.",
                    MB_OK | MB_ICONWARNING);
                return;
            }
            if (!m_save && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !exists(path)) {
                ask(path.substr(path.rfind('/') + 1) +
                        "\nDatei nicht gefunden.\nÜberprüfen Sie, ob der richtige Dateiname angegeben wurde.",
                    MB_OK | MB_ICONWARNING);
                return;
            }
        }
        if (m_save && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && exists(paths[0])) {
            const std::string name = paths[0].substr(paths[0].rfind('/') + 1);
            // No is the default button, so Enter alone does not replace a file. Any answer but Yes
            // leads back to the name edit.
            if (ask(name + " ist bereits vorhanden.\nMöchten Sie sie ersetzen?",
                    MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
                m_nameEdit->SetFocus();
                return;
            }
        }
        // The hook sees the result in the record before it agrees.
        if (!writeResult(paths)) {
            // A buffer that is too short ends the dialog: the caller gets FALSE and finds the
            // reason in lastError.
            end(false);
            return;
        }
        // Any answer but 0 keeps the dialog open; the next OK writes the record anew.
        if (notify(CDN_FILEOK) != 0)
            return;
        // The current directory belongs to the whole process, so relative paths elsewhere follow
        // the chosen folder unless the caller sets OFN_NOCHANGEDIR.
        if (!(m_ofn.Flags & OFN_NOCHANGEDIR)) {
            const std::string& first = paths[0];
            const std::string folder = first.substr(0, std::max<std::size_t>(first.rfind('/'), 1));
            if (::chdir(folder.c_str()) != 0) {
                // The choice stands; only the current directory stays.
            }
        }
        end(true);
    }

    // The record's file buffer: one path, or with several names the folder,
    // NUL, the names each NUL-ended, and a final NUL. False (the dialog
    // fails) when it does not fit nMaxFile.
    bool writeResult(const std::vector<std::string>& paths)
    {
        std::string out;
        std::size_t offset = 0;
        if (paths.size() == 1) {
            out = paths[0];
            out.push_back('\0');
            // The index of the name: 8 in /home/a/x.txt. With several names it is that of the
            // first name behind the folder's NUL.
            offset = paths[0].rfind('/') + 1;
        } else {
            const std::string folder = folderPath();
            out = folder;
            out.push_back('\0');
            offset = out.size();
            for (const std::string& p : paths) {
                out += p.substr(p.rfind('/') + 1);
                out.push_back('\0');
            }
        }
        // Added for a single path too, so /home/a/x.txt, 13 characters long, needs an nMaxFile of
        // at least 15.
        out.push_back('\0');
        // Tested before the first write, so a result that does not fit leaves the record's fields
        // and buffer as they were.
        if (!m_ofn.lpstrFile || out.size() > m_ofn.nMaxFile) {
            lastError = FNERR_BUFFERTOOSMALL;
            return false;
        }
        std::memcpy(m_ofn.lpstrFile, out.data(), out.size());
        m_ofn.nFileOffset = WORD(std::min<std::size_t>(offset, 0xFFFF));
        m_ofn.nFileExtension = 0;
        if (paths.size() == 1) {
            const std::string& p = paths[0];
            const std::size_t dot = p.rfind('.');
            // The dot must lie behind the name's first character: /home/a/x.txt gives 10, the
            // index of the t, while /a.b/c and /home/a/.profile keep 0.
            if (dot != std::string::npos && dot > offset)
                m_ofn.nFileExtension = WORD(std::min<std::size_t>(dot + 1, 0xFFFF));
            if (m_ofn.lpstrFileTitle && m_ofn.nMaxFileTitle > 0) {
                const std::string title = p.substr(offset);
                // One place is kept for the NUL; a longer title is cut, not refused.
                const std::size_t n = std::min<std::size_t>(title.size(), m_ofn.nMaxFileTitle - 1);
                std::memcpy(m_ofn.lpstrFileTitle, title.data(), n);
                m_ofn.lpstrFileTitle[n] = 0;
            }
        }
        if (!m_filters.empty())
            m_ofn.nFilterIndex = DWORD(m_filter + 1);
        return true;
    }

    // ---- scripted steps --------------------------------------------------

    TListItem* itemNamed(const std::string& name)
    {
        for (int i = 0; i < m_list->GetItems()->GetCount(); ++i) {
            TListItem* item = m_list->GetItems()->GetItem(i);
            // Captions are compared exactly, case included, and the first match is taken.
            if (name == item->GetCaption().c_str())
                return item;
        }
        return nullptr;
    }

    // Writes the reason to the script's output and returns false, so a step can leave with return
    // fail(...).
    bool fail(const std::string& why)
    {
        scriptOutput("error " + why);
        return false;
    }

    // Carries out one step of a modal script by the same methods that serve the controls, so
    // checks and hook notices are the same as for a user. An empty step succeeds; an unknown verb
    // or a wrong number of words ends in fail().
    bool step(const char* raw)
    {
        const std::string text = raw ? raw : "";
        const std::vector<std::string> w = stepWords(text);
        if (w.empty())
            return true;
        const std::string& verb = w[0];
        if (verb == "folder" && w.size() == 2) {
            Pidl target;
            if (w[1] == "Arbeitsplatz") {
                LPITEMIDLIST drives = nullptr;
                // The shell allocates this list, and target takes it over.
                if (SUCCEEDED(SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &drives)))
                    target.reset(drives);
            } else if (isDirectory(w[1])) {
                std::string absolute = w[1];
                plat::makeAbsolutePath(w[1], absolute);
                target.reset(plat::pidlFromPath(absolute));
            }
            if (!target)
                return fail("no folder " + w[1]);
            showFolder(std::move(target), true);
            return true;
        }
        if (verb == "select" && w.size() >= 2) {
            // Ctrl-clicks: the first starts anew, the others add (or, on a
            // selected item, take away); without multiple selection every
            // click replaces the selection.
            for (std::size_t i = 1; i < w.size(); ++i) {
                TListItem* item = itemNamed(w[i]);
                // Clicks made before the missing name are not undone.
                if (!item)
                    return fail("no item " + w[i]);
                if (i == 1 || !m_list->GetMultiSelect()) {
                    for (int k = 0; k < m_list->GetItems()->GetCount(); ++k)
                        if (m_list->GetItems()->GetItem(k) != item)
                            m_list->GetItems()->GetItem(k)->SetSelected(false);
                    item->SetSelected(true);
                } else {
                    item->SetSelected(!item->GetSelected());
                }
                item->SetFocused(true);
                m_focusedName = w[i];
                // Called at once instead of waiting for the posted check, so the name edit is up
                // to date for the next step and each click is a change of its own for the hook.
                selectionMayHaveChanged();
            }
            return true;
        }
        if (verb == "type") {
            // Takes the raw text behind the five characters of "type " and not the words, because
            // stepWords() would strip the quotes that mark several names.
            m_nameEdit->SetText(text.size() > 5 ? text.substr(5).c_str() : "");
            return true;
        }
        if (verb == "filter" && w.size() == 2) {
            const int n = std::atoi(w[1].c_str());
            if (n < 1 || std::size_t(n) > m_filters.size())
                return fail("no file type " + w[1]);
            m_typeCombo->SetItemIndex(n - 1);
            // Setting the index from code does not call OnChange, so the handler is called here.
            typeComboChange(nullptr);
            return true;
        }
        if (verb == "resize" && w.size() == 2) {
            const std::size_t comma = w[1].find(',');
            const int cw = std::atoi(w[1].substr(0, comma).c_str());
            const int ch = comma == std::string::npos ? 0 : std::atoi(w[1].substr(comma + 1).c_str());
            if (cw <= 0 || ch <= 0 || cw > 10000 || ch > 10000)
                return fail("resize takes W,H");
            const TRect client = GetClientRect();
            // W and H mean the client area, so the frame is added: a window 488 wide with a client
            // area of 480 becomes 608 wide for a W of 600.
            SetBounds(GetLeft(), GetTop(), cw + GetWidth() - client.Width(), ch + GetHeight() - client.Height());
            return true;
        }
        if (verb == "list" && w.size() == 1) {
            for (const Entry& e : m_entries)
                scriptOutput("list " + e.name + (e.folder ? "/" : ""));
            // Marks the end, which also tells an empty folder from a missing answer.
            scriptOutput("list end");
            return true;
        }
        if (w.size() == 1 && verb == "ok") {
            okClick(nullptr);
            return true;
        }
        if (w.size() == 1 && verb == "cancel") {
            cancelClick(nullptr);
            return true;
        }
        if (w.size() == 1 && verb == "close") {
            // Takes the way of the title bar's close button: the system command becomes WM_CLOSE,
            // which WndProc() treats as a cancel.
            SendMessageA(GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        }
        return fail("unknown step \"" + text + "\"");
    }

    // One line of the list. The name is the last part of the path, or the display name where there
    // is no usable path; pidl is absolute and owned by the entry.
    struct Entry {
        std::string name;
        std::string path;  // "" for virtual items
        bool folder = false;
        int icon = 0;
        Pidl pidl;
    };

    OPENFILENAMEA& m_ofn;
    bool m_save;
    std::vector<FilterEntry> m_filters;
    // The index into m_filters, counted from 0; the record's nFilterIndex is one higher.
    int m_filter = 0;
    std::string m_pattern;  // a wildcard typed into the name edit replaces the type's patterns
    Pidl m_folder;
    std::vector<Pidl> m_chain;  // the folder combo's folders
    std::vector<Entry> m_entries;
    // The selection as the hook was last told of it, by index into m_entries.
    std::set<std::size_t> m_selection;
    std::string m_focusedName;
    bool m_checkPosted = false;

    TLabel* m_lookInLabel = nullptr;
    TComboBox* m_folderCombo = nullptr;
    TImageList* m_images = nullptr;
    TListView* m_list = nullptr;
    TLabel* m_nameLabel = nullptr;
    TEdit* m_nameEdit = nullptr;
    TLabel* m_typeLabel = nullptr;
    TComboBox* m_typeCombo = nullptr;
    TButton* m_okButton = nullptr;
    TButton* m_cancelButton = nullptr;

    HWND m_hook = 0;
    int m_childHeight = 0;
    // Set once the form has its first size and the child's height is known.
    bool m_made = false;
    bool m_running = false;
    bool m_ok = false;
};

// The child dialog's procedure: the record's hook, called through its own type.
INT_PTR hookTrampoline(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    OPENFILENAMEA* ofn = nullptr;
    if (msg == WM_INITDIALOG) {
        ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
        // Kept one LONG_PTR behind DWLP_USER, which leaves DWLP_USER itself free for the hook's
        // own data.
        SetWindowLongPtrA(dialog, DWLP_USER + int(sizeof(LONG_PTR)), LONG_PTR(ofn));
    } else {
        ofn = reinterpret_cast<OPENFILENAMEA*>(GetWindowLongPtrA(dialog, DWLP_USER + int(sizeof(LONG_PTR))));
    }
    // Messages that come before WM_INITDIALOG find no record yet, and a template without a hook
    // has no procedure to call. FALSE leaves both to the default handling; TRUE for WM_INITDIALOG
    // lets the dialog set its focus.
    if (!ofn || !(ofn->Flags & OFN_ENABLEHOOK) || !ofn->lpfnHook)
        return msg == WM_INITDIALOG ? TRUE : FALSE;
    return INT_PTR(ofn->lpfnHook(dialog, msg, wParam, lParam));
}

bool recordUsable(const OPENFILENAMEA* ofn)
{
    if (!ofn)
        return false;
    // Both the full record and the older, shorter one are taken. The dialog must then use no field
    // that the shorter one lacks, such as FlagsEx.
    if (ofn->lStructSize != sizeof(OPENFILENAMEA) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A) {
        lastError = CDERR_STRUCTSIZE;
        return false;
    }
    // The result goes into this buffer, so a record without one is refused before a window
    // appears.
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        lastError = CDERR_INITIALIZATION;
        return false;
    }
    return true;
}

// FALSE covers both a cancel and a failure; lastError tells them apart, being 0 after a cancel.
// The library is initialised before the form is created, and the form is deleted once its loop has
// ended.
BOOL runFileDialog(LPOPENFILENAMEA ofn, bool save)
{
    lastError = 0;
    if (!recordUsable(ofn))
        return FALSE;
    Application->Initialize();
    auto* dialog = new FileDialog(*ofn, save);
    const BOOL result = dialog->run();
    delete dialog;
    return result;
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn)
{
    return runFileDialog(ofn, false);
}

BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn)
{
    return runFileDialog(ofn, true);
}

DWORD CommDlgExtendedError()
{
    return lastError;
}
