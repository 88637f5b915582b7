/*
 * Wraps the VCL open and save dialogs behind GString and GFileName. Callers set filter, folder or
 * name, run execute and then read the choice back; the state lives in the wrapped dialog, which
 * the wrapper creates and deletes. The filter index is passed through unchanged for opening but
 * shifted by one for saving.
 */
#include "FileDialogsEx.h"

#include "GContainers.h"
#include "VclStrings.h"

OpenDialogEx::OpenDialogEx(TComponent* owner, bool multiSelect) : m_dialog(new TOpenDialog(owner))
{
    TOpenOptions options = TOpenOptions() << ofHideReadOnly << ofFileMustExist << ofEnableSizing;
    if (multiSelect)
        options << ofAllowMultiSelect;
    m_dialog->SetOptions(options);
}

OpenDialogEx::~OpenDialogEx() { delete m_dialog; }

void OpenDialogEx::setFilter(const GString& filter) { m_dialog->SetFilter(filter.c_str()); }
void OpenDialogEx::setFilterIndex(int index) { m_dialog->SetFilterIndex(index); }
int OpenDialogEx::filterIndex() const { return m_dialog->GetFilterIndex(); }

bool OpenDialogEx::execute(bool* browserPressed)
{
    // Cleared before the dialog runs, so the caller does not read a stale value after a cancel.
    if (browserPressed)
        *browserPressed = false;
    return m_dialog->Execute();
}

// Uses the path of the first chosen file, as that is where the user ended up; without names it
// falls back to the initial directory.
GFileName OpenDialogEx::folder() const
{
    const GStringVector names = fileNames();
    if (!names.empty())
        return GFileName(names[0]).getPath();
    return GFileName(GString(m_dialog->GetInitialDir().c_str())).withSeparator();
}

GStringVector OpenDialogEx::fileNames() const
{
    GStringVector names;
    TStrings* files = m_dialog->GetFiles();
    for (int i = 0; files && i < files->GetCount(); ++i)
        names.push_back(GString(files->Get(i).c_str()));
    // An empty list can still come with a single file name set, which then becomes the one entry.
    if (names.empty() && !m_dialog->GetFileName().IsEmpty())
        names.push_back(GString(m_dialog->GetFileName().c_str()));
    return names;
}

SaveDialogEx::SaveDialogEx(TComponent* owner) : m_dialog(new TSaveDialog(owner))
{
    m_dialog->SetOptions(TOpenOptions() << ofHideReadOnly << ofOverwritePrompt << ofEnableSizing);
}

SaveDialogEx::~SaveDialogEx() { delete m_dialog; }

void SaveDialogEx::setFilter(const GString& filter) { m_dialog->SetFilter(filter.c_str()); }
// The common dialog counts its entries from 1.
void SaveDialogEx::setFilterIndex(int index) { m_dialog->SetFilterIndex(index + 1); }
// Undoes the shift of setFilterIndex: index 0 is stored as 1 and read back as 0.
int SaveDialogEx::filterIndex() const { return m_dialog->GetFilterIndex() - 1; }
void SaveDialogEx::setFolder(const GFileName& folder) { m_dialog->SetInitialDir(folder.c_str()); }
// Derived from the file name, not from the initial directory that setFolder sets.
GFileName SaveDialogEx::folder() const { return GFileName(GString(m_dialog->GetFileName().c_str())).getPath(); }
void SaveDialogEx::setFileName(const GString& name) { m_dialog->SetFileName(name.c_str()); }
GFileName SaveDialogEx::fileName() const { return GFileName(GString(m_dialog->GetFileName().c_str())); }
bool SaveDialogEx::execute() { return m_dialog->Execute(); }
