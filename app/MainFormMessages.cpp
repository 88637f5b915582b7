// The main window's own window procedure: the commands other programs (and
// a second start) send as WM_COPYDATA, the updater's answers, dropped files,
// the capture hot key and the scanner client's messages.
//
// A WM_COPYDATA payload may come from any process of the session, so a
// command runs only when its record has exactly the size of its kind and
// every text field ends inside the field.

#include <cstring>
#include <memory>
#include <vector>

#include "AppMain.h"
#include "Capture.h"
#include "Config.h"
#include "CopyDataRecords.h"
#include "Core.h"
#include "GParamSet.h"
#include "GResString.h"
#include "GcMessageBox.h"
#include "LayoutPrint.h"
#include "LoaderSrv.h"
#include "MainForm.h"
#include "PImport.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureKinds.h"
#include "PlatFileDrop.h"
#include "PlatWinMessages.h"
#include "UpdateClient.h"
#include "PlatWindow.h"
#include "UserLogSrv.h"
#include "VclApplication.h"
#include "VclMenu.h"

namespace {

constexpr int kDialogOpen = 49336;
constexpr UINT kTwainMessage = 1690;
constexpr WPARAM kCaptureHotKey = 0xA000;
// CopyDataRecord offsets count in bytes, and a second text or a number starts right after the
// first path, at kPathField.
constexpr std::size_t kPathField = CopyDataRecord::kPathField;
constexpr uint32_t kUpdaterClose = 100;
constexpr uint32_t kUpdaterDone = 101;
constexpr uint32_t kReplyNotLoaded = 5;

// Without a core or a log service the count is dropped and the command carries on.
void count(const char* name)
{
    if (theCore && theCore->userLogSrv)
        theCore->userLogSrv->increment(name);
}

// Loads one picture through the loader service and gives it to the caller, who must delete it or
// pass it on. Null stands for every failure: no core, no loader, or any result other than kOk.
GH::Picture* load(const GString& path, PictureKind kind, bool decodeAlpha)
{
    if (!theCore || !theCore->loaderSrv)
        return nullptr;
    GH::Picture* picture = nullptr;
    // Stays empty unless alpha decoding is wanted, so the loader then gets a null parameter set.
    // It is declared out here because it must outlive the loadPicture call.
    std::unique_ptr<GParamSet> params;
    if (decodeAlpha) {
        params = std::make_unique<GParamSet>();
        params->setBool("DecodeAlpha", true);
    }
    const int result = theCore->loaderSrv->loadPicture(path, &picture, kind, false, true, params.get());
    if (result != loadersrv::kOk) {
        // The out parameter may already hold a picture although the load failed; deleting null is
        // harmless.
        delete picture;
        return nullptr;
    }
    return picture;
}

}  // namespace

