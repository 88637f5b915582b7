// The pictures' life in the main window: a file or a new picture becomes a
// picture window, screen captures are named and stored, pictures are saved
// over their file or as a "_gm" copy, and the File menu's handlers.

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "AboutBox.h"
#include "Config.h"
#include "Core.h"
#include "EffectBrowser.h"
#include "FileDialogsEx.h"
#include "FileDlgFilter.h"
#include "GDirScan.h"
#include "GParamSet.h"
#include "GResString.h"
#include "GSystem.h"
#include "GcMessageBox.h"
#include "GcMessageDlg.h"
#include "GcSimple.h"
#include "LoaderSrv.h"
#include "MainForm.h"
#include "NewDialog.h"
#include "ObjectMgr.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureKinds.h"
#include "Promotion.h"
#include "Session.h"
#include "UserLogSrv.h"
#include "VclApplication.h"

namespace {

constexpr int kNotFound = 49357;
constexpr int kUnsupported = 50342;
constexpr int kNoLoader = 49630;
constexpr int kNoMemory = 50381;
constexpr int kSaveError = 49495;
constexpr int kBadFolder = 50380;
constexpr int kCopyQuestion = 50383;
constexpr int kOverwrite = 50446;
constexpr int kMakeCopy = 50447;
constexpr int kCancel = 49185;
constexpr int kScreenshot = 50000;
constexpr int kUntitled = 50105;

constexpr uint8_t kCopyQuestionId = 1;
constexpr int kAnswerOverwrite = 3;
constexpr int kAnswerCopy = 4;
constexpr int kAnswerCancel = 2;

const char* const kCopySuffix = "_gm";

void count(const GString& name)
{
    if (theCore && theCore->userLogSrv)
        theCore->userLogSrv->increment(name);
}

// Two names of one file: the same device and inode; names that do not
// stat are the same only byte for byte.
bool sameFile(const GString& a, const GString& b)
{
    // Equal names are settled before the file system is asked, so a file that no longer exists
    // still matches itself.
    if (a == b)
        return true;
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The decimal number after the prefix, every digit of it; -1 without one.
long long screenshotNumber(const GString& name, const GString& prefix)
{
    // The name must be longer than the prefix, so at least one character follows it.
    if (name.length() <= prefix.length() || name.left(prefix.length()) != prefix)
        return -1;
    const char* p = name.c_str() + prefix.length();
    // The cast matters, as isdigit is undefined for negative char values.
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return -1;
    long long n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        n = n * 10 + (*p - '0');
        // Tested after each digit, so the number cannot overflow however long the name is. Text
        // after the digits is ignored: the prefix followed by 007.png gives 7.
        if (n > 1000000000LL)
            return -1;
    }
    return n;
}

}  // namespace

// --- opening ---

TPicFrame* TMainForm::findPictureWindow(const GString& path) const
{
    if (!framePanel)
        return nullptr;
    for (TPicFrame* frame : framePanel->frames()) {
        GH::Picture* picture = frame->getPicture();
        // Pictures without a file name are skipped. The comparison goes by file, so a picture
        // opened through a link is found under its other path too.
        if (picture && !picture->fileName().isEmpty() && sameFile(picture->fileName(), path))
            return frame;
    }
    return nullptr;
}

