// Opening, creating, saving and closing pictures in the main window, and the
// messages other programs and the desktop send it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Capture.h"
#include "Config.h"
#include "Core.h"
#include "CoreTestKit.h"
#include "GIniFile.h"
#include "GResString.h"
#include "GcMessageDlg.h"
#include "LoaderSrv.h"
#include "MainForm.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureKinds.h"
#include "PlatCopyData.h"
#include "PlatDialog.h"
#include "PlatFileDrop.h"
#include "PlatMessage.h"
#include "PlatModal.h"
#include "PlatWinMessages.h"
#include "PlatWindow.h"
#include "Selection.h"
#include "SkinFormEnv.h"
#include "SkinSrv.h"
#include "UpdateClient.h"
#include "UserLogSrv.h"
#include "VclApplication.h"

namespace {

using coretest::coreFormSkin;
using coretest::ProgramFolder;
using plat::ModalAction;

// The core over a scratch program folder and the main window over it.
class ShellFixture : public ::testing::Test {
protected:
    // The data folder is redirected before the configuration and the core are set up, so both
    // start with the scratch folder in place. The skin environment is saved before it is changed,
    // and the form comes last because it runs on the core.
    void SetUp() override
    {
        m_xdg.emplace("XDG_DATA_HOME", m_folder.path() + "xdg");
        theConfig = Config();
        m_core = coretest::startCore();
        m_env = skinFormEnv();
        skinFormEnv().formSkin = coreFormSkin;
        form = new TMainForm(Application);
        form->SetVisible(true);
    }
    void TearDown() override
    {
        if (form) {
            // Changed pictures close without their question.
            for (TPicFrame* frame : form->framePanel->frames())
                frame->getPicture()->setModified(false);
            // The picture windows free themselves when they close, not with
            // the main window.
            EXPECT_TRUE(form->canClose());
            // Closing is finished by messages, so the queue is worked off while the form still
            // exists; the second round takes what the form's own destruction leaves behind.
            Application->ProcessMessages();
            delete form;
        }
        Application->ProcessMessages();
        skinFormEnv() = m_env;
        // Tests may leave an updater record behind. It is reached through theCore, so it has to go
        // before that pointer is cleared and the core destroyed.
        delete theCore->updaterData;
        theCore->updaterData = nullptr;
        theCore = nullptr;
        m_core.reset();
        m_xdg.reset();
    }

    // Used as a prefix with no separator added, so it relies on the folder's path ending in a
    // slash.
    std::string dir() const { return m_folder.path(); }

    // A picture file of the size, filled with one colour.
    std::string writePicture(const std::string& name, GImageFormat format, int w = 8, int h = 6,
                             uint32_t rgb = 0x336699)
    {
        GH::Picture picture{GSize(w, h)};
        // Splits 0xRRGGBB into its bytes and makes the picture opaque: 0x336699 becomes 0x33, 0x66
        // and 0x99.
        picture.background()->fill(GColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 0xFF));
        // A name that starts with a slash is taken as a full path. The test with very long folder
        // names needs that.
        const std::string path = name[0] == '/' ? name : dir() + name;
        // Saves through the core's own loader, where 0 means success. A failure is reported with
        // the path, but the path is returned all the same.
        EXPECT_EQ(theCore->loaderSrv->savePicture(path.c_str(), &picture, format, nullptr), 0) << path;
        return path;
    }

    int counter(const char* name) const { return theCore->userLogSrv->count(name); }

    // Reads the ini file afresh on each call, so a test sees what has reached the disk. File1 is
    // the latest entry, and a missing one gives an empty string.
    std::string recent(int i) const
    {
        GIniFile ini((m_folder.path() + "glimmerhaus.ini").c_str());
        return ini.readString("RecentFiles", ("File" + std::to_string(i)).c_str(), "").c_str();
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const plat::Message& m : m_messages.messages())
            out.push_back(m.text);
        return out;
    }

    int frames() const { return form->framePanel->frameCount(); }

    // Declared first and therefore destroyed last, so the folder outlives the members that work in
    // it.
    ProgramFolder m_folder;
    plat::ScopedMessageRecorder m_messages;
    std::unique_ptr<Core> m_core;
    TMainForm* form = nullptr;
    SkinFormEnv m_env;
    std::optional<ghtest::ScopedEnv> m_xdg;
};

// Adds nothing to the fixture; the class gives these tests a suite name of their own.
class OpenSave : public ShellFixture {};

// Answers the modal loops entered while it lives, one step each, and keeps
// what each loop would have said; loops beyond the steps take the default.
class Loops {
public:
    using Step = std::function<void(plat::ModalLoop&)>;
    explicit Loops(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        m_previous = plat::setModalHook([this](plat::ModalLoop& loop) {
            // The text is kept before the step runs, so texts counts each loop entered, including
            // those that take the default.
            texts.push_back(loop.logText);
            // The index has moved on before the step is called, so a loop opened from within a
            // step gets the next answer and not the same one again.
            if (m_next < m_steps.size())
                m_steps[m_next++](loop);
            else
                plat::takeModalDefault(loop);
        });
    }
    // Puts back the hook found on construction. Two of these may live at once: the later one
    // answers, and as it is destroyed first, the earlier hook returns.
    ~Loops() { plat::setModalHook(std::move(m_previous)); }
    std::vector<std::string> texts;

private:
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    plat::ModalHook m_previous;
};

