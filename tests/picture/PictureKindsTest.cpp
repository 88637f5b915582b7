/*
 * Checks the specialised picture classes: what kind and title they report, what the layout
 * pictures take over from their sources, and how they talk to other processes. A layout picture
 * signals a named event when it is destroyed, and a template picture sends its rectangle and file
 * name as copy-data messages. The tests stand at the receiving end, holding the event or recording
 * the messages, and a substitute main window supplies the sender's handle.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "GByteOrder.h"
#include "Layer.h"
#include "MainWindowLink.h"
#include "PictureKinds.h"
#include "PixMapARGB32.h"
#include "PlatCopyData.h"
#include "PlatNamedObjects.h"

namespace {

// Installs itself as the main window link for its lifetime. The constructor keeps the link it
// replaced and the destructor puts it back, so nested instances must end in reverse order of
// creation. The handle 77 is what the messages must name as sender.
class FixedMainWindow : public MainWindowLink {
public:
    FixedMainWindow() : m_previous(setMainWindowLink(this)) {}
    ~FixedMainWindow() override { setMainWindowLink(m_previous); }
    HWND mainWindowHandle() const override { return 77; }
    int nextPictureNumber() override { return ++m_number; }
    int m_number = 0;

private:
    MainWindowLink* m_previous;
};

// Named events are visible across processes, so the process id keeps test runs at the same time
// from signalling each other.
std::string eventName(const char* what)
{
    return std::string("gh-kinds-test-") + what + "-" + std::to_string(getpid());
}

}  // namespace

// The layout pictures keep a fixed title even though their source has a file name, while the skin
// and template pictures show their file name as the title.
TEST(PictureKinds, KindsAndTitles)
{
    GH::Picture source(GSize(3, 2));
    source.setFileName(GString("/tmp/a.png"));
    GH::Picture plain(GSize(1, 1));
    GH::DVDLayoutAlphaPicture alpha(source);
    GH::DVDLayoutBackgroundPicture background(source, source);
    GH::GcEditorPicture skin(GSize(1, 1));
    GH::TemplateEditorPicture templ(GSize(1, 1));
    skin.setFileName(GString("/s.png"));
    templ.setFileName(GString("/t.png"));
    EXPECT_EQ(plain.kind(), 0);
    EXPECT_EQ(alpha.kind(), 1);
    EXPECT_EQ(background.kind(), 2);
    EXPECT_EQ(skin.kind(), 3);
    EXPECT_EQ(templ.kind(), 4);
    EXPECT_STREQ(alpha.title().c_str(), "DVD-Layout");
    EXPECT_STREQ(background.title().c_str(), "DVD-Layout");
    EXPECT_STREQ(skin.title().c_str(), "/s.png");
    EXPECT_STREQ(templ.title().c_str(), "/t.png");
}

// The two sources differ in size, so a mix-up between them would show. The first supplies the
// size, file name, format and background pixels; the second supplies the foreground, which keeps
// its own 5 x 4.
TEST(PictureKinds, LayoutPicturesCopyTheSourceAndCloneTheForeground)
{
    GH::Picture source(GSize(3, 2));
    source.setFileName(GString("/tmp/a.png"));
    source.setFormat(10);
    source.background()->image()->argb()[4] = 0x80112233u;
    GH::Picture second(GSize(5, 4));
    second.background()->image()->argb()[0] = 0xFF445566u;
    GH::DVDLayoutBackgroundPicture picture(source, second);
    EXPECT_EQ(picture.size(), GSize(3, 2));
    EXPECT_STREQ(picture.fileName().c_str(), "/tmp/a.png");
    EXPECT_EQ(picture.format(), 10);
    EXPECT_EQ(picture.background()->image()->argb()[4], 0x80112233u);
    ASSERT_NE(picture.foreground(), nullptr);
    // The foreground has to be a separate layer object, as the second picture still owns its
    // background and destroys it on its own.
    EXPECT_NE(picture.foreground(), second.background());
    EXPECT_EQ(picture.foreground()->size(), GSize(5, 4));
    EXPECT_EQ(picture.foreground()->image()->argb()[0], 0xFF445566u);
    // The foreground is held beside the layer stack and is not counted in it.
    EXPECT_EQ(picture.layerCount(), 1);
}

// The event has to exist before the picture is destroyed. A wait of 0 polls without blocking: it
// must time out while the picture lives and succeed right after the delete.
TEST(PictureKinds, DestroyingALayoutPictureSetsItsEvent)
{
    GH::Picture source(GSize(2, 2));
    for (const char* kind : {"alpha", "background"}) {
        const std::string name = eventName(kind);
        plat::NamedEvent event;
        ASSERT_TRUE(event.create(name, false, false));
        {
            // The cast gives both branches of the conditional a common type. Deleting through this
            // base pointer also covers destruction by code that does not know the exact class.
            GH::DVDLayoutPicture* picture = std::string(kind) == "alpha"
                                                ? static_cast<GH::DVDLayoutPicture*>(new GH::DVDLayoutAlphaPicture(source))
                                                : new GH::DVDLayoutBackgroundPicture(source, source);
            picture->setEventName(GString(name.c_str()));
            EXPECT_EQ(event.wait(0), plat::NamedWaitResult::Timeout);
            delete picture;
        }
        EXPECT_EQ(event.wait(0), plat::NamedWaitResult::Signalled) << kind;
    }
    // No event of the name, and no name: destroyed quietly.
    GH::DVDLayoutAlphaPicture nobody(source);
    nobody.setEventName(GString(eventName("none").c_str()));
    GH::DVDLayoutAlphaPicture unnamed(source);
}

// The name field holds 260 bytes, so at most 259 characters are kept and a zero always follows.
// The three names are well below the limit, exactly at it, and above it: 300 characters are cut to
// 259.
TEST(PictureKinds, TemplateRepliesCarryTheRectangleAndTheCutFileName)
{
    FixedMainWindow mainWindow;
    plat::CopyDataRecorder recorder;
    GH::TemplateEditorPicture picture(GSize(4, 4));
    picture.setCallerWindow(12);
    const std::string longName(300, 'n');
    struct Case {
        std::string name;
        size_t kept;
    } cases[] = {{"/tmp/t.png", 10}, {std::string(259, 'a'), 259}, {longName, 259}};
    for (const Case& c : cases) {
        // The name is set before both sends because the rectangle message carries it too.
        picture.setFileName(GString(c.name.c_str()));
        picture.sendRectangle(ClipRect(-1, 2, 300, 40));
        picture.sendFileName();
    }
    // Three names with two messages apiece, in sending order: the rectangle at index 2 * k and the
    // file name at 2 * k + 1.
    ASSERT_EQ(recorder.messages().size(), 6u);
    for (size_t k = 0; k < 3; ++k) {
        const auto& rect = recorder.messages()[2 * k];
        const auto& file = recorder.messages()[2 * k + 1];
        EXPECT_EQ(rect.target, 12u);
        EXPECT_EQ(rect.sender, 77u);
        EXPECT_EQ(rect.dwData, 1u);
        // Four 32-bit little-endian edges take 16 bytes, and the 260-byte name field follows,
        // which makes 276.
        ASSERT_EQ(rect.payload.size(), 276u);
        // The bytes are read as unsigned, so the cast is needed to get the negative left edge
        // back.
        EXPECT_EQ(int32_t(gbytes::getLE32(&rect.payload[0])), -1);
        EXPECT_EQ(gbytes::getLE32(&rect.payload[4]), 2u);
        EXPECT_EQ(gbytes::getLE32(&rect.payload[8]), 300u);
        EXPECT_EQ(gbytes::getLE32(&rect.payload[12]), 40u);
        EXPECT_EQ(file.dwData, 4u);
        ASSERT_EQ(file.payload.size(), 260u);
        const std::vector<uint8_t> field(rect.payload.begin() + 16, rect.payload.end());
        EXPECT_EQ(field, file.payload);
        EXPECT_EQ(std::string(field.begin(), field.begin() + long(cases[k].kept)), cases[k].name.substr(0, cases[k].kept));
        // The rest of the field must be zero, not leftovers from a longer name: 250 bytes after
        // the ten characters of the first name, one byte after 259.
        for (size_t i = cases[k].kept; i < 260; ++i)
            ASSERT_EQ(field[i], 0) << i;
    }
}