TPicFrame* TMainForm::openFile(const GString& path)
{
    // 1
    if (TPicFrame* frame = findPictureWindow(path)) {
        // A file that is already open is only brought to the front. Loading it again would put a
        // second picture beside the one being edited.
        frame->bringToTop();
        framePanel->activate(frame);
        return frame;
    }
    // 2
    if (!fileExists(path)) {
        GString text;
        text.format(LoadRStr(kNotFound).c_str(), (GString("\"") + path + "\"").c_str());
        showErrorBox(text);
        updateRecentFileList(path, true);
        return nullptr;
    }
    // 3
    GH::Picture* picture = nullptr;
    // Without a loader service the result is a failure, so it takes the same path as a file that
    // would not load.
    const int result = theCore && theCore->loaderSrv
                           ? theCore->loaderSrv->loadPicture(path, &picture, pickind::Plain, theConfig.readExif,
                                                             true, nullptr)
                           : int(loadersrv::kFailed);
    if (result != loadersrv::kOk || !picture) {
        // The loader may hand over a picture and still report failure, so it is freed here;
        // deleting null does no harm.
        delete picture;
        showErrorBox(LoadRStr(result == loadersrv::kUnsupported ? kUnsupported : kNoLoader));
        updateRecentFileList(path, true);
        return nullptr;
    }
    // 4
    TPicFrame* frame = openPictureFrame(picture);
    // openPictureFrame leaves the picture to the caller when it returns null.
    if (!frame) {
        delete picture;
        return nullptr;
    }
    count("OpenedImages");
    updateRecentFileList(path, false);
    return frame;
}

// Null means that the picture still belongs to the caller, who must delete it. Every null return
// comes before the frame is created, so a picture is never left half attached to a window.
TPicFrame* TMainForm::openPictureFrame(GH::Picture* picture)
{
    if (!picture || !framePanel)
        return nullptr;
    // 1
    if (promotionDlg)
        promotionDlg->close();
    // 2
    if (!picture->beginDefaultSession())
        return nullptr;
    // 3
    picture->setUndoSettings(theConfig.undoSettings);
    // 4
    auto* frame = new TPicFrame(nullptr, picture, framePanel);
    framePanel->addFrame(frame);
    frame->registerDrop();
    // 5
    if (theCore && theCore->objectManager)
        theCore->objectManager->setPicture(picture);
    if (theCore && theCore->pictureBrowser)
        theCore->pictureBrowser->addPicture(picture);
    // 6
    GString counter;
    // The new frame has already been added and is included, so the third open window counts as
    // OpenImageWinCount003.
    counter.format("OpenImageWinCount%03d", framePanel->frameCount());
    count(counter);
    // 7
    picture->setOnPictureChangedByAction(
        new GFunctor2_void<TMainForm, GH::Picture*, GH::PictureAction*>(this, &TMainForm::pictureChanged));
    picture->setOnPictureChanged(new GFunctor1_void<TMainForm, GH::Picture*>(this, &TMainForm::layerSelected));
    frame->addListener(new GFunctor1_void<TMainForm, TPicFrame*>(this, &TMainForm::showZoom));
    // 8
    if (picture->layerCount() > 1)
        showObjectManager();
    // 9
    GH::ModalSession* session = picture->currentModalSession();
    const bool tutorial = session && (session->typeId() == GH::kSessionTutorMenu ||
                                      session->typeId() == GH::kSessionTutorPage);
    // Decided here but carried out after the window has been sized. A visible picture browser or a
    // tutorial session asks for the full area.
    const bool maximize = (picBrowserForm && picBrowserForm->isVisible()) || tutorial;
    // 10, before the window is maximised: the fit gives the same zoom either
    // way, and the size it gives the window is the one a restore brings back.
    if (theConfig.autoSize)
        fitPictureWindow(frame, false);
    else
        sizePictureWindow(frame);
    if (maximize)
        frame->maximize();
    // 11
    frame->show();
    return frame;
}

