#pragma once
// The class library's file dialogs: components that fill the open-file
// record from their properties, run the system dialog and read it back.

#include "VclObject.h"
#include "VclStrings.h"

enum TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofAllowMultiSelect,
    ofPathMustExist,
    ofFileMustExist,
    ofEnableSizing
};
using TOpenOptions = Set<TOpenOption, ofReadOnly, ofEnableSizing>;

class TOpenDialog : public TComponent {
    VCL_CLASS(TOpenDialog, TComponent)

public:
    explicit TOpenDialog(TComponent* owner);
    ~TOpenDialog() override;

    // "Name|Muster|Name|Muster" with or without a closing '|'; a pattern
    // lists several wildcards separated by ';'.
    const AnsiString& GetFilter() const { return m_filter; }
    void SetFilter(const AnsiString& filter) { m_filter = filter; }
    // 1-based; after Execute the type the user ended with.
    int GetFilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int index) { m_filterIndex = index; }
    TOpenOptions GetOptions() const { return m_options; }
    void SetOptions(TOpenOptions options) { m_options = options; }
    const AnsiString& GetTitle() const { return m_title; }
    void SetTitle(const AnsiString& title) { m_title = title; }
    // In: the name (or path) to start with; out: the first chosen path.
    const AnsiString& GetFileName() const { return m_fileName; }
    void SetFileName(const AnsiString& name) { m_fileName = name; }
    // Every chosen path (several with ofAllowMultiSelect).
    TStrings* GetFiles() const { return m_files; }
    const AnsiString& GetInitialDir() const { return m_initialDir; }
    void SetInitialDir(const AnsiString& dir) { m_initialDir = dir; }
    // Added to a name typed without an extension (the save dialog).
    const AnsiString& GetDefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const AnsiString& ext) { m_defaultExt = ext; }

    // Runs the dialog; true when files were chosen (FileName, Files and
    // FilterIndex then hold them), false on Cancel and on failure.
    virtual bool Execute();

protected:
    bool run(bool save);

private:
    AnsiString m_filter;
    int m_filterIndex = 1;
    TOpenOptions m_options = TOpenOptions() << ofHideReadOnly << ofEnableSizing;
    AnsiString m_title;
    AnsiString m_fileName;
    TStringList* m_files;
    AnsiString m_initialDir;
    AnsiString m_defaultExt;
};

class TSaveDialog : public TOpenDialog {
    VCL_CLASS(TSaveDialog, TOpenDialog)

public:
    explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
    bool Execute() override;
};