// A button of the skinned message dialog (3 Overwrite/Yes, 4 Copy/No, 2 Cancel).
Loops::Step press(int kind)
{
    return [kind](plat::ModalLoop& loop) {
        // Finds the dialog object from the loop's window handle and ends it by setting its result,
        // without a click. Another kind of window fails the test here instead of being answered
        // wrongly.
        auto* dialog = dynamic_cast<GcMessageDlg*>(TWinControl::FindControl(loop.window));
        ASSERT_NE(dialog, nullptr);
        dialog->SetModalResult(kind == 3 ? mrYes : kind == 4 ? mrNo : mrCancel);
    };
}

// A button of the platform's message box, by its text.
Loops::Step box(const char* caption)
{
    return [caption](plat::ModalLoop& loop) {
        // A platform box has no dialog object to set a result on, so the answer is scheduled as a
        // click on the button with this caption.
        ASSERT_EQ(loop.kind, plat::ModalKind::MessageBox);
        plat::scheduleModalAnswer(loop, {ModalAction::clickCaption(caption)});
    };
}
class WindowMessages : public ShellFixture {};

std::string text(int id) { return LoadRStr(id).c_str(); }

TEST_F(OpenSave, AFileOpensOnceAndAnotherCaseIsAnotherFile)
{
    const std::string path = writePicture("bild.png", kFormatPNG);
    TPicFrame* first = form->openFile(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(frames(), 1);
    EXPECT_EQ(first->getPicture()->width(), 8);
    EXPECT_EQ(counter("OpenedImages"), 1);
    // The counter's name carries the number of open windows in three digits: the first picture
    // counts under 001, the second, further down, under 002.
    EXPECT_EQ(counter("OpenImageWinCount001"), 1);
    EXPECT_EQ(recent(1), path);

    // Again, and through another name of the same file: nothing new.
    EXPECT_EQ(form->openFile(path.c_str()), first);
    std::filesystem::create_symlink(path, dir() + "link.png");
    // The link has a different name but leads to the same file, so the window already open is
    // returned and nothing is counted.
    EXPECT_EQ(form->openFile((dir() + "link.png").c_str()), first);
    EXPECT_EQ(frames(), 1);
    EXPECT_EQ(counter("OpenedImages"), 1);

    // Another letter case names another file here.
    const std::string upper = writePicture("BILD.png", kFormatPNG, 5, 5);
    TPicFrame* second = form->openFile(upper.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getPicture()->width(), 5);
    EXPECT_EQ(counter("OpenImageWinCount002"), 1);
    EXPECT_EQ(recent(1), upper);
    EXPECT_EQ(recent(2), path);
    EXPECT_TRUE(texts().empty());
}

TEST_F(OpenSave, FilesThatCannotOpenShowTheirTextAndLeaveTheRecentList)
{
    // This file starts with a PNG signature and goes on with plain text, so recognising the type
    // is not enough: decoding has to fail as well. It ends in the same message as a file of no
    // picture type.
    m_folder.dir().write("bad.png", "\x89PNG\r\n\x1a\nthis is no picture");
    m_folder.dir().write("notes.txt", "plain text");
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"missing.jpg", "Datei \"" + dir() + "missing.jpg\" nicht gefunden!"},
        {"bad.png", text(49630)},
        {"notes.txt", text(49630)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        const std::string path = dir() + c.name;
        // The path is put into the recent list first and checked there; otherwise its absence
        // after the failed opening would prove nothing.
        form->updateRecentFileList(path.c_str(), false);
        ASSERT_EQ(recent(1), path);
        EXPECT_EQ(form->openFile(path.c_str()), nullptr);
        EXPECT_EQ(frames(), 0);
        ASSERT_FALSE(texts().empty());
        EXPECT_EQ(texts().back(), c.message);
        EXPECT_NE(recent(1), path);
    }
    EXPECT_EQ(counter("OpenedImages"), 0);
}

// Types the dialog's five fields (each edit's text selected on focus).
plat::ModalAnswer newDialogAnswer(const std::string& width, const std::string& height, const std::string& colour)
{
    plat::ModalAnswer answer;
    // Key codes of letters and digits equal their upper-case ASCII codes, hence toupper. The cast
    // keeps its argument in the range that toupper accepts.
    auto type = [&](const std::string& s) {
        for (char ch : s)
            answer.push_back(ModalAction::key(UINT(std::toupper(static_cast<unsigned char>(ch)))));
    };
    type(width);
    answer.push_back(ModalAction::key(VK_TAB));
    type(height);
    // Three tabs lead from the height past two fields, which keep their values, to the colour.
    for (int i = 0; i < 3; ++i)
        answer.push_back(ModalAction::key(VK_TAB));
    type(colour);
    answer.push_back(ModalAction::key(VK_RETURN));
    return answer;
}