// Shows a picture at zoom 1 if it and the window's border fit into the frame area, and otherwise
// picks the zoom that makes it fit. With fitAlways the first case is skipped, so small pictures
// may be enlarged beyond 1.
void TMainForm::fitPictureWindow(TPicFrame* frame, bool fitAlways)
{
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture || !framePanel || picture->width() <= 0 || picture->height() <= 0)
        return;
    const GSize area = framePanel->getFrameAreaSize();
    const int ncw = frame->getNonClientWidth(false);
    const int nch = frame->getNonClientHeight(false);
    if (!fitAlways && picture->width() + ncw < area.width && picture->height() + nch < area.height) {
        frame->setZoomKeepCentre(1.0, true);
        sizePictureWindow(frame);
        return;
    }
    const double zx = double(area.width - ncw) / picture->width();
    // The smaller ratio wins so that both sides fit. With an area of 820 by 620 and borders of 20,
    // a picture of 1600 by 1000 gives 0.5 and 0.6, and so a zoom of 0.5.
    const double zy = double(area.height - nch) / picture->height();
    frame->setZoomKeepCentre(std::min(zx, zy), true);
}

void TMainForm::sizePictureWindow(TPicFrame* frame)
{
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    // A maximised window already fills its area and keeps its size.
    if (!picture || !framePanel || frame->isMaximized())
        return;
    const GSize content(int(picture->width() * frame->getZoom()), int(picture->height() * frame->getZoom()));
    const GSize area = framePanel->getFrameAreaSize();
    int width = content.width + frame->getNonClientWidth();
    int height = content.height + frame->getNonClientHeight();
    // The window may reach only to the edge of the area from where it stands: left 100 in an area
    // 800 wide allows at most 700. The outer max keeps a frame beyond the edge from getting a
    // negative width.
    width = std::max(0, std::min(width, area.width - frame->getLeft()));
    height = std::max(0, std::min(height, area.height - frame->getTop()));
    // The full content size is passed along with the possibly smaller window size, so the rest can
    // be reached by scrolling. The view starts at the upper left corner.
    frame->setSizeAndScroll(GSize(width, height), content, GPoint(0, 0));
}

// Takes over the picture: it ends up in a window or is deleted here, and the caller must not use
// it after a failure.
void TMainForm::openScreenshot(GH::Picture* picture, bool bringToFront)
{
    if (!picture)
        return;
    GString name;
    name.format("%s%d", LoadRStr(kScreenshot).c_str(), nextPictureNumber());
    picture->setFileName(name);
    // The capture exists only in memory so far, so it counts as changed from the start.
    picture->setModified(true);
    if (!openPictureFrame(picture)) {
        delete picture;
        return;
    }
    count("CapturedImages");
    if (bringToFront) {
        Application->BringToFront();
        Application->Restore();
    }
}

// Writes the capture to a file without opening a window. The picture is not freed here on any
// path, so it stays with the caller.
void TMainForm::saveScreenshot(SkinForm* owner, GH::Picture* picture, GImageFormat format,
                               const GFileName& folder)
{
    if (!picture || !theCore || !theCore->loaderSrv)
        return;
    const GFileName dir = folder.withSeparator();
    if (folder.isEmpty() || !dirExists(dir)) {
        if (owner)
            owner->bringToTop();
        showErrorBox(LoadRStr(kBadFolder));
        return;
    }
    const GString prefix = LoadRStr(kScreenshot);
    long long largest = 1;
    // Files without a number after the prefix give -1 and cannot lower the maximum. If the highest
    // file is 007, the search below begins at 008.
    for (GDirScan scan(dir + prefix + "*", true); scan.hasEntry(); scan.findNext())
        largest = std::max(largest, screenshotNumber(scan.fileName(), prefix));
    const GString extension = theCore->loaderSrv->defaultExtension(format);
    GFileName name;
    // A number beyond the largest may still be taken by a file of another
    // extension or one the scan did not match: never write over a file.
    for (long long n = largest + 1;; ++n) {
        GString candidate;
        candidate.format("%s%s%03lld.%s", dir.c_str(), prefix.c_str(), n, extension.c_str());
        // A folder of that name blocks it as well, so the loop goes on to the next number.
        if (!fileExists(candidate) && !dirExists(candidate)) {
            name = candidate;
            break;
        }
    }
    picture->setFileName(name);
    if (theCore->loaderSrv->savePicture(name, picture, format, nullptr) == loadersrv::kFailed) {
        // The owner is raised first so that the message appears with its window in front.
        if (owner)
            owner->bringToTop();
        showSaveError();
    }
}

