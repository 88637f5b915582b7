/*
 * Runs the common open and save dialogs without a user: scripted steps answer the dialog, and the
 * tests check the returned buffer, offsets, error code, printed lines and hook notifications. The
 * fixture sets up a scratch folder and one OPENFILENAMEA record, which a test adjusts before run
 * shows the dialog and counts the message boxes it raised. The record takes a plain function
 * pointer as its hook, so testHook forwards to the running test's function through currentHook.
 * Output receiver and hook pointer are global, and the destructor resets both. The last two tests
 * take the same dialogs through TOpenDialog and TSaveDialog.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../support/ScratchDir.h"
#include "CommDlgFile.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "PlatResource.h"
#include "PlatWindow.h"
#include "VclDialogs.h"

namespace {

using plat::ModalAction;

// The template is registered under this handle, so a record that uses it must carry the same value
// in hInstance.
constexpr HINSTANCE kModule = 0x00710000;
constexpr int kInfoText = 200;
constexpr int kPreviewButton = 201;

// One static object, built on first use. It must live as long as the process, because
// registerTemplate stores its address.
const plat::DialogTemplate& childTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.cx = 200;
        d.cy = 60;
        d.items = {{"STATIC", kInfoText, "Bildinformation", SS_LEFT, 4, 4, 120, 10},
                   {"BUTTON", kPreviewButton, "Vorschau", BS_AUTOCHECKBOX | WS_TABSTOP, 4, 20, 80, 12}};
        return d;
    }();
    return t;
}

void registerTemplate()
{
    // The data pointer leads to the DialogTemplate object itself, not to a serialised resource,
    // and the size is that of the object.
    static const plat::ResourceEntry entries[] = {{"KINDVORLAGE", plat::ResourceKind::Dialog,
                                                   reinterpret_cast<const uint8_t*>(&childTemplate()),
                                                   sizeof(plat::DialogTemplate), 0, 0}};
    // The fixture calls this for every test; the static initialiser makes the registration run
    // once. The comma expression only supplies a value for done.
    static const bool done = (plat::registerResources(kModule, entries, 1), true);
    (void)done;
}

// The hook of a test: a function of the running test behind a plain pointer.
std::function<UINT_PTR(HWND, UINT, WPARAM, LPARAM)>* currentHook = nullptr;

UINT_PTR testHook(HWND hook, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Without a hook, FALSE leaves the message to the dialog.
    return currentHook ? (*currentHook)(hook, msg, wParam, lParam) : FALSE;
}

UINT notifyCode(UINT msg, LPARAM lParam)
{
    // lParam is read as a notification only for WM_NOTIFY. The CDN_ codes are not 0, so callers
    // can compare the result without looking at msg first.
    return msg == WM_NOTIFY ? reinterpret_cast<const OFNOTIFYA*>(lParam)->hdr.code : 0;
}

RECT screenRect(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// A folder of pictures, a sub-folder and a hidden file, and a record over it.
class CommDlgFile : public ::testing::Test {
protected:
    // m_dir is declared before m_home and is therefore already built when its path is used here.
    CommDlgFile() : m_home("HOME", m_dir / "home")
    {
        registerTemplate();
        std::filesystem::create_directories(m_dir / "home");
        m_folder = m_dir / "D";
        std::filesystem::create_directories(m_folder + "/unter");
        // ".versteckt.jpg" matches the JPEG filter, so only its leading dot keeps it off the list.
        // "Notiz.txt" shows which of the two filters is active.
        for (const char* name : {"a.jpg", "b.jpg", "Notiz.txt", ".versteckt.jpg"})
            m_dir.write(std::string("D/") + name, "x");
        // The receiver captures this fixture, so the destructor has to put the former one back
        // before m_output is gone.
        m_previousOutput = plat::setCommonDialogOutput([this](const std::string& l) { m_output.push_back(l); });
        m_ofn.lStructSize = sizeof m_ofn;
        m_ofn.lpstrFilter = kFilter;
        m_ofn.nFilterIndex = 1;
        m_ofn.lpstrFile = m_buffer;
        m_ofn.nMaxFile = sizeof m_buffer;
        // Points into m_folder, which must not change from here on.
        m_ofn.lpstrInitialDir = m_folder.c_str();
        m_ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    }
    ~CommDlgFile() override
    {
        plat::setCommonDialogOutput(std::move(m_previousOutput));
        currentHook = nullptr;
    }

    // currentHook points to the member, so the function lasts as long as the fixture, and the flag
    // stays set for later runs. Whatever the hook captures by reference must outlive those runs.
    void hookWith(std::function<UINT_PTR(HWND, UINT, WPARAM, LPARAM)> hook)
    {
        m_hook = std::move(hook);
        currentHook = &m_hook;
        m_ofn.Flags |= OFN_ENABLEHOOK;
        m_ofn.lpfnHook = testHook;
    }

    // Runs the dialog answered by the steps; later answers go to the
    // message boxes it opens. Counts those boxes.
    BOOL run(bool save, const std::vector<std::string>& steps, const std::vector<std::string>& boxAnswers = {})
    {
        std::vector<plat::ModalAnswer> answers(1);
        for (const std::string& s : steps)
            answers[0].push_back(ModalAction::step(s));
        for (const std::string& a : boxAnswers)
            answers.push_back({ModalAction::clickCaption(a)});
        // Must exist before the call, because the dialog runs to its end inside it.
        plat::ScopedModalScript script(answers);
        const BOOL result = save ? GetSaveFileNameA(&m_ofn) : GetOpenFileNameA(&m_ofn);
        // Starts again from 0, so the count covers the last run alone.
        m_boxes = 0;
        // The file dialog is in the list of what was seen too, so only message boxes are counted.
        for (plat::ModalKind k : script.seen())
            m_boxes += k == plat::ModalKind::MessageBox ? 1 : 0;
        return result;
    }

    // The buffer up to its double NUL, NULs as '|'.
    std::string result() const
    {
        std::string out;
        // A folder D with two names is stored as D, NUL, a.jpg, NUL, b.jpg, NUL, NUL and comes out
        // as "D|a.jpg|b.jpg||". A single path ends in "||" as well. The test of i + 1 keeps the
        // look ahead inside the buffer.
        for (std::size_t i = 0; i < sizeof m_buffer; ++i) {
            out += m_buffer[i] ? m_buffer[i] : '|';
            if (!m_buffer[i] && i + 1 < sizeof m_buffer && !m_buffer[i + 1])
                return out + '|';
        }
        return out;
    }

    // Pairs of caption and patterns, each string ended by a NUL; the literal's own NUL supplies
    // the second one that closes the list. nFilterIndex counts the pairs from 1.
    static constexpr char kFilter[] = "JPEG-Bilder\0*.jpg;*.jpeg\0Alle Dateien\0*.*\0";
    ghtest::ScratchDir m_dir;
    ghtest::ScopedEnv m_home;
    std::string m_folder;
    char m_buffer[4096] = {};
    OPENFILENAMEA m_ofn{};
    std::function<UINT_PTR(HWND, UINT, WPARAM, LPARAM)> m_hook;
    std::vector<std::string> m_output;
    plat::DialogOutput m_previousOutput;
    int m_boxes = 0;
};

TEST_F(CommDlgFile, MultipleSelectionGivesTheFolderAndTheNames)
{
    m_ofn.Flags |= OFN_ALLOWMULTISELECT;
    EXPECT_TRUE(run(false, {"select a.jpg b.jpg", "ok"}));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(result(), m_folder + "|a.jpg|b.jpg||");
    // With several files the buffer starts with the folder and its NUL, so the first name begins
    // one past the folder's length.
    EXPECT_EQ(m_ofn.nFileOffset, m_folder.size() + 1);
    // One file chosen with multiple selection on is one full path.
    EXPECT_TRUE(run(false, {"select b.jpg", "ok"}));
    EXPECT_EQ(result(), m_folder + "/b.jpg||");
    EXPECT_EQ(std::string(m_buffer + m_ofn.nFileOffset), "b.jpg");
    // The extension's offset points behind the dot.
    EXPECT_EQ(std::string(m_buffer + m_ofn.nFileExtension), "jpg");
}

TEST_F(CommDlgFile, AResultThatDoesNotFitFails)
{
    m_ofn.Flags |= OFN_ALLOWMULTISELECT;
    // The folder with its NUL, two names of five characters with theirs, and the NUL that closes
    // the list.
    const std::size_t needed = m_folder.size() + 1 + 6 + 6 + 1;
    const struct {
        std::size_t size;
        BOOL ok;
        DWORD error;
    } cases[] = {{needed, TRUE, 0}, {needed - 1, FALSE, FNERR_BUFFERTOOSMALL}, {16, FALSE, FNERR_BUFFERTOOSMALL}};
    for (const auto& c : cases) {
        // The first case fills the buffer. Its text could otherwise still stand at the index that
        // a later, smaller case checks for NUL.
        std::fill(std::begin(m_buffer), std::end(m_buffer), '\0');
        m_ofn.nMaxFile = DWORD(c.size);
        EXPECT_EQ(run(false, {"select a.jpg b.jpg", "ok"}), c.ok) << c.size;
        EXPECT_EQ(CommDlgExtendedError(), c.error) << c.size;
        // Nothing beyond nMaxFile is written.
        EXPECT_EQ(m_buffer[c.size], '\0') << c.size;
    }
}

TEST_F(CommDlgFile, CancelAndTheCloseBoxAnswerFalseWithoutError)
{
    for (const char* end : {"cancel", "close"}) {
        EXPECT_FALSE(run(false, {"select a.jpg", end})) << end;
        // FALSE alone does not tell cancelling from failing; the error code 0 does. The file was
        // already selected, yet the buffer stays empty.
        EXPECT_EQ(CommDlgExtendedError(), 0u) << end;
        EXPECT_EQ(m_buffer[0], '\0') << end;
    }
}

TEST_F(CommDlgFile, TheListShowsFoldersFirstAndTheTypesFilesWithoutHiddenOnes)
{
    std::filesystem::create_directories(m_folder + "/.versteckter Ordner");
    // Matches *.jpeg only if patterns ignore case.
    m_dir.write("D/Groß.JPEG", "x");
    EXPECT_FALSE(run(false, {"list", "filter 2", "list", "cancel"}));
    // The list step runs once per type. Capitals sort before small letters, so "Groß.JPEG" and
    // "Notiz.txt" stand ahead of "a.jpg". The folder is listed for both types, since the patterns
    // apply to files only.
    const std::vector<std::string> expected = {
        "list unter/", "list Groß.JPEG", "list a.jpg", "list b.jpg", "list end",
        "list unter/", "list Groß.JPEG", "list Notiz.txt", "list a.jpg", "list b.jpg", "list end"};
    EXPECT_EQ(m_output, expected);
    // The record gets the new index even though the dialog was cancelled.
    EXPECT_EQ(m_ofn.nFilterIndex, 2u);
}

TEST_F(CommDlgFile, StepsThatCannotBeTakenAreReported)
{
    // A step that fails prints its reason and the script goes on, so the dialog still needs the
    // "cancel" at the end. "filter 9" fails because the record has two types.
    EXPECT_FALSE(run(false, {"select fehlt.jpg", "filter 9", "folder " + (m_dir / "fehlt"), "tanzen", "cancel"}));
    const std::vector<std::string> expected = {"error no item fehlt.jpg", "error no file type 9",
                                               "error no folder " + (m_dir / "fehlt"), "error unknown step \"tanzen\""};
    EXPECT_EQ(m_output, expected);
}

TEST_F(CommDlgFile, TypedNamesAndFolders)
{
    // A typed folder is opened, a typed name in it chosen.
    EXPECT_TRUE(run(false, {"type unter", "ok", "type neu.jpg", "ok"}));
    // No such file exists; without OFN_FILEMUSTEXIST the typed name is accepted all the same.
    EXPECT_EQ(result(), m_folder + "/unter/neu.jpg||");
    // The folder step moves down and back up again.
    EXPECT_TRUE(run(false, {"folder " + m_folder + "/unter", "folder " + m_folder, "select a.jpg", "ok"}));
    EXPECT_EQ(result(), m_folder + "/a.jpg||");
}

TEST_F(CommDlgFile, ADoubleClickOpensAFolderAndChoosesAFile)
{
    // The first item is the folder "unter", and in it the file: two double
    // clicks on the same spot, through the input path.
    m_dir.write("D/unter/tief.jpg", "x");
    // This hook stands in for the script of the other tests, and the former one has to be put back
    // after the call.
    plat::ModalHook previous = plat::setModalHook([](plat::ModalLoop& loop) {
        HWND list = GetDlgItem(loop.window, lst1);
        RECT r{};
        GetWindowRect(list, &r);
        // The times are set by hand: events of a pair lie 10 apart and count as a double click,
        // while the pairs lie 5000 apart, so the third press is not joined to the second.
        uint32_t time = 100000;
        for (int pair = 0; pair < 2; ++pair, time += 5000)
            for (int i = 0; i < 4; ++i) {
                plat::InputEvent e;
                // Four events make one double click: down, up, down, up.
                e.type = i % 2 ? plat::InputEvent::Type::ButtonUp : plat::InputEvent::Type::ButtonDown;
                e.x = r.left + 20;
                e.y = r.top + 8;
                e.time = time + uint32_t(i) * 10;
                plat::postInput(e);
            }
        // Should the clicks miss, the dialog still ends.
        plat::scheduleModalAnswer(loop, {ModalAction::step("list"), ModalAction::step("cancel")});
    });
    const BOOL ok = GetOpenFileNameA(&m_ofn);
    plat::setModalHook(std::move(previous));
    EXPECT_TRUE(ok);
    EXPECT_EQ(result(), m_folder + "/unter/tief.jpg||");
    ASSERT_FALSE(m_output.empty());
    // The list step ran while the outer folder was still shown; inside "unter" the first line
    // would name the file. The TRUE above shows that the clicks ended the dialog before the cancel
    // could.
    EXPECT_EQ(m_output[0], "list unter/");
}

TEST_F(CommDlgFile, FileMustExistAsksAndKeepsTheDialog)
{
    m_ofn.Flags |= OFN_FILEMUSTEXIST;
    // The first "ok" raises a box because the file is missing, and "OK" closes only that box. The
    // dialog then takes the second name without asking.
    EXPECT_TRUE(run(false, {"type fehlt.jpg", "ok", "type a.jpg", "ok"}, {"OK"}));
    EXPECT_EQ(m_boxes, 1);
    EXPECT_EQ(result(), m_folder + "/a.jpg||");
}

TEST_F(CommDlgFile, OverwritePromptAndDefaultExtension)
{
    m_ofn.Flags |= OFN_OVERWRITEPROMPT;
    // Given without the dot: "a" becomes "a.jpg".
    m_ofn.lpstrDefExt = "jpg";
    // "Nein" keeps the dialog; the name gets the default extension first.
    EXPECT_FALSE(run(true, {"type a", "ok", "cancel"}, {"Nein"}));
    // There is no file "a", so the question itself shows that the extension was added before the
    // check.
    EXPECT_EQ(m_boxes, 1);
    EXPECT_TRUE(run(true, {"type a", "ok"}, {"Ja"}));
    EXPECT_EQ(m_boxes, 1);
    EXPECT_EQ(result(), m_folder + "/a.jpg||");
    // A new name is not asked about; one with an extension keeps it.
    EXPECT_TRUE(run(true, {"type neu.png", "ok"}));
    // "neu.png" does not become "neu.png.jpg", and no file of that name exists to be replaced.
    EXPECT_EQ(m_boxes, 0);
    EXPECT_EQ(result(), m_folder + "/neu.png||");
}

TEST_F(CommDlgFile, BadRecordsFailWithTheirReason)
{
    const struct {
        DWORD size;
        DWORD flags;
        const char* templateName;
        bool hook;
        DWORD error;
    } cases[] = {
        {sizeof(OPENFILENAMEA) - 4, 0, nullptr, false, CDERR_STRUCTSIZE},
        {sizeof(OPENFILENAMEA), OFN_ENABLETEMPLATE, "FEHLT", false, CDERR_NOTEMPLATE},
        {sizeof(OPENFILENAMEA), OFN_ENABLEHOOK, nullptr, false, CDERR_NOHOOK},
    };
    for (const auto& c : cases) {
        m_ofn.lStructSize = c.size;
        // Added for one case and removed at the end of the loop, so each case fails for its own
        // reason and the run after the loop starts without these flags.
        m_ofn.Flags |= c.flags;
        m_ofn.hInstance = kModule;
        m_ofn.lpTemplateName = c.templateName;
        // Null in all the cases, but it matters only in the last one, where OFN_ENABLEHOOK asks
        // for a hook.
        m_ofn.lpfnHook = nullptr;
        EXPECT_FALSE(run(false, {"select a.jpg", "ok"}));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
        m_ofn.Flags &= ~c.flags;
    }
    // The legacy size is a record too.
    m_ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    EXPECT_TRUE(run(false, {"select a.jpg", "ok"}));
    EXPECT_EQ(result(), m_folder + "/a.jpg||");
}

TEST_F(CommDlgFile, TheChildTemplateLiesBelowTheStandardControls)
{
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
    m_ofn.hInstance = kModule;
    m_ofn.lpTemplateName = "KINDVORLAGE";
    m_ofn.lCustData = 77;
    std::vector<std::string> trace;
    hookWith([&](HWND hook, UINT msg, WPARAM, LPARAM lParam) -> UINT_PTR {
        if (msg == WM_INITDIALOG) {
            trace.push_back("init");
            // For WM_INITDIALOG lParam is the record itself, so the hook can reach the caller's
            // data through it.
            EXPECT_EQ(reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData, 77);
            // The standard dialog's Cancel is a real window its parent holds.
            HWND cancel = GetDlgItem(GetParent(hook), IDCANCEL);
            EXPECT_NE(cancel, HWND(0));
            char text[32] = {};
            GetWindowTextA(cancel, text, sizeof text);
            EXPECT_STREQ(text, "Abbrechen");
            return TRUE;
        }
        // Positions are checked here and not at WM_INITDIALOG, because CDN_INITDONE says that the
        // dialog has finished arranging its controls.
        if (notifyCode(msg, lParam) == CDN_INITDONE) {
            trace.push_back("initdone");
            HWND dialog = GetParent(hook);
            // The largest bottom edge of the standard controls. Screen coordinates make it
            // comparable with controls in the child, which is another window.
            LONG lowest = 0;
            for (int id : {IDOK, IDCANCEL, lst1, edt1, cmb1, cmb2})
                lowest = std::max(lowest, screenRect(GetDlgItem(dialog, id)).bottom);
            for (int id : {kInfoText, kPreviewButton})
                EXPECT_GE(screenRect(GetDlgItem(hook, id)).top, lowest) << id;
            // The child is as high as its template asks, and spans the dialog.
            RECT client{}, asked{0, 0, 200, 60}, parent{};
            GetClientRect(hook, &client);
            GetClientRect(dialog, &parent);
            // The template's 200 by 60 are dialog units, so they are converted to pixels before
            // the height is compared. The width is compared with the dialog's, because the child
            // is stretched to it.
            MapDialogRect(hook, &asked);
            EXPECT_EQ(client.bottom, asked.bottom);
            EXPECT_EQ(client.right, parent.right);
        }
        return FALSE;
    });
    EXPECT_FALSE(run(false, {"cancel"}));
    // Both arrive once, and the initialisation comes first.
    EXPECT_EQ(trace, (std::vector<std::string>{"init", "initdone"}));
}

TEST_F(CommDlgFile, TheHookHearsEachChangeAndAsksTheDialog)
{
    m_ofn.Flags |= OFN_ALLOWMULTISELECT;
    std::vector<std::string> trace;
    hookWith([&](HWND hook, UINT msg, WPARAM, LPARAM lParam) -> UINT_PTR {
        const UINT code = notifyCode(msg, lParam);
        // The hook is given the child window; the dialog that answers the CDM_ messages is its
        // parent.
        HWND dialog = GetParent(hook);
        if (msg == WM_INITDIALOG)
            trace.push_back("WM_INITDIALOG");
        else if (msg == WM_SIZE)
            trace.push_back("WM_SIZE " + std::to_string(lParam & 0xFFFF));
        else if (code == CDN_SELCHANGE) {
            char path[512] = {};
            SendMessageA(dialog, CDM_GETFILEPATH, sizeof path, LPARAM(path));
            trace.push_back(std::string("CDN_SELCHANGE ") + path);
        } else if (code == CDN_FOLDERCHANGE) {
            char path[512] = {};
            SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof path, LPARAM(path));
            trace.push_back(std::string("CDN_FOLDERCHANGE ") + path);
        } else if (code == CDN_TYPECHANGE) {
            // The record already holds the new index when this notification arrives.
            trace.push_back("CDN_TYPECHANGE " + std::to_string(reinterpret_cast<OFNOTIFYA*>(lParam)->lpOFN->nFilterIndex));
        } else if (code == CDN_FILEOK) {
            // A short buffer is left alone and told the length.
            char name[4] = "abc";
            // Both names in quotes with a space between them are 7 + 1 + 7 = 15 characters, 16
            // with the NUL, which cannot fit into 4 bytes.
            const LRESULT need = SendMessageA(dialog, CDM_GETSPEC, sizeof name, LPARAM(name));
            EXPECT_EQ(need, LRESULT(std::string("\"a.jpg\" \"b.jpg\"").size() + 1));
            EXPECT_STREQ(name, "abc");
            trace.push_back("CDN_FILEOK");
        }
        return FALSE;
    });
    EXPECT_TRUE(run(false, {"select a.jpg b.jpg", "select a.jpg", "filter 2", "select a.jpg b.jpg", "resize 640,400", "ok"}));
    // Selecting two files notifies once per file, and the path is the one just added. WM_SIZE
    // carries the width in the low word, so "resize 640,400" is traced as 640. The folder is
    // announced once at the start, before any selection.
    const std::vector<std::string> expected = {"WM_INITDIALOG",
                                               "WM_SIZE 480",
                                               "CDN_FOLDERCHANGE " + m_folder,
                                               "CDN_SELCHANGE " + m_folder + "/a.jpg",
                                               "CDN_SELCHANGE " + m_folder + "/b.jpg",
                                               "CDN_SELCHANGE " + m_folder + "/a.jpg",
                                               "CDN_TYPECHANGE 2",
                                               "CDN_SELCHANGE " + m_folder + "/a.jpg",
                                               "CDN_SELCHANGE " + m_folder + "/b.jpg",
                                               "WM_SIZE 640",
                                               "CDN_FILEOK"};
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(m_ofn.nFilterIndex, 2u);
}

TEST_F(CommDlgFile, FileOkAnsweredNonZeroKeepsTheDialogOpen)
{
    int asked = 0;
    hookWith([&](HWND hook, UINT msg, WPARAM, LPARAM lParam) -> UINT_PTR {
        // asked counts only CDN_FILEOK, because the left side is tested first. The first
        // confirmation is refused and later ones pass.
        if (notifyCode(msg, lParam) == CDN_FILEOK && ++asked == 1) {
            // Changes the name while the dialog stays open, so the second "ok" confirms "b.jpg"
            // and not the file that was selected.
            SendMessageA(GetParent(hook), CDM_SETCONTROLTEXT, edt1, LPARAM("b.jpg"));
            // TRUE only says that the hook handled the message; the refusal itself is the value
            // stored here.
            SetWindowLongPtrA(hook, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        return FALSE;
    });
    EXPECT_TRUE(run(false, {"select a.jpg", "ok", "ok"}));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(result(), m_folder + "/b.jpg||");
    // Refuses the first confirmation once more. Cancelling does not ask the hook, so the count
    // ends at 1.
    asked = 0;
    EXPECT_FALSE(run(false, {"select a.jpg", "ok", "cancel"}));
    EXPECT_EQ(asked, 1);
}

TEST_F(CommDlgFile, AHookCompletesTheNameAndPressesOkAgain)
{
    // A typed name without an extension gets the type's, the first
    // confirmation is refused and OK pressed again, which asks about the
    // completed name.
    m_ofn.Flags |= OFN_OVERWRITEPROMPT;
    m_dir.write("D/Urlaub.jpg", "x");
    // OK is pressed again in two ways: by a click on the button, and by the command that such a
    // click gives the dialog.
    for (bool byButton : {true, false}) {
        int fileOks = 0;
        hookWith([&](HWND hook, UINT msg, WPARAM, LPARAM lParam) -> UINT_PTR {
            if (notifyCode(msg, lParam) != CDN_FILEOK)
                return FALSE;
            ++fileOks;
            HWND dialog = GetParent(hook);
            char path[512] = {};
            SendMessageA(dialog, CDM_GETFILEPATH, sizeof path, LPARAM(path));
            const std::string p = path;
            // A completed name is let through, or the hook would refuse without end. The length is
            // tested first because size() - 4 would wrap around for a shorter path.
            if (p.size() >= 4 && p.compare(p.size() - 4, 4, ".jpg") == 0)
                return FALSE;
            SendMessageA(dialog, CDM_SETCONTROLTEXT, edt1, LPARAM((p + ".jpg").c_str()));
            SetWindowLongPtrA(hook, DWLP_MSGRESULT, 1);
            // Posted and not sent, so that the new OK is handled after the present confirmation
            // has been refused instead of inside it.
            if (byButton)
                PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
            else
                PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return TRUE;
        });
        // The script has a single "ok"; the second one comes from the hook.
        EXPECT_TRUE(run(true, {"type Urlaub", "ok"}, {"Ja"})) << byButton;
        EXPECT_EQ(fileOks, 2) << byButton;
        // "Urlaub" does not exist and "Urlaub.jpg" does, so the question about replacing comes
        // once, for the completed name.
        EXPECT_EQ(m_boxes, 1) << byButton;
        EXPECT_EQ(result(), m_folder + "/Urlaub.jpg||") << byButton;
    }
}

TEST_F(CommDlgFile, TOpenDialogFilterAndIndexReachTheRecordAndComeBack)
{
    TOpenDialog dialog(nullptr);
    // Captions and patterns alternate here as well, but with '|' as the separator in place of NUL.
    dialog.SetFilter("JPEG-Bilder|*.jpg|Alle Dateien|*.*|");
    dialog.SetFilterIndex(2);
    dialog.SetInitialDir(m_folder.c_str());
    // Adds to the options the dialog already has, so its defaults stay in force.
    dialog.SetOptions(dialog.GetOptions() << ofAllowMultiSelect << ofFileMustExist << ofNoChangeDir);
    {
        // The script's scope ends with the block, before the next one is set up for the second
        // Execute.
        plat::ScopedModalScript script({{ModalAction::step("list"), ModalAction::step("filter 1"),
                                         ModalAction::step("select a.jpg b.jpg"), ModalAction::step("ok")}});
        EXPECT_TRUE(dialog.Execute());
    }
    // Type 2 was the one shown first: every file.
    ASSERT_FALSE(m_output.empty());
    // The text file is visible only under "*.*", so finding it proves that index 2 reached the
    // dialog.
    EXPECT_NE(std::find(m_output.begin(), m_output.end(), "list Notiz.txt"), m_output.end());
    // The step "filter 1" changed the type before OK, and the property follows it.
    EXPECT_EQ(dialog.GetFilterIndex(), 1);
    ASSERT_EQ(dialog.GetFiles()->GetCount(), 2);
    EXPECT_EQ(std::string(dialog.GetFiles()->Get(0).c_str()), m_folder + "/a.jpg");
    EXPECT_EQ(std::string(dialog.GetFiles()->Get(1).c_str()), m_folder + "/b.jpg");
    // With several files chosen, this is the first of the list.
    EXPECT_EQ(std::string(dialog.GetFileName().c_str()), m_folder + "/a.jpg");

    // Cancel leaves the properties as they were.
    {
        plat::ScopedModalScript script({{ModalAction::step("filter 2"), ModalAction::step("cancel")}});
        EXPECT_FALSE(dialog.Execute());
    }
    // The dialog had been switched to type 2. The plain record keeps such a change after a cancel,
    // the component does not.
    EXPECT_EQ(dialog.GetFilterIndex(), 1);
    EXPECT_EQ(dialog.GetFiles()->GetCount(), 2);
}

TEST_F(CommDlgFile, TSaveDialogAsksBeforeReplacing)
{
    TSaveDialog dialog(nullptr);
    dialog.SetFilter("JPEG-Bilder|*.jpg");
    dialog.SetDefaultExt("jpg");
    dialog.SetFileName((m_folder + "/a").c_str());
    dialog.SetOptions(dialog.GetOptions() << ofOverwritePrompt << ofNoChangeDir);
    // Two lists of answers: the first for the file dialog, the second for the question it raises.
    plat::ScopedModalScript script({{ModalAction::step("ok")}, {ModalAction::clickCaption("Ja")}});
    EXPECT_TRUE(dialog.Execute());
    // The dialog and one message box, so the question was really asked.
    EXPECT_EQ(script.seen().size(), 2u);
    EXPECT_EQ(std::string(dialog.GetFileName().c_str()), m_folder + "/a.jpg");
    // No index was set, and the dialog's round trip leaves it at the first type.
    EXPECT_EQ(dialog.GetFilterIndex(), 1);
}

}  // namespace
