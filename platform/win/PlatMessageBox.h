#pragma once
// The message box over the dialog manager: the button sets, icons, the help
// button, the default button and the answers. Button texts are German.
// Without a person to answer (the headless desktop), the box takes its
// default button and logs one line through the message sink, with
// " -> ANSWER" when the box offers a choice. Our own declarations with the
// meanings the windowing interface defines; only what our code uses.

#include <string>
#include <vector>

#include "PlatDialog.h"
#include "PlatMessage.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONERROR;
constexpr UINT MB_ICONHAND = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_HELP = 0x00004000;

// Shows the box over owner (0: none) and answers the id of the button
// pressed; 0 when the box could not be shown (a bad owner).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The system sound of that type (MB_OK: the default beep). There is no
// sound on this desktop: the beeps are counted, so that tests can tell a
// refused key. Always TRUE.
BOOL MessageBeep(UINT type);

namespace plat {

struct MessageBoxButton {
    std::string text;
    int id;
};

// The buttons of a box of that type, in order, and the index of its default.
std::vector<MessageBoxButton> messageBoxButtons(UINT type, std::size_t* defaultIndex);
// "IDOK", "IDCANCEL", "IDYES", ... for an answer.
const char* messageBoxAnswerName(int id);

// Makes plat::showMessage and plat::askMessage show real message boxes
// (MB_TASKMODAL, without owner), so that a person sees the debug and error
// boxes too; the desktop installs it when a person can answer (the X11
// backend). Messages from a thread other than the desktop's go on to the
// sink installed before, which this returns.
MessageSink* installMessageBoxSink();

// How many times MessageBeep was called in this process.
unsigned beepCount();

}  // namespace plat
