/*
 * Translates the program's button sets, icons and results to and from the platform's message box
 * and shows it through the application object when there is one. The same box also serves as a
 * message sink: setting the application installs the sink, which turns messages and questions into
 * calls of showMessageBox or passes them on to the sink it displaced. The caption, the application
 * pointer and the sink are shared by the whole program, while the count of open boxes is kept per
 * thread.
 */
#include "GcMessageBox.h"

#include "GString.h"
#include "PlatDesktop.h"
#include "PlatMessage.h"
#include "PlatMessageBox.h"
#include "VclApplication.h"

namespace {

// Built on first use, so the caption can be set or read whatever the order in which other static
// objects are initialised.
GString& caption()
{
    static GString text;
    return text;
}

TApplication* g_application = nullptr;

// Boxes open on this thread: while one is up, what reaches the sink (the
// headless desktop's log line of the box itself) goes on to the sink before,
// instead of opening another box.
thread_local int t_boxDepth = 0;

MsgBoxIcon iconOf(plat::MessageIcon icon)
{
    switch (icon) {
    case plat::MessageIcon::Information: return msgIconInformation;
    case plat::MessageIcon::Warning: return msgIconWarning;
    case plat::MessageIcon::Stop: return msgIconError;
    case plat::MessageIcon::None: break;
    }
    return msgIconNone;
}

// Whatever is not shown as a box goes to the sink that was installed before, or to the standard
// error sink when there was none, so no message is dropped here.
class MessageBoxSink : public plat::MessageSink {
public:
    plat::MessageSink* before = nullptr;

    void show(const plat::Message& message) override
    {
        if (message.icon == plat::MessageIcon::None || !boxesHere()) {
            forward().show(message);
            return;
        }
        showMessageBox(message.text.c_str(), msgButtonsOk, iconOf(message.icon), false);
    }

    plat::MessageAnswer ask(const plat::Message& message, plat::MessageButtons buttons) override
    {
        if (!boxesHere())
            return forward().ask(message, buttons);
        // Any set other than YesNo is asked with three buttons, so a Cancel answer is then
        // possible.
        const MsgBoxButtons set = buttons == plat::MessageButtons::YesNo ? msgButtonsYesNo : msgButtonsYesNoCancel;
        switch (showMessageBox(message.text.c_str(), set, iconOf(message.icon), false)) {
        case msgResultYes: return plat::MessageAnswer::Yes;
        case msgResultNo: return plat::MessageAnswer::No;
        // Takes a closed box as well as one that could not be shown: the platform then answers 0,
        // which msgBoxResult turns into Cancel, even for a yes/no question.
        default: return plat::MessageAnswer::Cancel;
        }
    }

private:
    // Boxes belong to the desktop's thread; a message from another thread,
    // or one raised while a box is up, goes on to the sink before.
    static bool boxesHere() { return t_boxDepth == 0 && plat::isDesktopThread(); }
    plat::MessageSink& forward() { return before ? *before : plat::stderrMessageSink(); }
};

MessageBoxSink& sink()
{
    static MessageBoxSink s;
    return s;
}

}  // namespace

unsigned msgBoxFlags(MsgBoxButtons buttons, MsgBoxIcon icon, bool help)
{
    unsigned flags = MB_OK;
    switch (buttons) {
    case msgButtonsOkCancel: flags = MB_OKCANCEL; break;
    case msgButtonsRetryCancel: flags = MB_RETRYCANCEL; break;
    case msgButtonsYesNo: flags = MB_YESNO; break;
    case msgButtonsYesNoCancel: flags = MB_YESNOCANCEL; break;
    case msgButtonsCancelTryContinue: flags = MB_CANCELTRYCONTINUE; break;
    default: break;
    }
    if (help)
        flags |= MB_HELP;
    switch (icon) {
    case msgIconInformation: flags |= MB_ICONINFORMATION; break;
    case msgIconWarning: flags |= MB_ICONWARNING; break;
    case msgIconError: flags |= MB_ICONERROR; break;
    default: break;
    }
    return flags;
}

MsgBoxResult msgBoxResult(int answer)
{
    switch (answer) {
    case IDOK: return msgResultOk;
    case IDABORT: return msgResultAbort;
    case IDRETRY: return msgResultRetry;
    case IDIGNORE: return msgResultIgnore;
    case IDYES: return msgResultYes;
    case IDNO: return msgResultNo;
    case IDTRYAGAIN: return msgResultTryAgain;
    case IDCONTINUE: return msgResultContinue;
    default: return msgResultCancel;
    }
}

MsgBoxResult showMessageBox(const GString& text, MsgBoxButtons buttons, MsgBoxIcon icon, bool help)
{
    const UINT flags = msgBoxFlags(buttons, icon, help);
    // Counts through a local object so that the depth drops again on every way out, an exception
    // included; a count left above zero would keep later sink messages on this thread from getting
    // a box.
    struct Depth {
        Depth() { ++t_boxDepth; }
        ~Depth() { --t_boxDepth; }
    } depth;
    int answer = 0;
    if (g_application) {
        // Done before the box opens, because a box owned by a minimised application could wait for
        // its answer unseen.
        g_application->Restore();
        g_application->BringToFront();
        answer = g_application->MessageBox(text.c_str(), caption().c_str(), flags);
    } else {
        answer = MessageBoxA(0, text.c_str(), caption().c_str(), flags);
    }
    return msgBoxResult(answer);
}

void showErrorBox(const GString& text)
{
    showMessageBox(text, msgButtonsOk, msgIconError, false);
}

void setMessageBoxCaption(const GString& text)
{
    caption() = text;
}

void setMessageBoxApplication(TApplication* application)
{
    g_application = application;
    MessageBoxSink& ours = sink();
    if (application) {
        plat::MessageSink* previous = plat::setMessageSink(&ours);
        // When the application is set a second time, the sink replaced is this one. Storing it as
        // its own predecessor would make forwarding call itself without end.
        if (previous != &ours)
            ours.before = previous;
        return;
    }
    // Only our own sink is taken out: one installed over it since stays.
    plat::MessageSink* current = plat::setMessageSink(ours.before);
    // Swapping is how the current sink is found out. If it is another one it goes straight back,
    // and the stored predecessor is kept so that this sink can still forward when that one calls
    // it.
    if (current != &ours)
        plat::setMessageSink(current);
    else
        ours.before = nullptr;
}