TEST_F(OpenSave, NewPicturesTakeTheDialogsSizeAndColourAndANumberEvenWhenCancelled)
{
    {
        plat::ScopedModalScript script({newDialogAnswer("32", "24", "FF8000")});
        form->FileNew1Execute(form);
    }
    ASSERT_EQ(frames(), 1);
    GH::Picture* picture = form->getActivePicture();
    EXPECT_EQ(std::string(picture->fileName().c_str()), "Unbenannt1");
    EXPECT_EQ(picture->width(), 32);
    EXPECT_EQ(picture->height(), 24);
    // The six digits typed are the colour itself, and the picture is opaque: FF8000 becomes
    // 0xFFFF8000.
    EXPECT_EQ(picture->colorAt(GPoint(5, 5), true).getARGB(), 0xFFFF8000u);
    EXPECT_EQ(picture->format(), kFormatNone);
    EXPECT_EQ(counter("CreatedImages"), 1);

    {
        // Escape opens no window but uses up a number: this would have been Unbenannt2, which is
        // why the next picture is Unbenannt3.
        plat::ScopedModalScript script({{ModalAction::key(VK_ESCAPE)}});
        form->FileNew1Execute(form);
    }
    EXPECT_EQ(frames(), 1);
    {
        // Return alone accepts what the dialog offers: 640 x 480, filled with white.
        plat::ScopedModalScript script({{ModalAction::key(VK_RETURN)}});
        form->FileNew1Execute(form);
    }
    ASSERT_EQ(frames(), 2);
    picture = form->getActivePicture();
    EXPECT_EQ(std::string(picture->fileName().c_str()), "Unbenannt3");
    EXPECT_EQ(picture->width(), 640);
    EXPECT_EQ(picture->height(), 480);
    EXPECT_EQ(picture->colorAt(GPoint(0, 0), true).getARGB(), 0xFFFFFFFFu);

    // A new picture's Save goes through the Save-as dialog; Cancel writes nothing.
    plat::ScopedModalScript script({{ModalAction::step("cancel")}});
    form->FileSaveItemClick(form);
    ASSERT_EQ(script.seen().size(), 1u);
    EXPECT_EQ(script.seen()[0], plat::ModalKind::Dialog);
    EXPECT_EQ(counter("SavedImages"), 0);
    EXPECT_TRUE(texts().empty());
}

// Decodes a JPEG with djpeg: its size and the colour of its middle pixel.
bool djpeg(const std::string& path, int& w, int& h, int rgb[3])
{
    const std::string command = "djpeg -pnm '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::vector<unsigned char> bytes;
    unsigned char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    // pclose is called in either case, since it stands first in the condition. A failed djpeg or
    // an output too short to hold a picture counts as not decoded.
    if (pclose(pipe) != 0 || bytes.size() < 16)
        return false;
    int maxval = 0, offset = 0;
    // The header of a binary colour PNM holds width, height and the largest value. %n stores how
    // many characters were read and is not counted in the result, so success is 3.
    if (std::sscanf(reinterpret_cast<const char*>(bytes.data()), "P6 %d %d %d%n", &w, &h, &maxval, &offset) != 3)
        return false;
    // One whitespace character separates the header from the pixels, hence offset + 1. For 16 x 12
    // the middle pixel is number 6 * 16 + 8 = 104 and starts 312 bytes into the data.
    const std::size_t at = std::size_t(offset + 1) + std::size_t((h / 2) * w + w / 2) * 3;
    if (at + 3 > bytes.size())
        return false;
    for (int i = 0; i < 3; ++i)
        rgb[i] = bytes[at + i];
    return true;
}

TEST_F(OpenSave, SaveAsksOverwriteOrCopyAndTheCopyIsSavedAgainWithoutAsking)
{
    const std::string path = writePicture("bild.jpg", kFormatJPG, 16, 12, 0x3366CC);
    const std::string copy = dir() + "bild_gm.jpg";
    ASSERT_NE(form->openFile(path.c_str()), nullptr);
    GH::Picture* picture = form->getActivePicture();

    // "Abbrechen": nothing written, nothing shown.
    {
        Loops loops({press(2)});
        // The 3 is the result of a cancelled save; a completed one returns 0, as the test of the
        // remembered answers shows.
        EXPECT_EQ(form->saveFile(picture, 2), 3);
        EXPECT_EQ(loops.texts.size(), 1u);
    }
    EXPECT_FALSE(std::filesystem::exists(copy));

    // "Kopie anlegen" writes bild_gm.jpg and renames the picture.
    {
        Loops loops({press(4)});
        form->FileSaveItemClick(form);
        EXPECT_EQ(loops.texts.size(), 1u);
    }
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(std::string(picture->fileName().c_str()), copy);
    EXPECT_EQ(counter("SavedImages"), 1);
    int w = 0, h = 0, rgb[3] = {};
    if (djpeg(copy, w, h, rgb)) {
        EXPECT_EQ(w, 16);
        EXPECT_EQ(h, 12);
        // JPEG is lossy, so each channel may be off by up to 6.
        EXPECT_NEAR(rgb[0], 0x33, 6);
        EXPECT_NEAR(rgb[1], 0x66, 6);
        EXPECT_NEAR(rgb[2], 0xCC, 6);
    } else {
        ADD_FAILURE() << "djpeg could not decode " << copy;
    }

    // The next Save writes the copy again without the question.
    std::filesystem::remove(copy);
    {
        Loops loops({});
        form->FileSaveItemClick(form);
        // The copy was deleted just before, so its presence afterwards proves that it was written
        // anew, and the empty list proves that no question came up.
        EXPECT_TRUE(loops.texts.empty());
    }
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(counter("SavedImages"), 2);
    EXPECT_TRUE(texts().empty());
}

