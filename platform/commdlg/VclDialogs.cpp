// The class library's file dialogs over GetOpenFileNameA and GetSaveFileNameA.

#include "VclDialogs.h"

#include <cstring>
#include <string>
#include <vector>

#include "CommDlgFile.h"
#include "VclApplication.h"

namespace {

// Room for one long path, or for a folder and many names.
constexpr std::size_t kSingleBuffer = 4096;
// Used only with ofAllowMultiSelect.
constexpr std::size_t kMultiBuffer = 65536;

// The filter text in the record's form: each '|' a NUL, ended by two NULs
// whether or not the text closes with a '|'.
std::string recordFilter(const std::string& filter)
{
    // "Text|*.txt" and "Text|*.txt|" both end up as "Text", NUL, "*.txt", NUL, NUL.
    std::string out = filter;
    for (char& c : out)
        if (c == '|')
            c = '\0';
    // An empty filter stays empty, which run() passes on as a null pointer.
    if (out.empty())
        return out;
    if (out.back() != '\0')
        out.push_back('\0');
    out.push_back('\0');
    return out;
}

}  // namespace

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner), m_files(new TStringList) {}

TOpenDialog::~TOpenDialog()
{
    delete m_files;
}

bool TOpenDialog::Execute()
{
    return run(false);
}

bool TSaveDialog::Execute()
{
    return run(true);
}

// Both Execute methods end here; save only selects the function called. A false return leaves the
// file name, the list and the filter index as they were.
bool TOpenDialog::run(bool save)
{
    const bool multi = m_options.Contains(ofAllowMultiSelect);
    std::vector<char> buffer(multi ? kMultiBuffer : kSingleBuffer, '\0');
    const std::string start = m_fileName.c_str();
    // Copying at most one byte less than the buffer holds keeps its last NUL.
    std::memcpy(buffer.data(), start.data(), std::min(start.size(), buffer.size() - 1));
    // These strings must outlive the call, because the record only points into them.
    const std::string filter = recordFilter(m_filter.c_str());
    const std::string title = m_title.c_str(), initialDir = m_initialDir.c_str(), defExt = m_defaultExt.c_str();

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetActiveWindow();
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    // Filters are counted from 1, so 0 or a negative index becomes the first.
    ofn.nFilterIndex = DWORD(m_filterIndex > 0 ? m_filterIndex : 1);
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = DWORD(buffer.size());
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
    ofn.Flags = OFN_EXPLORER;
    const struct {
        TOpenOption option;
        DWORD flag;
    } flags[] = {{ofOverwritePrompt, OFN_OVERWRITEPROMPT}, {ofHideReadOnly, OFN_HIDEREADONLY},
                 {ofNoChangeDir, OFN_NOCHANGEDIR},         {ofAllowMultiSelect, OFN_ALLOWMULTISELECT},
                 {ofPathMustExist, OFN_PATHMUSTEXIST},     {ofFileMustExist, OFN_FILEMUSTEXIST},
                 {ofEnableSizing, OFN_ENABLESIZING}};
    for (const auto& f : flags)
        if (m_options.Contains(f.option))
            ofn.Flags |= f.flag;

    const BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (!ok)
        return false;
    m_filterIndex = int(ofn.nFilterIndex);
    m_files->Clear();
    // One path, or a folder followed by names (the record's multi-select form).
    const char* first = buffer.data();
    // After a single path comes another NUL, even in multi-select mode, so an empty second text
    // means there is just one file.
    const char* next = first + std::strlen(first) + 1;
    if (!multi || !*next) {
        m_files->Add(first);
    } else {
        std::string folder = first;
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        // An empty name ends the list. "/a", "x.txt", "y.txt" become "/a/x.txt" and "/a/y.txt".
        for (const char* name = next; *name; name += std::strlen(name) + 1)
            m_files->Add((folder + name).c_str());
    }
    // With several files, the file name is the first of them.
    m_fileName = m_files->GetCount() > 0 ? m_files->Get(0) : AnsiString();
    return true;
}