// Messages handled here return at once. Those that break out of the switch go to the scanner
// client while it is busy and then to the previous window procedure.
void TMainForm::SubClassWndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(message.LParam);
        if (data)
            message.Result = handleCopyData(HWND(message.WParam), *data);
        return;
    }
    // Swallowed: neither the scanner client nor oldWindowProc sees a key press that arrives here.
    case WM_KEYDOWN:
        return;
    case WM_DROPFILES: {
        const HDROP drop = HDROP(message.WParam);
        if (!refuseWhileModal()) {
            Application->BringToFront();
            // The index 0xFFFFFFFF asks for the number of dropped files instead of a name.
            const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
            std::vector<GString> names;
            for (UINT i = 0; i < count; ++i) {
                // Linux paths may be longer than any fixed buffer: ask the
                // length first so that no name is cut into another file's.
                const UINT length = DragQueryFileA(drop, i, nullptr, 0);
                if (length == 0)
                    continue;
                // The length leaves out the closing zero, hence one more byte: a name of 300
                // characters needs a buffer of 301.
                std::vector<char> buffer(std::size_t(length) + 1, '\0');
                if (DragQueryFileA(drop, i, buffer.data(), length + 1) != length)
                    continue;
                names.push_back(GString(buffer.data()));
            }
            // On a picture window the files become its layers; elsewhere
            // they open as pictures.
            POINT at{};
            TPicFrame* frame = nullptr;
            // The drop point comes in client coordinates while pictureFrameAt takes screen
            // coordinates. If either call fails, frame stays null and the files open as pictures.
            if (DragQueryPoint(drop, &at) && ::ClientToScreen(GetHandle(), &at))
                frame = pictureFrameAt(GPoint(at.x, at.y));
            if (frame)
                dropFilesOnFrame(frame, names, GPoint(at.x, at.y));
            else
                for (const GString& name : names)
                    openFile(name);
        }
        // Runs for a refused drop too, since the handle's memory is released only here.
        DragFinish(drop);
        return;
    }
    case WM_HOTKEY:
        if (message.WParam == kCaptureHotKey) {
            // The pointer is tested again after onHotKey, so the second check holds even if the
            // hot key ended the capture object.
            if (theCaptureClass)
                theCaptureClass->onHotKey();
            // A single capture by hot key ends with it.
            if (theCaptureClass && !theCaptureClass->repeats())
                endCaptureWait(nullptr);
            return;
        }
        break;
    case kTwainMessage:
        if (twainImport)
            twainImport->receiveImage(message);
        return;
    default:
        break;
    }
    // Only messages that broke out of the switch get here, and only while scannerBusy is set;
    // enableTwainItems clears it.
    if (twainImport && theConfig.scannerBusy)
        twainImport->processEvent(message);
    if (oldWindowProc)
        oldWindowProc(message);
}