TEST_F(OpenSave, RememberedAnswersOfTheSaveQuestion)
{
    const struct {
        const char* name;
        int stored;
        size_t loops;  // the question shown
        bool copyWritten;
    } cases[] = {
        {"copy remembered", 4, 0, true},
        {"overwrite remembered", 3, 0, false},
        // A remembered Cancel would make every Save do nothing: it asks.
        {"cancel remembered", 2, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writePicture("foto.jpg", kFormatJPG);
        const std::string copy = dir() + "foto_gm.jpg";
        // Removes what the case before may have left, so that the copy's existence speaks for this
        // case alone.
        std::filesystem::remove(copy);
        GH::Picture* picture = form->openFile(path.c_str())->getPicture();
        GcMessageDlg::setStoredAnswer(1, c.stored);
        const auto before = std::filesystem::last_write_time(path);
        // Sets the file an hour back. An overwrite then shows as a newer time however coarse the
        // file system's clock is.
        std::filesystem::last_write_time(path, before - std::chrono::hours(1));
        {
            // The step is there in each case but is used only when the question appears;
            // loops.texts tells whether it did.
            Loops loops({press(4)});
            EXPECT_EQ(form->saveFile(picture, 2), 0);
            EXPECT_EQ(loops.texts.size(), c.loops);
        }
        EXPECT_EQ(std::filesystem::exists(copy), c.copyWritten);
        if (!c.copyWritten) {
            EXPECT_GT(std::filesystem::last_write_time(path), before - std::chrono::hours(1));
        }
        // The window has to be gone before the next case, because opening the path of a picture
        // still open would return the old window.
        form->getActivePictureFrame()->requestClose();
        Application->ProcessMessages();
        // The stored answer outlives the dialog, so it is cleared for the next case and for later
        // tests.
        GcMessageDlg::setStoredAnswer(1, 0);
    }
}

TEST_F(OpenSave, ADvdLayoutPicturesSaveClosesItsWindow)
{
    GH::Picture source{GSize(4, 4)};
    auto* picture = new GH::DVDLayoutAlphaPicture(source);
    ASSERT_NE(form->openPictureFrame(picture), nullptr);
    picture->setModified(true);
    EXPECT_TRUE(form->isDVDLayoutPictureActive());
    // Save on this kind of picture asks a question first. With "Nein" the window closes and
    // nothing is counted as saved.
    Loops loops({box("Nein")});
    form->FileSaveItemClick(form);
    Application->ProcessMessages();
    EXPECT_EQ(loops.texts.size(), 1u);
    EXPECT_EQ(frames(), 0);
    EXPECT_EQ(counter("SavedImages"), 0);
}

TEST_F(OpenSave, ScreenshotNamesCountOnWithoutOverwriting)
{
    // The next number is one above the highest present, written with at least three digits;
    // without a usable number it is 002. With 999 and 1000 both present the result is 1001, so the
    // numbers are compared by value: as text, 999 would come after 1000.
    const struct {
        const char* name;
        std::vector<std::string> present;
        const char* expected;
    } cases[] = {
        {"empty", {}, "Screenshot002.png"},
        {"after 017", {"Screenshot017.jpg"}, "Screenshot018.png"},
        {"lower case not counted", {"screenshot050.jpg"}, "Screenshot002.png"},
        {"after 999", {"Screenshot999.png"}, "Screenshot1000.png"},
        {"after 1000", {"Screenshot999.png", "Screenshot1000.png"}, "Screenshot1001.png"},
        {"no digits", {"Screenshotabc.png"}, "Screenshot002.png"},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so the files of one do not raise the numbers of the
        // next.
        const std::string folder = dir() + "shots" + std::to_string(i++) + "/";
        std::filesystem::create_directories(folder);
        for (const std::string& p : c.present)
            m_folder.dir().write(folder.substr(dir().size()) + p, "x");
        GH::Picture picture{GSize(4, 3)};
        picture.background()->fill(GColor(10, 20, 30, 255));
        form->saveScreenshot(form, &picture, kFormatPNG, folder.c_str());
        EXPECT_TRUE(std::filesystem::exists(folder + c.expected));
        EXPECT_EQ(std::string(picture.fileName().c_str()), folder + c.expected);
        // The files placed beforehand are one byte long, so a size still at 1 shows that the saved
        // picture did not replace them.
        for (const std::string& p : c.present)
            EXPECT_EQ(std::filesystem::file_size(folder + p), 1u) << p;
    }
    EXPECT_TRUE(texts().empty());

    GH::Picture picture{GSize(4, 3)};
    // The folder was never created: the save fails with one message and must not crash.
    form->saveScreenshot(form, &picture, kFormatPNG, (dir() + "nowhere/").c_str());
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0], text(50380));

    // A capture opened is an untitled, changed picture.
    form->openScreenshot(new GH::Picture(GSize(4, 3)), false);
    ASSERT_EQ(frames(), 1);
    EXPECT_EQ(std::string(form->getActivePicture()->fileName().c_str()), "Screenshot1");
    EXPECT_TRUE(form->getActivePicture()->isModified());
    EXPECT_EQ(counter("CapturedImages"), 1);
}