// --- saving ---

int TMainForm::saveFile(GH::Picture* picture, uint8_t copyOption)
{
    if (!picture)
        return loadersrv::kFailed;
    const GFileName name = picture->fileName();
    // The name is passed as a copy, since saveFileAs may rename the picture while it is still
    // using that name.
    return saveFileAs(picture, name, GImageFormat(picture->format()), copyOption, true);
}

int TMainForm::saveFileAs(GH::Picture* picture, const GFileName& givenName, GImageFormat format,
                          uint8_t copyOption, bool update)
{
    if (!picture || !theCore || !theCore->loaderSrv)
        return loadersrv::kFailed;
    LoaderSrv& loader = *theCore->loaderSrv;
    // 1
    if (format == kFormatNone || !loader.canSave(format))
        return saveWithDialog(picture);
    // 2
    GFileName name = givenName;
    int result;
    if (picture->kind() == pickind::DVDLayoutAlpha) {
        // The two layout kinds are flattened before they are written and skip the question about a
        // copy. The alpha kind also asks the loader to encode the alpha channel.
        picture->flatten();
        GParamSet params;
        params.setBool("EncodeAlpha", true);
        result = loader.savePicture(name, picture, format, &params);
    } else if (picture->kind() == pickind::DVDLayoutBackground) {
        picture->flatten();
        result = loader.savePicture(name, picture, format, nullptr);
    } else {
        const GString base = name.getName(false);
        // A name such as photo_gm is already a copy, so it is saved over without asking.
        const bool isCopy = base.length() >= 3 && base.right(3) == kCopySuffix;
        if (copyOption == 2 && !isCopy) {
            // A remembered Cancel would make every Save do nothing for good.
            if (GcMessageDlg::getStoredAnswer(kCopyQuestionId) == kAnswerCancel)
                GcMessageDlg::setStoredAnswer(kCopyQuestionId, 0);
            GcMsgButtonVector buttons;
            buttons.push_back({kAnswerOverwrite, LoadRStr(kOverwrite)});
            buttons.push_back({kAnswerCopy, LoadRStr(kMakeCopy)});
            buttons.push_back({kAnswerCancel, LoadRStr(kCancel)});
            int answer;
            {
                // The block destroys the dialog before the file is written.
                GcMessageDlg dialog(this, LoadRStr(kCopyQuestion), kCopyQuestionId, 1, buttons);
                answer = dialog.execute();
            }
            // Any answer but the two known ones, such as a box closed another way, counts as
            // cancelling and leaves the file alone.
            if (answer != kAnswerOverwrite && answer != kAnswerCopy)
                return loadersrv::kCancelled;
            if (answer == kAnswerCopy) {
                const GString extension = name.getExtension();
                GFileName copy = name.getPath() + base + kCopySuffix;
                if (!extension.isEmpty())
                    copy = copy + "." + GFileName(name.getName(true)).right(extension.length());
                name = copy;
                picture->setFileName(name);
                if (TPicFrame* frame = getActivePictureFrame())
                    frame->updateCaption();
                if (theCore->pictureBrowser)
                    theCore->pictureBrowser->updateName(picture);
            }
        }
        result = loader.savePicture(name, picture, format, nullptr);
    }
    // 3
    if (result == loadersrv::kOk) {
        // The picture takes on the name and format only after a successful save and only if the
        // caller asks for it.
        if (update) {
            picture->setFormat(format);
            picture->setFileName(name);
        }
        count("SavedImages");
    }
    return result;
}

