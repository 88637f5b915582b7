/*
 * Runs fake actions through a picture's undo machinery and checks a shared number instead of
 * pixels. executeAction puts an action on the undo list of the topmost session, undo moves it to
 * that session's redo list and redo brings it back; the step limit counts over all open sessions
 * together. Sessions form a stack on the picture, with the default one, opened by the fixture, at
 * the bottom. The fixture deletes the picture in the end and then expects that no action is left
 * alive.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Action.h"
#include "GFunctor.h"
#include "Picture.h"
#include "PlatMessage.h"
#include "Session.h"

using namespace GH;

namespace {

// Adds its delta to a shared value when done; can be told to fail its next
// toggle. Counts live instances so leaks and double deletes show.
struct Counter {
    int value = 0;
    bool failNextToggle = false;
    int alive = 0;
};

class FakeAction : public PictureAction {
public:
    FakeAction(Picture* p, Counter& c, int delta, GString name = "fake")
        : PictureAction(p), m_counter(c), m_delta(delta), m_name(name)
    {
        ++m_counter.alive;
    }
    ~FakeAction() override { --m_counter.alive; }
    GString name() const override { return m_name; }
    bool prepare() override { return true; }
    // m_state gives the direction: zero adds the delta, anything else takes it away, and each
    // success flips it. A failing call returns before touching either, so the next call tries the
    // same direction again. The failure flag clears itself and hits one call only.
    bool toggle() override
    {
        if (m_counter.failNextToggle) {
            m_counter.failNextToggle = false;
            return false;
        }
        m_counter.value += m_state ? -m_delta : m_delta;
        m_state = m_state ? 0 : 1;
        return true;
    }
    bool run(bool reverse) override
    {
        m_counter.value += reverse ? -m_delta : m_delta;
        return true;
    }
    OperationTargetRects operationTargetRects() const override { return OperationTargetRects(); }
    LayersChanges layersChanges() const override { return LayersChanges(); }
    bool changesPictureSize() const override { return false; }
    bool touchesPaintMask() const override { return false; }

private:
    Counter& m_counter;
    int m_delta;
    GString m_name;
};

// A session whose result records whether it kept its work.
class TestSession : public ModalSession {
public:
    TestSession(Picture* p, SessionType type, GString question, std::vector<int>* results)
        : ModalSession(p), m_type(type), m_question(question), m_results(results)
    {
    }
    SessionType typeId() const override { return m_type; }
    bool begin() override { return true; }
    GString name() const override { return "test"; }
    GString endQuestion() const override { return m_question; }
    // Notes the keep decision as 1 or 0 and makes no action, so ending a test session adds nothing
    // to the undo list below it.
    PictureAction* makeResultAction(bool keep, bool) override
    {
        if (m_results)
            m_results->push_back(keep ? 1 : 0);
        return nullptr;
    }

private:
    SessionType m_type;
    GString m_question;
    std::vector<int>* m_results;
};

struct Notes {
    int count = 0;
    void onAction(Picture*, PictureAction*) { ++count; }
};

class PictureUndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = new Picture(GSize(4, 4));
        picture->setOnPictureChangedByAction(
            new GFunctor2_void<Notes, Picture*, PictureAction*>(&notes, &Notes::onAction));
        ASSERT_TRUE(picture->beginDefaultSession());
    }
    // The picture goes first, because its sessions own the remaining actions; only after that must
    // the count of live ones be 0.
    void TearDown() override
    {
        delete picture;
        EXPECT_EQ(counter.alive, 0);
    }
    void settings(bool undo, bool redo, bool stepLimit, int maxSteps)
    {
        UndoSettings s;
        s.allowUndo = undo;
        s.allowRedo = redo;
        s.stepLimitOn = stepLimit;
        s.maxSteps = maxSteps;
        picture->setUndoSettings(s);
    }
    // Action number i adds 2^i modulo a large value; 1 << i for small i.
    bool run(int delta) { return picture->executeAction(new FakeAction(picture, counter, delta)); }
    int undoCount() const { return picture->currentModalSession()->undoList().count(); }
    int redoCount() const { return picture->currentModalSession()->redoList().count(); }

    Picture* picture = nullptr;
    Counter counter;
    Notes notes;
};

}  // namespace

TEST_F(PictureUndoTest, StepLimitKeepsTheNewestAndUndoWalksBack)
{
    settings(true, true, true, 3);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(run(1 << i));
    EXPECT_EQ(undoCount(), 3);
    EXPECT_EQ(picture->undoSteps(), 3);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(picture->undo());
    // All five add up to 31; the limit dropped 1 and 2 from the history, and undoing 16, 8 and 4
    // leaves 3.
    EXPECT_EQ(counter.value, 1 + 2);  // the picture after the second action
    EXPECT_FALSE(picture->undo());
    EXPECT_EQ(picture->undoSteps(), 0);
}

TEST_F(PictureUndoTest, RoundsOfUndoAndANewActionKeepTheHistory)
{
    settings(true, true, true, 50);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(run(1));
    struct Round {
        int expectUndo;
    } rounds[] = {{41}, {32}};
    // 50 less 10 undone plus 1 new gives 41, then 31 + 1 = 32. The new action discards the ten
    // redo entries. As each action adds 1, the value must equal the number of entries.
    for (const Round& r : rounds) {
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(picture->undo());
        ASSERT_TRUE(run(1));
        EXPECT_EQ(undoCount(), r.expectUndo);
        EXPECT_EQ(redoCount(), 0);
        EXPECT_EQ(picture->undoSteps(), r.expectUndo);
        EXPECT_EQ(counter.value, r.expectUndo);
    }
}

TEST_F(PictureUndoTest, TrimmingReachesTheDefaultSessionBelowAnother)
{
    settings(true, true, false, 3);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(run(1));
    ModalSession* bottom = picture->currentModalSession();
    ASSERT_TRUE(picture->beginModalSession(new TestSession(picture, kSessionEffect, "", nullptr)));
    ASSERT_TRUE(run(10));
    ASSERT_TRUE(run(10));
    // 3 + 2 entries exceed the limit by two. The oldest go first, and those belong to the bottom
    // session, so it falls to 1 while the upper one keeps both.
    settings(true, true, true, 3);
    EXPECT_EQ(bottom->undoList().count(), 1);
    EXPECT_EQ(undoCount(), 2);
    EXPECT_EQ(picture->undoSteps(), 3);
    // Ending the session takes its entries off the counter.
    ASSERT_TRUE(picture->endModalSession(2));
    EXPECT_EQ(picture->undoSteps(), 1);
    EXPECT_EQ(picture->currentModalSession(), bottom);
}

TEST_F(PictureUndoTest, FailedToggleLeavesTheActionWhereItWas)
{
    struct Case {
        bool allowRedo;
        bool failInRedo;
        int undoAfter, redoAfter;
    } cases[] = {
        {true, false, 2, 0},
        {false, false, 2, 0},
        {true, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allowRedo << c.failInRedo);
        ASSERT_TRUE(picture->endModalSession(2));
        ASSERT_TRUE(picture->beginDefaultSession());
        counter.value = 0;
        settings(true, c.allowRedo, false, 0);
        ASSERT_TRUE(run(1));
        ASSERT_TRUE(run(2));
        if (c.failInRedo) {
            ASSERT_TRUE(picture->undo());
        }
        const int valueBefore = counter.value;
        const int notesBefore = notes.count;
        // The value stands at 3 before a failed undo, or at 1 before a failed redo. The case
        // without redo matters because a successful undo then destroys the action, which a failed
        // one must not do.
        counter.failNextToggle = true;
        EXPECT_FALSE(c.failInRedo ? picture->redo() : picture->undo());
        EXPECT_EQ(undoCount(), c.undoAfter);
        EXPECT_EQ(redoCount(), c.redoAfter);
        EXPECT_EQ(counter.value, valueBefore);
        EXPECT_EQ(notes.count, notesBefore);
        // The next step goes the right way.
        EXPECT_TRUE(c.failInRedo ? picture->redo() : picture->undo());
        EXPECT_EQ(counter.value, c.failInRedo ? 3 : 1);
    }
}

TEST_F(PictureUndoTest, UndoOrRedoSwitchedOff)
{
    settings(false, true, false, 0);
    ASSERT_TRUE(run(5));
    EXPECT_EQ(counter.value, 5);
    EXPECT_EQ(notes.count, 1);
    // With undo off the action still runs and is reported, but it is destroyed straight away
    // instead of being listed.
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(redoCount(), 0);
    EXPECT_EQ(counter.alive, 0);
    EXPECT_TRUE(picture->isModified());
    EXPECT_TRUE(picture->undoName().isEmpty());

    settings(true, false, false, 0);
    ASSERT_TRUE(run(1));
    // Without redo there is nowhere for the undone action to go, so undo destroys it: 5 + 1 - 1 is
    // 5 and none is alive.
    ASSERT_TRUE(picture->undo());
    EXPECT_EQ(counter.value, 5);
    EXPECT_FALSE(picture->canRedo());
    EXPECT_EQ(counter.alive, 0);
    EXPECT_FALSE(picture->redo());
}

TEST_F(PictureUndoTest, NamesFollowTheNewestEntries)
{
    EXPECT_TRUE(picture->undoName().isEmpty());
    EXPECT_TRUE(picture->redoName().isEmpty());
    picture->executeAction(new FakeAction(picture, counter, 1, "eins"));
    picture->executeAction(new FakeAction(picture, counter, 1, "zwei"));
    picture->undo();
    EXPECT_EQ(std::string(picture->undoName().c_str()), "eins");
    EXPECT_EQ(std::string(picture->redoName().c_str()), "zwei");
}

TEST_F(PictureUndoTest, SecondSessionOfOneTypeIsRefused)
{
    ASSERT_TRUE(picture->beginModalSession(new TestSession(picture, kSessionEffect, "", nullptr)));
    EXPECT_FALSE(picture->beginModalSession(new TestSession(picture, kSessionEffect, "", nullptr)));
    // The default session lies below the effect session, so the search for a duplicate type covers
    // the whole stack and not just the top.
    EXPECT_FALSE(picture->beginModalSession(new DefaultModalSession(picture)));
    EXPECT_EQ(picture->sessions().count(), 2);
    EXPECT_TRUE(picture->beginModalSession(new TestSession(picture, kSessionCrop, "", nullptr)));
    EXPECT_EQ(picture->sessions().count(), 3);
}

TEST_F(PictureUndoTest, EndQuestionDecides)
{
    // keep is -1 where no result may be asked for. An empty question means no message at all, and
    // the work is kept although No is scripted; otherwise Cancel leaves the session open, No
    // discards and Yes keeps.
    struct Case {
        const char* question;
        plat::MessageAnswer answer;
        bool ended;
        int keep;
        size_t asked;
    } cases[] = {
        {"Sitzung beenden?", plat::MessageAnswer::Cancel, false, -1, 1},
        {"Sitzung beenden?", plat::MessageAnswer::No, true, 0, 1},
        {"Sitzung beenden?", plat::MessageAnswer::Yes, true, 1, 1},
        {"", plat::MessageAnswer::No, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        plat::ScopedMessageRecorder recorder;
        recorder.scriptAnswers({c.answer});
        std::vector<int> results;
        ASSERT_TRUE(picture->beginModalSession(new TestSession(picture, kSessionEffect, c.question, &results)));
        EXPECT_EQ(picture->endModalSession(0), c.ended);
        EXPECT_EQ(picture->sessions().count(), c.ended ? 1 : 2);
        ASSERT_EQ(recorder.messages().size(), c.asked);
        if (c.asked) {
            EXPECT_EQ(recorder.messages()[0].icon, plat::MessageIcon::Warning);
            EXPECT_EQ(recorder.messages()[0].text, c.question);
        }
        if (c.keep < 0) {
            EXPECT_TRUE(results.empty());
        } else {
            // Braces make a vector of one element with this value, not one of that length.
            EXPECT_EQ(results, std::vector<int>{c.keep});
        }
        // Mode 2 ends the session that Cancel kept open. It has to go within this round, as it
        // holds a pointer to results.
        if (!c.ended) {
            ASSERT_TRUE(picture->endModalSession(2));
        }
    }
}