TEST_F(OpenSave, ExitAsksEveryWindowFirstAndACancelClosesNone)
{
    std::vector<GH::Picture*> pictures;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        pictures.push_back(form->openFile(writePicture(name, kFormatPNG).c_str())->getPicture());
        pictures.back()->setModified(true);
    }
    // Most recently activated first: c is asked first (No), then b (Cancel).
    Loops loops({box("Nein"), box("Abbrechen")});
    // All the questions come before any window closes, so a Cancel at the second one still leaves
    // the first window open.
    EXPECT_FALSE(form->canClose());
    // Closing takes effect through messages; working them off first makes the count of frames
    // below final.
    Application->ProcessMessages();
    const std::vector<std::string> asked = loops.texts;
    ASSERT_EQ(asked.size(), 2u);
    // (The loop's line carries the default answer after the question.)
    EXPECT_EQ(asked[0].rfind("Änderungen an c.png speichern?", 0), 0u) << asked[0];
    EXPECT_EQ(asked[1].rfind("Änderungen an b.png speichern?", 0), 0u) << asked[1];
    // Nothing closed: not c, answered No before b's Cancel, nor a, never asked.
    ASSERT_EQ(frames(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(form->framePanel->frames()[std::size_t(i)]->getPicture(), pictures[std::size_t(i)]);

    // Asked again, every window answering No: all close, none asked twice.
    Loops again({box("Nein"), box("Nein"), box("Nein")});
    EXPECT_TRUE(form->canClose());
    Application->ProcessMessages();
    EXPECT_EQ(again.texts.size(), 3u);
    EXPECT_EQ(frames(), 0);
}

// --- the window's messages ---

std::vector<uint8_t> pathRecord(const std::string& path, std::size_t size = 260)
{
    // The zero fill ends the string for a path shorter than the record; a longer one is cut at the
    // record's size. 260 bytes is the length commands 1 and 11 use for a path.
    std::vector<uint8_t> bytes(size, 0);
    std::memcpy(bytes.data(), path.data(), std::min(path.size(), size));
    return bytes;
}

void putInt(std::vector<uint8_t>& bytes, std::size_t at, int32_t v)
{
    // Lowest byte first: the caller 0x777 is stored as 77 07 00 00. The cast to unsigned keeps the
    // shifts well defined for negative values.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

std::vector<uint8_t> templateRecord(const std::string& path, uint32_t caller, ClipRect r)
{
    // The path takes 260 bytes, the caller's handle 4 and the rectangle four times 4, which makes
    // 280. The offsets below must stay in step with that layout.
    std::vector<uint8_t> bytes = pathRecord(path, 280);
    putInt(bytes, 260, int32_t(caller));
    putInt(bytes, 264, r.left);
    putInt(bytes, 268, r.top);
    putInt(bytes, 272, r.right);
    putInt(bytes, 276, r.bottom);
    return bytes;
}

LRESULT send(TMainForm* form, uint32_t command, const std::vector<uint8_t>& bytes)
{
    // SendMessageA returns after the window has handled the message, so the structure and the
    // bytes may live on the stack. The tests expect 1 for a command that was accepted and 0 for
    // one refused.
    COPYDATASTRUCT data{command, DWORD(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
    return SendMessageA(form->GetHandle(), WM_COPYDATA, 0, LPARAM(&data));
}

TEST_F(WindowMessages, CommandsRunOnlyWithWellFormedRecords)
{
    const std::string path = writePicture("bild.png", kFormatPNG);
    std::vector<uint8_t> unterminated(260, 'a');
    // The length must match exactly: 259 and 261 bytes are refused as well as none, and 260 bytes
    // without a closing zero too. The valid record comes last, so the cases before it can all
    // expect zero windows.
    const struct {
        const char* name;
        uint32_t command;
        std::vector<uint8_t> bytes;
        LRESULT result;
        int frames;
    } cases[] = {
        {"short", 1, pathRecord(path, 259), 0, 0},
        {"long", 1, pathRecord(path, 261), 0, 0},
        {"empty", 1, {}, 0, 0},
        {"unterminated", 1, unterminated, 0, 0},
        {"tutor record short", 3, pathRecord(path), 0, 0},
        {"updater close without updater", 100, {}, 0, 0},
        {"updater done without updater", 101, {}, 0, 0},
        {"open", 1, pathRecord(path), 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(send(form, c.command, c.bytes), c.result);
        EXPECT_EQ(frames(), c.frames);
    }
    EXPECT_TRUE(form->GetVisible());
    EXPECT_TRUE(texts().empty());
}

TEST_F(WindowMessages, AnOpenModalDialogRefusesUnlessTheUpdaterRuns)
{
    const std::string path = writePicture("bild.png", kFormatPNG);
    // A disabled main window stands for an open modal dialog.
    EnableWindow(form->GetHandle(), FALSE);
    EXPECT_EQ(send(form, 1, pathRecord(path)), 0);
    EXPECT_EQ(frames(), 0);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0], text(49336));

    // The updater keeps the window disabled; its record lets commands pass.
    theCore->updaterData = new AutoUpdateSharedData();
    EXPECT_EQ(send(form, 1, pathRecord(path)), 1);
    EXPECT_EQ(frames(), 1);
    // Command 101 ends the updater's run: its record is released and the window enabled again.
    EXPECT_EQ(send(form, 101, {}), 1);
    EXPECT_EQ(theCore->updaterData, nullptr);
    EXPECT_TRUE(IsWindowEnabled(form->GetHandle()));
}

// A modal mode of a tool, with a name for the refusal.
class CropLike : public GH::ModalSession {
public:
    // The smallest session that can run: it begins successfully and yields no result action. Its
    // name is what the refusal below must quote.
    explicit CropLike(GH::Picture* p) : ModalSession(p) {}
    GH::SessionType typeId() const override { return GH::kSessionCrop; }
    bool begin() override { return true; }
    GString name() const override { return "Beschneiden"; }
    GH::PictureAction* makeResultAction(bool, bool) override { return nullptr; }
};

TEST_F(WindowMessages, DropsOpenInOrderAndLongPathsWhole)
{
    // Three nested folders with names of 200 characters: each is short enough for a file system,
    // but together they take the path past 512 characters.
    std::string deep = dir();
    for (int i = 0; i < 3; ++i)
        deep += std::string(200, char('p' + i)) + "/";
    std::filesystem::create_directories(deep);
    // The widths 3, 4 and 5 tell the pictures apart, so the loop below can check that the windows
    // stand in the order of the drop.
    const std::vector<std::string> names = {writePicture("one.png", kFormatPNG, 3, 3),
                                            writePicture(deep + "two.png", kFormatPNG, 4, 4),
                                            writePicture("three.png", kFormatPNG, 5, 5)};
    ASSERT_GT(names[1].size(), 512u);
    // Cut at 511 bytes the long name would name its folder's start: a file
    // there must not open in its place.
    m_folder.dir().write(names[1].substr(dir().size(), 511 - dir().size()), "decoy");

    SendMessageA(form->GetHandle(), WM_DROPFILES, WPARAM(plat::makeDropFiles(names, POINT{1, 1}, false)), 0);
    ASSERT_EQ(frames(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(form->framePanel->frames()[i]->getPicture()->width(), 3 + i);
    EXPECT_TRUE(texts().empty());

    // While a modal mode runs, the drop is refused with its name.
    GH::Picture* active = form->getActivePicture();
    ASSERT_TRUE(active->beginModalSession(new CropLike(active)));
    const std::string other = writePicture("four.png", kFormatPNG);
    SendMessageA(form->GetHandle(), WM_DROPFILES, WPARAM(plat::makeDropFiles({other}, POINT{1, 1}, false)), 0);
    EXPECT_EQ(frames(), 3);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0], "Um weitere Bilder öffnen zu können muss erst der Modus 'Beschneiden' beendet werden!");
    // So are commands.
    EXPECT_EQ(send(form, 1, pathRecord(other)), 0);
    EXPECT_EQ(frames(), 3);
    // Ends the mode before TearDown asks the form whether it can close.
    active->endModalSession(2);
}

TEST_F(WindowMessages, TheTemplateEditorsThreeCases)
{
    const std::string path = writePicture("vorlage.png", kFormatPNG, 20, 10);
    // Catches the records the form sends, so a made-up window handle such as 0x777 can serve as
    // the caller.
    plat::CopyDataRecorder replies;

    // Missing: reply 5 with the path to the caller.
    const std::string missing = dir() + "fehlt.png";
    EXPECT_EQ(send(form, 11, templateRecord(missing, 0x777, ClipRect(0, 0, 2, 2))), 1);
    EXPECT_EQ(frames(), 0);
    ASSERT_EQ(replies.messages().size(), 1u);
    EXPECT_EQ(replies.messages()[0].target, HWND(0x777));
    EXPECT_EQ(replies.messages()[0].dwData, 5u);
    EXPECT_EQ(replies.messages()[0].payload, pathRecord(missing));

    // Loaded as a template-editor picture with the rectangle, normalised.
    EXPECT_EQ(send(form, 11, templateRecord(path, 0x777, ClipRect(8, 6, 2, 1))), 1);
    ASSERT_EQ(frames(), 1);
    GH::Picture* picture = form->getActivePicture();
    EXPECT_EQ(picture->kind(), pickind::TemplateEditor);
    EXPECT_EQ(form->templateEditorCaller(), HWND(0x777));
    // The corners came in reversed, as (8, 6, 2, 1); sorting left with right and top with bottom
    // gives (2, 1, 8, 6).
    EXPECT_EQ(picture->selection()->bounds(), ClipRect(2, 1, 8, 6));
    EXPECT_EQ(form->getSizeRange().minWidth, 640);
    EXPECT_EQ(form->getSizeRange().minHeight, 480);

    // A second rectangle replaces the selection in the same window.
    EXPECT_EQ(send(form, 11, templateRecord(path, 0x777, ClipRect(1, 1, 4, 3))), 1);
    EXPECT_EQ(frames(), 1);
    EXPECT_EQ(picture->selection()->bounds(), ClipRect(1, 1, 4, 3));

    // A plain picture of that file: the built-in text, no reply.
    const std::string plain = writePicture("plain.png", kFormatPNG);
    ASSERT_NE(form->openFile(plain.c_str()), nullptr);
    // Replies are compared with this count, since the missing file above has already produced one.
    const std::size_t before = replies.messages().size();
    EXPECT_EQ(send(form, 11, templateRecord(plain, 0x777, ClipRect(0, 0, 2, 2))), 1);
    EXPECT_EQ(frames(), 2);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0], "Die Datei " + plain + " ist bereits außerhalb des TemplateEditor-Kontext geöffnet!");
    EXPECT_EQ(replies.messages().size(), before);
}

TEST_F(WindowMessages, DvdLayoutCommandsOpenTheirKinds)
{
    const std::string path = writePicture("dvd.png", kFormatPNG, 6, 4);
    std::vector<uint8_t> record = pathRecord(path, 516);
    // Copies the 13 characters without a closing zero; the zero fill of the record ends the
    // string. The event name follows the 260 bytes of the path.
    std::memcpy(record.data() + 260, "gh-test-event", 13);
    EXPECT_EQ(send(form, 4, record), 1);
    ASSERT_EQ(frames(), 1);
    auto* picture = dynamic_cast<GH::DVDLayoutAlphaPicture*>(form->getActivePicture());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(std::string(picture->eventName().c_str()), "gh-test-event");
    EXPECT_EQ(counter("DVDLayoutAlpha"), 1);

    // Command 5 whose alpha file is missing opens nothing but counts.
    std::vector<uint8_t> background = pathRecord(path, 776);
    // The second path, the alpha file, starts at byte 260. The result is 1 although nothing opens:
    // it says that the record was well formed, not that a picture was loaded.
    std::memcpy(background.data() + 260, "/nowhere.png", 12);
    EXPECT_EQ(send(form, 5, background), 1);
    EXPECT_EQ(frames(), 1);
    EXPECT_EQ(counter("DVDLayoutBackground"), 1);
    std::vector<uint8_t> both = pathRecord(path, 776);
    // The same file serves as picture and as alpha, so both exist and have the same size.
    std::memcpy(both.data() + 260, path.data(), path.size());
    EXPECT_EQ(send(form, 5, both), 1);
    EXPECT_EQ(frames(), 2);
    EXPECT_EQ(form->getActivePicture()->kind(), pickind::DVDLayoutBackground);
    EXPECT_EQ(counter("DVDLayoutBackground"), 2);
}

TEST_F(WindowMessages, HotKeysAndKeys)
{
    // The count is compared with its value at the start. The first of the three identifiers raises
    // it, the other two leave it alone.
    const int before = theCaptureClass->hotKeyCount();
    SendMessageA(form->GetHandle(), WM_HOTKEY, 0xA000, 0);
    EXPECT_EQ(theCaptureClass->hotKeyCount(), before + 1);
    SendMessageA(form->GetHandle(), WM_HOTKEY, 0xA001, 0);
    SendMessageA(form->GetHandle(), WM_HOTKEY, 0x1000, 0);
    EXPECT_EQ(theCaptureClass->hotKeyCount(), before + 1);

    // A key sent to the main window itself does nothing.
    ASSERT_NE(form->openFile(writePicture("k.png", kFormatPNG).c_str()), nullptr);
    SendMessageA(form->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(frames(), 1);
}

}  // namespace

namespace {

// Only the updater's record lets command 100 through: it asks the main
// window to close, asking about changed pictures with Yes and No only. (Yes
// on an untitled picture opens Save as, whose Cancel keeps the program
// running for the test.)
TEST_F(WindowMessages, TheUpdatersCloseAsksWithoutCancel)
{
    form->openScreenshot(new GH::Picture(GSize(4, 3)), false);
    theCore->updaterData = new AutoUpdateSharedData();
    form->setEnabled(false);
    std::vector<std::vector<int>> buttons;
    std::vector<plat::ModalKind> kinds;
    // The hook works on the local lists by reference, so the earlier hook has to be put back
    // before they go out of scope.
    plat::ModalHook previous = plat::setModalHook([&](plat::ModalLoop& loop) {
        kinds.push_back(loop.kind);
        if (loop.kind != plat::ModalKind::MessageBox) {
            plat::scheduleModalAnswer(loop, {ModalAction::step("cancel")});
            return;
        }
        std::vector<int> ids;
        // Asks the box for each of the three buttons; a button that does not exist gives no text
        // and so stays out of the list.
        for (int id : {IDYES, IDNO, IDCANCEL}) {
            char text[64] = {0};
            if (GetDlgItemTextA(loop.window, id, text, int(sizeof text)) > 0)
                ids.push_back(id);
        }
        buttons.push_back(ids);
        plat::scheduleModalAnswer(loop, {ModalAction::clickCaption("Ja")});
    });
    EXPECT_EQ(send(form, 100, {}), 1);
    // The hook stays in place until the queue is empty, so a question that comes up only while
    // messages are handled is answered too.
    Application->ProcessMessages();
    plat::setModalHook(std::move(previous));
    EXPECT_EQ(theCore->updaterData, nullptr);
    EXPECT_TRUE(IsWindowEnabled(form->GetHandle()));
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0], (std::vector<int>{IDYES, IDNO}));
    // Two loops: the question, answered Yes, and the Save-as dialog that the untitled picture
    // needs. Its cancellation is why the window is still there.
    EXPECT_EQ(kinds.size(), 2u);
    EXPECT_EQ(frames(), 1);
    EXPECT_FALSE(form->saveQuestionHasCancel);
}