// Returns the same codes as saveFileAs, with kCancelled for a closed dialog, so callers can tell a
// cancelled save from a failed one. It shows no message itself.
int TMainForm::saveWithDialog(GH::Picture* picture)
{
    if (!picture || !theCore || !theCore->loaderSrv)
        return loadersrv::kFailed;
    LoaderSrv& loader = *theCore->loaderSrv;
    // 1
    SaveFileDlgFilter filter(loader);
    SaveDialogEx dialog(this);
    dialog.setFilter(filter.filter);
    // 2
    const GFileName current = picture->fileName();
    const GImageFormat format = GImageFormat(picture->format());
    int index;
    if (format != kFormatNone && loader.canSave(format) && filter.indexOf(format) >= 0) {
        dialog.setFileName(current);
        index = filter.indexOf(format);
    } else {
        // The old extension would not fit another format, so only the folder and the bare name are
        // offered.
        dialog.setFileName(current.getPath() + current.getName(false));
        index = filter.indexOf(theConfig.defaultSaveFormat);
    }
    // An edited default format may name no entry of the filter.
    dialog.setFilterIndex(std::max(index, 0));
    // 3
    const GFileName folder = current.getPath().isEmpty() ? theConfig.saveDir : current.getPath();
    dialog.setFolder(folder);
    GTmpCurDir curDir(folder);
    // 4
    if (!dialog.execute())
        return loadersrv::kCancelled;
    const int chosen = dialog.filterIndex();
    // An index outside the filter names no format, so it is treated like a cancelled dialog.
    if (chosen < 0 || chosen >= int(filter.formats.size()))
        return loadersrv::kCancelled;
    const GImageFormat chosenFormat = filter.formatAt(chosen);
    theConfig.defaultSaveFormat = chosenFormat;
    const GFileName name = dialog.fileName();
    theConfig.saveDir = name.getPath();
    // The user has just chosen the name, so option 0 leaves out the question about overwriting or
    // copying.
    const int result = saveFileAs(picture, name, chosenFormat, 0, true);
    if (result == loadersrv::kOk) {
        updateRecentFileList(name, false);
        if (theCore->pictureBrowser)
            theCore->pictureBrowser->updateName(picture);
    }
    return result;
}

void TMainForm::showSaveError()
{
    // The message, and on a line of its own what the file system said.
    GString text = LoadRStr(kSaveError);
    if (theCore && theCore->loaderSrv && !theCore->loaderSrv->lastError().isEmpty()) {
        text += "\n";
        text += theCore->loaderSrv->lastError();
    }
    showErrorBox(text);
}

// --- the File menu ---

void TMainForm::FileNew1Execute(TObject*)
{
    // 1
    GString name;
    name.format("%s%d", LoadRStr(kUntitled).c_str(), nextPictureNumber());
    // 2, 6
    std::unique_ptr<TNewDialog> dialog(new TNewDialog(this));
    if (dialog->ShowModal() != mrOk)
        return;
    // 3
    const int width = dialog->width();
    const int height = dialog->height();
    const uint32_t paper = dialog->paperColor();
    const int resX = dialog->resolutionX();
    const int resY = dialog->resolutionY();
    dialog.reset();
    // 4
    GH::Picture* picture = nullptr;
    // A size that is not positive and a failed allocation both leave the pointer null and lead to
    // the same message.
    try {
        if (width > 0 && height > 0)
            picture = new GH::Picture(GSize(width, height));
    } catch (...) {
        picture = nullptr;
    }
    if (!picture) {
        showErrorBox(LoadRStr(kNoMemory));
        return;
    }
    // 5
    picture->setResolution(double(resX), double(resY));
    picture->setFileName(name);
    // The paper colour holds red, green and blue from bit 16 downwards; the fill is always opaque.
    if (GH::Layer* background = picture->background())
        background->fill(GColor((paper >> 16) & 0xFF, (paper >> 8) & 0xFF, paper & 0xFF, 0xFF));
    if (!openPictureFrame(picture)) {
        delete picture;
        return;
    }
    count("CreatedImages");
}

