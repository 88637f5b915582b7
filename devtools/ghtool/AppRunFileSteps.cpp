// The steps of ghtool app-run for the pictures' life in the main window: a
// window's picture written as a picture record, an effect started on the
// active picture, the two screenshot entries with a small captured picture,
// a hot key sent to the main window, and the window's size range.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "AppRun.h"
#include "Capture.h"
#include "Core.h"
#include "GImageFormat.h"
#include "GhTool.h"
#include "Layer.h"
#include "MainForm.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PictureFramePanel.h"
#include "PlatWinMessages.h"
#include "PlatWindow.h"
#include "VclApplication.h"

namespace ghtool {
namespace {

// Runs commands on whole pictures and on the main window: saving a window's picture as a record,
// starting an effect, handing over a captured picture, sending a hot key and waiting for windows.
// Arguments are split by argumentWords and numbers read by parseInt; a wrong count or range
// returns false before anything is done. Results and failures of a well-formed command go to the
// standard output, and the step then returns true.
std::vector<std::string> argumentWords(const std::string& text)
{
    std::vector<std::string> out;
    // Empty words from repeated spaces are dropped, so "0  a.rec" still counts as two words. A
    // file or folder name with a space in it would count as several.
    for (const std::string& w : splitText(text, ' '))
        if (!w.empty())
            out.push_back(w);
    return out;
}

// The 4 x 3 picture the capture steps hand over: a row of colours.
GH::Picture* capturedPicture()
{
    // Created with new and returned as a plain pointer, so the caller has to see to its release.
    auto* picture = new GH::Picture(GSize(4, 3));
    picture->background()->fill(GColor(200, 100, 50, 255));
    return picture;
}

bool stepRecord(const std::string& argument)
{
    const std::vector<std::string> w = argumentWords(argument);
    long long index = 0;
    // A negative index must be stopped here, since it is later cast to an unsigned type to pick
    // the frame.
    if (w.size() != 2 || !parseInt(w[0], index) || index < 0)
        return false;
    const GcPictureFramePanel* panel = theMainForm->framePanel;
    if (!panel || index >= panel->frameCount()) {
        std::printf("record: no window %lld\n", index);
        return true;
    }
    const GH::Picture* picture = panel->frames()[std::size_t(index)]->getPicture();
    std::string error;
    // saveRecord provides the stream and the lambda writes the picture into it; on failure the
    // reason comes back in error.
    if (!saveRecord(w[1], [picture](GStream& out) { return picture->write(out); }, error))
        std::printf("record: %s\n", error.c_str());
    return true;
}

bool stepEffect(const std::string& argument)
{
    long long id = 0;
    if (!parseInt(argument, id) || id < 0 || id > 255)
        return false;
    // Without a core startEffect is not called, and the line says "refused" as well.
    const bool started = theCore && theCore->startEffect(4, EffectId(id), -1);
    std::printf("effect %lld %s\n", id, started ? "started" : "refused");
    return true;
}

bool stepCaptureSave(const std::string& argument)
{
    const std::vector<std::string> w = argumentWords(argument);
    long long format = 0;
    if (w.size() != 2 || !parseInt(w[1], format) || format <= 0 || format > 255)
        return false;
    GH::Picture* picture = capturedPicture();
    // The picture is only lent to this call and is deleted below. Its file name has to be read
    // before that, and an empty one prints no "saved" line.
    theMainForm->saveScreenshot(theMainForm, picture, GImageFormat(format), GFileName(w[0].c_str()));
    if (!picture->fileName().isEmpty())
        std::printf("saved %s\n", picture->fileName().c_str());
    delete picture;
    return true;
}

bool stepCaptureOpen(const std::string& argument)
{
    if (!argument.empty())
        return false;
    // Unlike capture-save, this step does not delete the picture after handing it over.
    theMainForm->openScreenshot(capturedPicture(), false);
    return true;
}

bool stepHotKey(const std::string& argument)
{
    long long id = 0;
    if (!parseInt(argument, id) || id < 0 || id > 0xFFFF)
        return false;
    // SendMessageA returns only after the window has handled the message, so comparing the count
    // before and after shows whether this key was taken as a capture key.
    const int before = theCaptureClass ? theCaptureClass->hotKeyCount() : 0;
    SendMessageA(theMainForm->GetHandle(), WM_HOTKEY, WPARAM(id), 0);
    if (theCaptureClass && theCaptureClass->hotKeyCount() != before)
        std::printf("capture\n");
    return true;
}

// Serves the program until it shows that many picture windows or the time
// is up, for commands that come from other processes meanwhile.
bool stepAwaitWindows(const std::string& argument)
{
    const std::vector<std::string> w = argumentWords(argument);
    long long count = 0, ms = 0;
    // The wait is at most 600000 ms, ten minutes. A count of 0 is already met and ends the wait at
    // once.
    if (w.size() != 2 || !parseInt(w[0], count) || !parseInt(w[1], ms) || ms < 0 || ms > 600000)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The form and its panel are tested on every pass, because handling messages may take them
    // away. The steady clock keeps the time limit independent of changes to the system time.
    // Running out of time is no error: the step returns true either way.
    while (theMainForm && theMainForm->framePanel && theMainForm->framePanel->frameCount() < count &&
           std::chrono::steady_clock::now() < end) {
        Application->ProcessMessages();
        // The short sleep keeps the loop from using a whole processor while it waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool printHandle(const std::string& argument)
{
    if (!argument.empty())
        return false;
    std::printf("handle %llx\n", static_cast<unsigned long long>(uintptr_t(theMainForm->GetHandle())));
    // Output to a pipe or file is buffered, so without the flush another process could wait for
    // the handle while this one keeps running.
    std::fflush(stdout);
    return true;
}

bool printSizeRange(const std::string& argument)
{
    if (!argument.empty())
        return false;
    const GcSizeRange r = theMainForm->getSizeRange();
    std::printf("sizerange min=%dx%d max=%dx%d\n", r.minWidth, r.minHeight, r.maxWidth, r.maxHeight);
    return true;
}

const AppRunStep kSteps[] = {
    {"record", "I FILE", stepRecord},
    {"effect", "ID", stepEffect},
    {"capture-save", "FOLDER FORMAT", stepCaptureSave},
    {"capture-open", "", stepCaptureOpen},
    {"hotkey", "ID", stepHotKey},
    {"await-windows", "N MS", stepAwaitWindows},
};
GHTOOL_APP_RUN_STEPS(kSteps);

const AppRunTopic kTopics[] = {
    {"sizerange", "", printSizeRange},
    {"handle", "", printHandle},
};
GHTOOL_APP_RUN_TOPICS(kTopics);

}  // namespace
}  // namespace ghtool
