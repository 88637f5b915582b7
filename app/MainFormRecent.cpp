// The recent-file list of the File menu.

#include <algorithm>
#include <memory>
#include <vector>

#include "Config.h"
#include "Core.h"
#include "GIniFile.h"
#include "MainForm.h"
#include "VclMenu.h"

namespace {

// The list lives in this section as File1 (the newest) upwards; the menu is built from these keys
// afresh, so there is no copy in memory to keep in step.
const char* const kSection = "RecentFiles";
constexpr int kMaxRecentFiles = 30;

// RecentFilesNumber is stored as read; an edited one of two billion must not
// make every list operation read two billion keys.
int recentCount()
{
    return std::min(std::max(theConfig.recentFilesNumber, 0), kMaxRecentFiles);
}

GString keyOf(int n)
{
    GString key;
    key.format("File%d", n);
    return key;
}

// Hands the caller ownership of the opened file, or null when there is no core; callers test it
// before use.
std::unique_ptr<GIniFile> settingsFile()
{
    return std::unique_ptr<GIniFile>(theCore ? theCore->openProgramIni() : nullptr);
}

// A single & in a menu caption marks the access key, so "A & B.jpg" has to go in as "A && B.jpg"
// to show its ampersand.
GString doubledAmpersands(const GString& text)
{
    std::string out;
    for (const char* p = text.c_str(); *p; ++p) {
        out += *p;
        if (*p == '&')
            out += '&';
    }
    return GString(out.c_str());
}

GString singleAmpersands(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&')
            ++i;
    }
    return GString(out.c_str());
}

}  // namespace

// Works on a snapshot of the slots: files[i] holds File(i+1), so rewriting a key cannot disturb a
// value still to be moved. Only the first match counts.
void TMainForm::updateRecentFileList(const GString& path, bool remove)
{
    auto ini = settingsFile();
    if (!ini)
        return;
    const int n = recentCount();
    std::vector<GString> files;
    for (int i = 1; i <= n; ++i)
        files.push_back(ini->readString(kSection, keyOf(i), ""));
    int found = -1;
    for (int i = 0; i < n; ++i)
        if (files[size_t(i)] == path) {
            found = i;
            break;
        }
    if (remove) {
        if (found < 0)
            return;
        // Closes the gap by moving later entries up one slot, then blanks the last slot, which
        // would otherwise repeat its neighbour.
        for (int i = found; i + 1 < n; ++i)
            ini->writeString(kSection, keyOf(i + 1), files[size_t(i) + 1]);
        ini->writeString(kSection, keyOf(n), "");
    } else {
        if (n == 0 || found == 0)
            return;
        // A known path moves to the front and only the entries before it shift down. With the path
        // in File4, found is 3: File3, File2 and File1 go to File4, File3 and File2, then the path
        // to File1. A new path shifts the whole list and the last entry drops out.
        const int last = found > 0 ? found : n - 1;
        for (int i = last; i >= 1; --i)
            ini->writeString(kSection, keyOf(i + 1), files[size_t(i) - 1]);
        ini->writeString(kSection, keyOf(1), path);
    }
    UpdateRecentMenu();
}

void TMainForm::UpdateRecentMenu()
{
    TMenuItem* menu = Published<TMenuItem>(this, "MRUFilesMI");
    if (!menu)
        return;
    menu->Clear();
    auto ini = settingsFile();
    const int n = ini ? recentCount() : 0;
    for (int i = 1; i <= n; ++i) {
        // Empty slots are skipped but still count, so the numbers shown can have gaps.
        const GString file = ini->readString(kSection, keyOf(i), "");
        if (file.isEmpty())
            continue;
        auto* item = new TMenuItem(this);
        GString caption;
        caption.format("&%d ", i);
        item->SetCaption((caption + doubledAmpersands(file)).c_str());
        item->SetTag(i);
        item->OnClick = TNotifyEvent(this, &TMainForm::RecentFileClick);
        menu->Add(item);
    }
    menu->SetVisible(menu->GetCount() > 0);
}

void TMainForm::RecentFileClick(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item)
        return;
    const std::string caption = item->GetCaption().c_str();
    // The first blank ends the number, so blanks within the path survive: "&3 C:\My && Co\a.jpg"
    // gives "C:\My & Co\a.jpg".
    const size_t blank = caption.find(' ');
    if (blank == std::string::npos)
        return;
    const GString path = singleAmpersands(caption.substr(blank + 1));
    if (openRecentFile)
        openRecentFile(path);
}

// Going from 10 to 4 deletes File5 to File10. The menu then comes out right even if the
// configuration still holds the old length, because deleted keys read as empty.
int TMainForm::updateRecentFiles(int newLength, int oldLength)
{
    const int clamped = std::min(std::max(newLength, 0), kMaxRecentFiles);
    if (clamped < oldLength) {
        if (auto ini = settingsFile()) {
            const int last = std::min(oldLength, kMaxRecentFiles);
            for (int i = clamped + 1; i <= last; ++i)
                ini->deleteKey(kSection, keyOf(i));
        }
        UpdateRecentMenu();
    }
    return clamped;
}