// Answers 0 for a record that is refused and 1 for one that was accepted. The 1 does not promise a
// result: a picture that fails to load still gives 1.
LRESULT TMainForm::handleCopyData(HWND, const COPYDATASTRUCT& data)
{
    const uint32_t command = uint32_t(data.dwData);
    // Views the sender's data, which is valid only while this message is handled, so nothing may
    // keep a pointer into it.
    const CopyDataRecord record(command, data.lpData, data.cbData);
    if (!record.isWellFormed())
        return 0;
    // The updater's answers count only while the editor runs its updater;
    // anyone else could close the editor with them.
    if ((command == kUpdaterClose || command == kUpdaterDone) && !(theCore && theCore->updaterData))
        return 0;
    // 1
    Application->Restore();
    // 2
    if (!IsWindowEnabled(GetHandle()) && !(theCore && theCore->updaterData)) {
        showErrorBox(LoadRStr(kDialogOpen));
        Application->RestoreTopMosts();
        return 0;
    }
    // 3
    if (refuseWhileModal())
        return 0;
    // 4
    switch (command) {
    case cdOpenFile:
        openFile(record.text(0));
        break;
    case cdOpenForPrint:
        openInLayoutPrint(record.text(0));
        break;
    case cdOpenTutor:
        // The file opens first because startTutorByNumber puts its page on the picture that is
        // active at that moment.
        openFile(record.text(0));
        startTutorByNumber(record.int32(kPathField));
        break;
    case cdDvdLayout: {
        // The loaded picture is only the source and is freed at the end of the case. The new
        // layout picture belongs to its frame once openPictureFrame succeeds; otherwise it is
        // deleted here.
        std::unique_ptr<GH::Picture> loaded(load(record.text(0), pickind::Plain, true));
        if (loaded) {
            GH::DVDLayoutAlphaPicture* picture = nullptr;
            try {
                picture = new GH::DVDLayoutAlphaPicture(*loaded);
            } catch (...) {
                picture = nullptr;
            }
            if (picture) {
                picture->setEventName(record.text(kPathField));
                if (!openPictureFrame(picture))
                    delete picture;
            }
            count("DVDLayoutAlpha");
        }
        break;
    }
    case cdDvdLayoutBackground: {
        // Three fields follow each other: background path at 0, alpha path at kPathField, event
        // name at 2 * kPathField. Only the second picture is loaded with its alpha channel.
        std::unique_ptr<GH::Picture> background(load(record.text(0), pickind::Plain, false));
        if (!background)
            break;
        std::unique_ptr<GH::Picture> alpha(load(record.text(kPathField), pickind::Plain, true));
        if (alpha) {
            GH::DVDLayoutBackgroundPicture* picture = nullptr;
            try {
                picture = new GH::DVDLayoutBackgroundPicture(*background, *alpha);
            } catch (...) {
                picture = nullptr;
            }
            if (picture) {
                picture->setEventName(record.text(2 * kPathField));
                if (!openPictureFrame(picture))
                    delete picture;
            }
        }
        count("DVDLayoutBackground");
        break;
    }
    case cdSkinEditor:
        if (GH::Picture* picture = load(record.text(0), pickind::GcEditor, false))
            if (!openPictureFrame(picture))
                delete picture;
        break;
    case cdTemplateEditor: {
        const GString path = record.text(0);
        const HWND caller = HWND(uintptr_t(record.caller()));
        const ClipRect rect = record.rectangle();
        // A path that is already open is not loaded twice. Its window gets the new rectangle and
        // comes to the front, but only if it was opened as a template; otherwise the user gets a
        // message.
        if (TPicFrame* frame = findPictureWindow(path)) {
            if (frame->getPicture()->kind() == pickind::TemplateEditor) {
                frame->getPicture()->selectRectangleNoUndo(0, rect, 0);
                framePanel->activate(frame);
            } else {
                showErrorBox(GString("Die Datei ") + path + " ist bereits " +
                             "außerhalb des TemplateEditor-Kontext geöffnet!");
            }
            break;
        }
        GH::Picture* picture = load(path, pickind::TemplateEditor, false);
        // The cast gives null both for a failed load and for a picture of another class, so one
        // branch handles both and deletes whatever was loaded.
        auto* editor = dynamic_cast<GH::TemplateEditorPicture*>(picture);
        if (!editor) {
            delete picture;
            char reply[kPathField] = {};
            // The buffer starts zeroed and at most kPathField - 1 bytes are copied, so the reply
            // always ends in a zero. It goes out at full field size to the window named in the
            // record, not to the message's sender.
            std::strncpy(reply, path.c_str(), kPathField - 1);
            COPYDATASTRUCT answer{kReplyNotLoaded, DWORD(kPathField), reply};
            plat::sendCopyData(caller, GetHandle(), answer);
            break;
        }
        // The caller and the rectangle are set before the frame opens, so the picture is complete
        // when it is first shown.
        editor->setCallerWindow(caller);
        editor->selectRectangleNoUndo(0, rect, 0);
        if (!openPictureFrame(editor))
            delete editor;
        break;
    }
    case kUpdaterClose:
        // The record goes and the window is enabled, as on 101, then closes.
        endAutoUpdate();
        Application->BringToFront();
        closeForUpdate();
        break;
    case kUpdaterDone:
        endAutoUpdate();
        Application->BringToFront();
        break;
    default:
        break;
    }
    // 5
    return 1;
}

// Shows the print layout with one file in its list. ShowModal returns only when the window closes,
// so handleCopyData gives its answer after that.
void TMainForm::openInLayoutPrint(const GString& path)
{
    std::unique_ptr<TLayoutPrint> window;
    try {
        // If the window cannot be built, the command ends quietly.
        window.reset(new TLayoutPrint(this, false, nullptr));
    } catch (...) {
        return;
    }
    TFileListView* list = window->fileList();
    // The file is added between the begin and end calls, which must stay paired; the list is
    // scrolled only after the update has ended.
    list->beginAlbumUpdate();
    list->addFile(path);
    list->endAlbumUpdate();
    list->scrollBy(16, 0);
    window->ShowModal();
}

// Makes both scanner menu items usable again and ends the busy state, after which SubClassWndProc
// no longer passes messages to twainImport.
void TMainForm::enableTwainItems()
{
    Published<TMenuItem>(this, "SelectSourceItem")->SetEnabled(true);
    Published<TMenuItem>(this, "ScanItem")->SetEnabled(true);
    theConfig.scannerBusy = false;
}
