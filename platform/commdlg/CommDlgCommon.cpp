// What the file dialogs and the folder browser share.

#include "CommDlg_p.h"

#include <algorithm>

#include "CommDlgFile.h"
#include "VclApplication.h"
#include "PlatSystem.h"

namespace plat {

namespace {

DialogOutput& outputSink()
{
    // Allocated once and not deleted, so the sink still exists for code that runs while the
    // program exits.
    static DialogOutput* sink = new DialogOutput;
    return *sink;
}

}  // namespace

DialogOutput setCommonDialogOutput(DialogOutput sink)
{
    DialogOutput old = std::move(outputSink());
    outputSink() = std::move(sink);
    return old;
}

namespace commdlg {

void scriptOutput(const std::string& line)
{
    // Without a sink the line is dropped; calling an empty std::function would throw.
    if (outputSink())
        outputSink()(line);
}

std::vector<std::string> stepWords(const std::string& step)
{
    std::vector<std::string> words;
    std::size_t p = 0;
    while (p < step.size()) {
        while (p < step.size() && step[p] == ' ')
            ++p;
        if (p >= step.size())
            break;
        std::string word;
        // A quote counts only at the start of a word and has no escape; an unclosed one runs to
        // the end of the step. The step select "a b.txt" c gives the words select, a b.txt and c,
        // and "" gives an empty word.
        if (step[p] == '"') {
            const std::size_t close = step.find('"', p + 1);
            const std::size_t end = close == std::string::npos ? step.size() : close;
            word = step.substr(p + 1, end - p - 1);
            p = close == std::string::npos ? end : close + 1;
        } else {
            const std::size_t end = std::min(step.find(' ', p), step.size());
            word = step.substr(p, end - p);
            p = end;
        }
        words.push_back(word);
    }
    return words;
}

HWND topLevelOwner(HWND owner)
{
    // The climb ends at the first window without WS_CHILD, so a dialog opened from a control is
    // owned by the window around that control; 0 stays 0.
    while (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD))
        owner = GetParent(owner);
    return owner;
}

namespace {

// Over the middle of a shown owner, else of the work area, and inside the
// work area where it fits.
void centreOnOwner(TCustomForm* form, HWND owner)
{
    const plat::ScreenMetrics m = plat::screenMetrics();
    const RECT work{m.workLeft, m.workTop, m.workRight, m.workBottom};
    RECT area = work;
    RECT base{};
    if (owner && IsWindowVisible(owner) && !IsIconic(owner) && GetWindowRect(owner, &base) && base.right > base.left &&
        base.bottom > base.top)
        area = base;
    const int w = form->GetWidth(), h = form->GetHeight();
    int x = area.left + (area.right - area.left - w) / 2;
    int y = area.top + (area.bottom - area.top - h) / 2;
    // The outer max wins when the form is larger than the work area, so its top left corner stays
    // in view. Centred on a work area of 1280 by 1024, a form of 480 by 300 lands at (400, 362).
    x = std::max<int>(work.left, std::min<int>(x, work.right - w));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - h));
    form->SetBounds(x, y, w, h);
}

}  // namespace

void runDialogForm(TCustomForm* form, HWND owner, bool& running, std::function<void()> cancel,
                   const std::string& logText)
{
    form->Show();
    centreOnOwner(form, owner);
    plat::ModalLoop loop;
    loop.kind = plat::ModalKind::Dialog;
    loop.owner = owner;
    loop.window = form->GetHandle();
    loop.takeDefault = std::move(cancel);
    loop.logText = logText;
    loop.logCaption = "Dialog";
    loop.filter = [](const MSG& m) { return Application->filterMessage(m); };
    plat::runModal(loop, running);
    form->Hide();
}

}  // namespace commdlg
}  // namespace plat
