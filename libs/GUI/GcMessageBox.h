#pragma once
// The plain message box: the platform's box with the program's caption, a
// button set, an icon and an optional help button, for errors, warnings and
// yes/no questions all over the program.
//
// The lower subsystems ask their questions and report their errors through
// the platform's message sink (plat::askMessage, plat::showMessage). Once
// the core hands over the application object, this box is installed behind
// that sink, so every caller gets the one box with the one caption.

#include <cstdint>

class GString;
class TApplication;

enum MsgBoxButtons : uint8_t {
    msgButtonsOk = 0,
    msgButtonsOkCancel = 1,
    msgButtonsRetryCancel = 2,
    msgButtonsYesNo = 3,
    msgButtonsYesNoCancel = 4,
    msgButtonsCancelTryContinue = 5,
};

enum MsgBoxIcon : uint8_t {
    msgIconNone = 0,
    msgIconInformation = 1,
    msgIconWarning = 2,
    msgIconError = 3,
};

enum MsgBoxResult : uint8_t {
    msgResultOk = 0,
    msgResultCancel = 1,
    msgResultAbort = 2,
    msgResultYes = 3,
    msgResultNo = 4,
    msgResultContinue = 5,
    msgResultIgnore = 6,
    msgResultRetry = 7,
    msgResultTryAgain = 8,
};

// The platform's MB_* flags of a box: an unknown button set shows OK alone,
// an unknown icon none.
unsigned msgBoxFlags(MsgBoxButtons buttons, MsgBoxIcon icon, bool help);
// The result of the platform's answer (IDOK, IDYES, ...); every answer
// without its own result, IDCANCEL among them, is Cancel.
MsgBoxResult msgBoxResult(int answer);

// Restores the application when it is minimised and brings it to the front,
// then shows the box with the text and the stored caption and waits for the
// answer. Without an application object the box is shown without owner.
MsgBoxResult showMessageBox(const GString& text, MsgBoxButtons buttons, MsgBoxIcon icon, bool help = false);
// OK, the error icon, no help.
void showErrorBox(const GString& text);

// The caption of every box (empty until set); the core gives the program
// title with maker and version.
void setMessageBoxCaption(const GString& caption);

// The application object through which the boxes are shown. A non-null one
// also installs the box behind the platform's message sink (questions, and
// messages with an icon; messages without an icon, such as the debug
// messages, go on to the sink that was there before). Null removes it again.
void setMessageBoxApplication(TApplication* application);