// Yes saves with the question of a copy; a failed or cancelled save keeps
// the window.
TEST_F(OpenSave, YesInTheCloseQuestionSavesAndKeepsTheWindowWhenThatFails)
{
    const std::string path = writePicture("zu.png", kFormatPNG);
    TPicFrame* frame = form->openFile(path.c_str());
    ASSERT_NE(frame, nullptr);
    frame->getPicture()->setModified(true);
    {
        // Yes leads on to the question of overwriting or copying. Cancelling that one means
        // nothing was saved, so the window must not close.
        Loops loops({box("Ja"), press(2)});
        EXPECT_FALSE(form->canClosePicture(frame));
        EXPECT_EQ(loops.texts.size(), 2u);
    }
    {
        Loops loops({box("Ja"), press(3)});
        EXPECT_TRUE(form->canClosePicture(frame));
    }
    // One save in all: the cancelled attempt is not counted, the overwrite is.
    EXPECT_EQ(counter("SavedImages"), 1);
    frame->getPicture()->setModified(true);
    {
        Loops loops({box("Abbrechen")});
        EXPECT_FALSE(form->canClosePicture(frame));
    }
}

}  // namespace

namespace {

TEST_F(OpenSave, ShortCutsNeedAWindowAndEndTheFullScreenView)
{
    // Calls the handler directly with a key message. The flag starts as false, so true can only
    // have been set by the handler.
    auto key = [&](WORD code) {
        TWMKey message{WM_KEYDOWN, code, 0, 0};
        bool handled = false;
        form->FormShortCut(message, handled);
        return handled;
    };
    EXPECT_FALSE(key(107));
    EXPECT_FALSE(key(27));
    ASSERT_NE(form->openFile(writePicture("kurz.png", kFormatPNG).c_str()), nullptr);
    // With a picture open, 107 and 109 are taken; 27 is left alone as long as there is no
    // full-screen view to end.
    const struct {
        WORD code;
        bool handled;
    } plain[] = {{107, true}, {109, true}, {27, false}, {120, false}, {65, false}};
    for (const auto& c : plain)
        EXPECT_EQ(key(c.code), c.handled) << c.code;

    auto* session = new GH::FullScreenSession();
    ASSERT_TRUE(theCore->sessionSrv->push(session));
    form->fullScreenSession = session;
    // During the full-screen view the roles change: 107 is no longer taken, while 27 ends the
    // session and clears the form's pointer to it. After that 107 works again.
    EXPECT_FALSE(key(107));
    EXPECT_TRUE(key(27));
    EXPECT_FALSE(theCore->sessionSrv->hasSession(GH::kSessionFullScreen));
    EXPECT_EQ(form->fullScreenSession, nullptr);
    EXPECT_TRUE(key(107));
}

}  // namespace
