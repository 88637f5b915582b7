#pragma once
// The program's open and save dialogs over the common file dialogs: the
// filter with its index (1-based for opening, 0-based for saving), the
// folder shown, and the names chosen.

#include "GFileName.h"
#include "GString.h"
#include "VclDialogs.h"

class OpenDialogEx {
public:
    OpenDialogEx(TComponent* owner, bool multiSelect);
    ~OpenDialogEx();
    OpenDialogEx(const OpenDialogEx&) = delete;
    OpenDialogEx& operator=(const OpenDialogEx&) = delete;

    void setFilter(const GString& filter);
    void setFilterIndex(int index);
    int filterIndex() const;
    // True when names were chosen; browserPressed (when given) tells
    // whether the Browser button ended the dialog, which it has not yet.
    bool execute(bool* browserPressed = nullptr);
    // The folder shown when the Browser button ended the dialog.
    GFileName browserPath() const { return m_browserPath; }
    // The folder the dialog showed (with a separator at its end).
    GFileName folder() const;
    GStringVector fileNames() const;
    TOpenDialog* dialog() const { return m_dialog; }

private:
    TOpenDialog* m_dialog;
    GFileName m_browserPath;
};

class SaveDialogEx {
public:
    explicit SaveDialogEx(TComponent* owner);
    ~SaveDialogEx();
    SaveDialogEx(const SaveDialogEx&) = delete;
    SaveDialogEx& operator=(const SaveDialogEx&) = delete;

    void setFilter(const GString& filter);
    void setFilterIndex(int index);
    int filterIndex() const;
    void setFolder(const GFileName& folder);
    GFileName folder() const;
    void setFileName(const GString& name);
    GFileName fileName() const;
    bool execute();
    TSaveDialog* dialog() const { return m_dialog; }

private:
    TSaveDialog* m_dialog;
};