void TMainForm::FileOpen1Execute(TObject*)
{
    if (!theCore || !theCore->loaderSrv)
        return;
    // 1
    OpenFileDlgFilter filter(*theCore->loaderSrv, true);
    OpenDialogEx dialog(this, true);
    dialog.setFilter(filter.filter);
    dialog.setFilterIndex(2);
    GStringVector names;
    {
        // The block limits the changed current folder to the dialog, so it has ended before the
        // files are opened.
        GTmpCurDir curDir(theConfig.loadDir);
        if (!dialog.execute())
            return;
        names = dialog.fileNames();
    }
    // 2
    if (names.empty())
        return;
    theConfig.loadDir = GFileName(names[0]).getPath();
    // Each file is opened by itself. One that fails shows its own message and the rest still
    // follow.
    for (const GString& path : names)
        openFile(path);
}

void TMainForm::FileSaveItemClick(TObject*)
{
    GH::Picture* picture = getActivePicture();
    if (!picture)
        return;
    // For a layout picture Save means closing its window; nothing is written directly from here.
    if (isDVDLayoutPictureActive()) {
        FileClose1Execute(this);
        return;
    }
    // Option 2 allows the question about a copy. Only a failure is reported, so a cancelled save
    // stays silent.
    if (saveFile(picture, 2) == loadersrv::kFailed)
        showSaveError();
}

void TMainForm::FileSaveAsItemClick(TObject*)
{
    TPicFrame* frame = getActivePictureFrame();
    if (!frame || !frame->getPicture())
        return;
    if (saveWithDialog(frame->getPicture()) == loadersrv::kFailed)
        showSaveError();
    // Done whatever the result, because the dialog path may have given the picture a new name.
    frame->updateCaption();
}

void TMainForm::FileClose1Execute(TObject*)
{
    if (TPicFrame* frame = getActivePictureFrame())
        frame->requestClose();
}

void TMainForm::HelpAbout1Execute(TObject*)
{
    const GString title = theCore ? theCore->getProgramTitle(true, true) : GString();
    std::unique_ptr<TAboutBox> box(new TAboutBox(this, title));
    box->ShowModal();
}

// --- the Selection menu ---

void TMainForm::SelectAllMIClick(TObject*)
{
    // The wait cursor covers the whole handler; a count follows only if the selection really
    // changed.
    GTmpWaitCursor wait;
    if (GH::Picture* picture = getActivePicture())
        if (picture->selectAll())
            count("SelAll");
}

void TMainForm::DelMaskMIClick(TObject*)
{
    GTmpWaitCursor wait;
    if (GH::Picture* picture = getActivePicture())
        if (picture->clearSelection())
            count("SelClear");
}

void TMainForm::InvertMaskMIClick(TObject*)
{
    GTmpWaitCursor wait;
    if (GH::Picture* picture = getActivePicture())
        if (picture->invertSelection())
            count("SelInvert");
}

void TMainForm::FormShortCut(TWMKey& message, bool& handled)
{
    if (!getActivePictureFrame())
        return;
    GH::SessionSrv* sessions = theCore ? theCore->sessionSrv : nullptr;
    // While the full screen session runs, only Escape (27) and F9 (120) are handled here, and they
    // end it. Other keys return at once, so the zoom keys below have no effect.
    if (sessions && sessions->hasSession(GH::kSessionFullScreen)) {
        if (message.CharCode == 27 || message.CharCode == 120) {
            // The service deletes the session it takes off.
            if (fullScreenSession && sessions->remove(fullScreenSession))
                fullScreenSession = nullptr;
            handled = true;
        }
        return;
    }
    // Key codes 107 and 109 are plus and minus on the number pad. Setting handled keeps the key
    // from being processed further.
    if (message.CharCode == 107) {
        ZoomInItemClick(this);
        handled = true;
    } else if (message.CharCode == 109) {
        ZoomOutItemClick(this);
        handled = true;
    }
}
