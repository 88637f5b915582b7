#pragma once
// What the file dialogs and the folder browser share: the modal run of their
// form and the words of a scripted step.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PlatModal.h"
#include "PlatShellFolder.h"
#include "VclForm.h"

namespace plat::commdlg {

// The size of a PIDL's item; items follow each other at any byte offset, so
// it is read bytewise.
inline USHORT itemBytes(LPCITEMIDLIST item)
{
    USHORT cb = 0;
    std::memcpy(&cb, item, sizeof cb);
    return cb;
}

// The words of a step: blanks separate them; a word in double quotes may
// hold blanks.
std::vector<std::string> stepWords(const std::string& step);

// Writes one line to the sink of the dialogs' scripted steps (setCommonDialogOutput).
void scriptOutput(const std::string& line);

// The top-level window that owns the dialog for owner (a child's top level).
HWND topLevelOwner(HWND owner);

// Shows form and runs the one modal loop over it until running turns false.
// Without a person and without a script the loop takes cancel (logging
// logText). The owner is disabled meanwhile.
void runDialogForm(TCustomForm* form, HWND owner, bool& running, std::function<void()> cancel,
                   const std::string& logText);

}  // namespace plat::commdlg
