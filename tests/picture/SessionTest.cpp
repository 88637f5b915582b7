/*
 * Checks how a stack of sessions decides which controls are enabled or visible, and how sessions
 * enter and leave that stack. The default session at the bottom answers from the shell's state,
 * such as the active picture and the clipboard, while sessions pushed later can force a control on
 * or veto it. A fake shell supplies that state and records window changes. Modal sessions take
 * another path: their picture puts them on the installed service and takes them off again.
 */
#include <gtest/gtest.h>

#include "Picture.h"
#include "Session.h"

using namespace GH;

namespace {

class Shell : public SessionShell {
public:
    Picture* activePicture() const override { return picture; }
    bool clipboardIsEmpty() const override { return !clipboard; }
    uint8_t windowState() const override { return state; }
    void setWindowState(uint8_t s) override { state = s; }
    void setFullScreen(bool on) override { fullScreen = on; }
    Picture* picture = nullptr;
    bool clipboard = false;
    uint8_t state = 1;
    bool fullScreen = false;
};

// Forces one command on or vetoes it.
class Rule : public Session {
public:
    Rule(ControlID id, bool enable) : m_id(id), m_enable(enable) {}
    SessionType typeId() const override { return 3; }
    bool begin() override { return true; }
    void end() override {}
    // Rule votes on one id only; for other ids both methods answer false and leave the decision to
    // the rest of the stack.
    bool enablesControl(ControlID id) const override { return m_enable && id == m_id; }
    bool disablesControl(ControlID id) const override { return !m_enable && id == m_id; }

private:
    ControlID m_id;
    bool m_enable;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shell must be in place before the default session is pushed, because its answers
        // depend on it.
        previous = setSessionShell(&shell);
        defaults = new DefaultSession;
        ASSERT_TRUE(srv.push(defaults));
    }
    void TearDown() override { setSessionShell(previous); }
    Shell shell;
    SessionShell* previous = nullptr;
    SessionSrv srv;
    DefaultSession* defaults = nullptr;
};

}  // namespace

TEST_F(SessionTest, DefaultRulesWithoutAPicture)
{
    EXPECT_EQ(srv.defaultSession(), defaults);
    EXPECT_FALSE(srv.isEnabled(3));
    EXPECT_TRUE(srv.isEnabled(0));
    EXPECT_FALSE(srv.isVisible(36));
    EXPECT_FALSE(srv.isVisible(40));
    EXPECT_FALSE(srv.isVisible(37));
    EXPECT_TRUE(srv.isVisible(38));
    EXPECT_FALSE(srv.isEnabled(63));
    shell.clipboard = true;
    EXPECT_TRUE(srv.isEnabled(63));
}

TEST_F(SessionTest, PictureRules)
{
    Picture picture(GSize(8, 8));
    shell.picture = &picture;
    EXPECT_TRUE(srv.isEnabled(3));
    EXPECT_TRUE(srv.isVisible(37));
    EXPECT_FALSE(srv.isEnabled(65));  // no selection
    EXPECT_FALSE(srv.isEnabled(76));  // no active layer
    EXPECT_FALSE(srv.isEnabled(80));  // one layer
    EXPECT_TRUE(srv.isEnabled(49));
}

TEST_F(SessionTest, TheWalkAndRecordedVisibility)
{
    Rule* on = new Rule(3, true);
    ASSERT_TRUE(srv.push(on));
    // Without a picture the default session disables control 3, so this true comes from the
    // forcing rule alone.
    EXPECT_TRUE(srv.isEnabled(3));
    Rule* off = new Rule(3, false);
    ASSERT_TRUE(srv.push(off));
    // The veto wins over the forcing rule below it. It still holds once that rule is removed, and
    // with both gone the default's own refusal remains.
    EXPECT_FALSE(srv.isEnabled(3));
    EXPECT_TRUE(srv.remove(on));
    EXPECT_FALSE(srv.isEnabled(3));
    EXPECT_TRUE(srv.remove(off));
    EXPECT_FALSE(srv.isEnabled(3));

    Picture picture(GSize(8, 8));
    shell.picture = &picture;
    // States recorded on the default session decide visibility in both directions, hiding 41 and
    // showing 36.
    defaults->setControlState(41, false);
    defaults->setControlState(36, true);
    EXPECT_FALSE(srv.isVisible(41));
    EXPECT_TRUE(srv.isVisible(36));
}

TEST_F(SessionTest, FullScreenSavesAndRestoresTheWindowState)
{
    FullScreenSession* fs = new FullScreenSession;
    ASSERT_TRUE(srv.push(fs));
    EXPECT_TRUE(shell.fullScreen);
    EXPECT_FALSE(srv.isVisible(39));
    // A second full screen session comes and goes on top of the first and must not disturb the
    // window state the first one saved.
    EXPECT_TRUE(srv.push(new FullScreenSession));
    EXPECT_TRUE(srv.remove(srv.stack().back()));
    // Changes the state during full screen, so the 1 expected below can only be the value saved
    // when the first session began.
    shell.state = 0;
    EXPECT_TRUE(srv.remove(fs));
    EXPECT_FALSE(shell.fullScreen);
    EXPECT_EQ(shell.state, 1);
    EXPECT_TRUE(srv.isVisible(39));
}

TEST_F(SessionTest, ModalSessionsComeAndGoThroughTheirPicture)
{
    // The picture reaches the service through the installed instance, so this one has to be
    // installed before the picture begins a session.
    SessionSrv* before = SessionSrv::install(&srv);
    {
        Picture picture(GSize(4, 4));
        ASSERT_TRUE(picture.beginDefaultSession());
        EXPECT_TRUE(srv.hasSession(kSessionDefaultModal));
        // The default session plus the picture's modal one.
        EXPECT_EQ(srv.stack().count(), 2);
        // The service does not delete what the picture owns.
        EXPECT_FALSE(srv.remove(picture.currentModalSession()));
    }
    // The picture left scope with the block and took its session off the stack.
    EXPECT_FALSE(srv.hasSession(kSessionDefaultModal));
    EXPECT_EQ(srv.stack().count(), 1);
    SessionSrv::install(before);
}
