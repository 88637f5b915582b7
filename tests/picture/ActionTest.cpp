// Actions: the toggle rule of a single operation, compounds with their
// roll-back, backup actions, the change notice and the deformation-base
// wrapper. Each test points the temporary folder into a scratch folder of
// its own and counts the backup files there.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "../support/ScratchDir.h"
#include "Action.h"
#include "ActnDeformationBase.h"
#include "EffectDoubles.h"
#include "FailingTmpFileStream.h"
#include "GFileStream.h"
#include "PicOpLayer.h"
#include "PicOpPicture.h"
#include "PicOpSelection.h"
#include "Picture.h"
#include "PictureInterfaces.h"
#include "PixMapARGB32.h"
#include "PlatMemory.h"
#include "Selection.h"
#include "TestStreams.h"

namespace {

using namespace GH;

// Writes the whole picture to bytes. The tests compare two such records to tell whether an
// operation changed the picture or brought it back.
std::vector<uint8_t> record(const Picture& p)
{
    ByteSink sink;
    EXPECT_TRUE(p.write(sink));
    return sink.bytes;
}

constexpr int W = 40, H = 30;

// A noisy background with a selection, a plain object and a deformed one
// (with its base).
std::unique_ptr<Picture> fixture()
{
    std::unique_ptr<Picture> p(new Picture(GSize(W, H)));
    // The seed is fixed and the unsigned arithmetic wraps at 32 bits, so each call fills in the
    // same pixels and a failing case can be repeated.
    uint32_t seed = 26;
    auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < W * H; ++i)
        p->background()->image()->argb()[i] = next() | 0xFF000000u;
    // The objects go in at 1 and then at 2, the indexes the operations below refer to. The picture
    // takes over the raw pointers.
    auto* plain = new Object(GPoint(5, 6), GSize(10, 8), p.get());
    for (int i = 0; i < 80; ++i)
        plain->image()->argb()[i] = next();
    p->insertLayer(plain, 1);
    auto* bent = new Object(GPoint(20, 12), GSize(9, 7), p.get());
    for (int i = 0; i < 63; ++i)
        bent->image()->argb()[i] = next() | 0x80000000u;
    p->insertLayer(bent, 2);
    Deformation d = bent->deformation();
    // The corners form no rectangle, so the deformation is a real one. The wrapper test relies on
    // the base that this leaves on layer 2.
    d.setCorners(0, P2D(20, 12), P2D(31, 13), P2D(29, 22), P2D(21, 20));
    EXPECT_TRUE(p->setLayerDeformationNoUndo(2, d, 1));
    p->selection()->selectRectangle(0, ClipRect(8, 4, 30, 20), 0);
    return p;
}

// Names the operations of the tests, so a table can build them.
using OpMaker = std::function<PicOp*(Picture*)>;

PicOp* fillLayer(Picture* p)
{
    return new PicOpFillLayer(p, 1, ClipRect(2, 1, 8, 6), GColor(200, 10, 30, 255));
}
PicOp* cropPicture(Picture* p)
{
    // Leaves 30 by 25 of the 40 by 30 picture, so the undo has to bring back the size as well as
    // the pixels.
    return new PicOpCropPicture(p, ClipRect(3, 2, 33, 27));
}
PicOp* selectRect(Picture* p)
{
    return new PicOpSelectionRectangle(p, 1, ClipRect(1, 1, 12, 9), 0);
}

// A compound of the operations given, in order.
class OpsAction : public CompoundPictureAction {
public:
    OpsAction(Picture* p, std::vector<OpMaker> makers) : CompoundPictureAction(p), m_makers(std::move(makers)) {}
    GString name() const override { return "ops"; }
    bool buildOps() override
    {
        // The operations are made here and not in the constructor, so a table of makers can serve
        // a new picture each time. The first operation refused ends the build and makes it fail.
        for (auto& make : m_makers)
            if (!addOp(make(m_picture)))
                return false;
        return true;
    }

private:
    std::vector<OpMaker> m_makers;
};

// A computed reverse that logs its calls.
class LoggingOp : public CalcReversePicOp {
public:
    LoggingOp(Picture* p, std::string* log) : CalcReversePicOp(p), m_log(log) {}
    OperationTarget targetKind() const override { return kTargetSelection; }
    ClipRect targetRect() const override { return ClipRect(0, 0, 1, 1); }

protected:
    // Writes d for doing and u for the reverse. With nothing saved, the flag is all the operation
    // has to tell the two apart.
    bool apply(bool reverse) override
    {
        *m_log += reverse ? "u" : "d";
        return true;
    }

private:
    std::string* m_log;
};

// A scripted sub-action: logs its toggles as "<id>+" or "<id>-" and fails
// the toggles it is told to (counted from 1).
class ScriptAction : public PictureAction {
public:
    ScriptAction(std::string* log, char id) : PictureAction(nullptr), m_log(log), m_id(id) {}
    GString name() const override { return "script"; }
    bool prepare() override
    {
        ++prepares;
        if (prepareLog)
            *prepareLog += m_id;
        return prepareOk;
    }
    bool toggle() override
    {
        ++m_toggles;
        // Failed calls are counted too, so failAt hits exactly one call and a later toggle works
        // again; 0 never matches, as the count is at least 1 here. A failure leaves state and log
        // as they were.
        if (m_toggles == failAt)
            return false;
        *m_log += m_id;
        *m_log += m_state ? "-" : "+";
        m_state = m_state ? 0 : 1;
        return true;
    }
    bool run(bool) override { return true; }
    OperationTargetRects operationTargetRects() const override { return rects; }
    LayersChanges layersChanges() const override { return layers; }
    // Answers true so that a compound with sub-actions can be told from one without any, which
    // answers false.
    bool changesPictureSize() const override { return true; }
    bool touchesPaintMask() const override { return true; }

    int failAt = 0;
    bool prepareOk = true;
    int prepares = 0;
    std::string* prepareLog = nullptr;
    OperationTargetRects rects;
    LayersChanges layers;

private:
    std::string* m_log;
    char m_id;
    int m_toggles = 0;
};

class ScriptCompound : public CompoundPictureAction {
public:
    // There is no picture behind this compound or its scripts, so none of their methods may touch
    // m_picture.
    explicit ScriptCompound(std::vector<ScriptAction*> subs) : CompoundPictureAction(nullptr), m_subs(std::move(subs))
    {
    }
    GString name() const override { return "compound"; }
    bool buildOps() override
    {
        ++builds;
        // addAction() takes over the raw pointers. The list is emptied afterwards so that they
        // cannot be handed over twice.
        for (ScriptAction* s : m_subs)
            addAction(s);
        m_subs.clear();
        return true;
    }
    int builds = 0;

private:
    std::vector<ScriptAction*> m_subs;
};

// A backup action over the whole image of one layer: "born done" after a
// fill that already happened.
class LayerImageBackup : public BackupPictureAction {
public:
    // The old bytes come in with the constructor, because the change has already been made when
    // the action is created and the layer no longer shows them.
    LayerImageBackup(Picture* p, int index, std::vector<uint8_t> before)
        : BackupPictureAction(p), m_index(index), m_before(std::move(before))
    {
    }
    GString name() const override { return "layer image"; }
    OperationTargetRects operationTargetRects() const override { return OperationTargetRects(); }
    LayersChanges layersChanges() const override { return LayersChanges(); }
    bool changesPictureSize() const override { return false; }
    bool touchesPaintMask() const override { return false; }
    bool writeInitialBackup(GStream* s) override
    {
        // A short write counts as a failure, so the action does not start out with a partial
        // backup.
        return s->write(m_before.data(), int(m_before.size())) == int(m_before.size());
    }
    bool writeBackup(GStream* s) override
    {
        // Same layout as the initial backup, width * height * 4 raw bytes without a header, so
        // restoreBackup() can read either one. That works only while the layer keeps its size.
        const PixMapARGB32* image = m_picture->layer(m_index)->image();
        const int n = image->width() * image->height() * 4;
        return s->write(image->pixels(), n) == n;
    }
    bool restoreBackup(GStream* s) override
    {
        PixMapARGB32* image = m_picture->layer(m_index)->image();
        const int n = image->width() * image->height() * 4;
        // Reads straight into the layer, so a read that stops early has already overwritten part
        // of the image. Putting that right is left to the toggle that called.
        return s->read(image->pixels(), n) == n;
    }

private:
    int m_index;
    std::vector<uint8_t> m_before;
};

std::vector<uint8_t> imageBytes(const Layer& l)
{
    const uint8_t* p = l.image()->pixels();
    return std::vector<uint8_t>(p, p + size_t(l.width()) * l.height() * 4);
}

class ActionTest : public ::testing::Test {
protected:
    // m_scratch is declared before m_env, so the path exists when TMPDIR is set, and on the way
    // out TMPDIR is given back before the scratch folder object is destroyed.
    ActionTest() : m_env("TMPDIR", m_scratch.path()) {}
    ~ActionTest() override
    {
        // The stream source and the armed failures are global. Without this reset a test that
        // stopped early would pass them on to the next one.
        setActionBackupStreamSource(nullptr);
        armStreamWriteFailure(-1);
        armStreamReadFailure(-1);
        // The actions local to the test body are gone by now while m_scratch still exists, so a
        // file counted here is one that its action left behind.
        EXPECT_EQ(files(), 0) << "temporary files left behind";
    }

    int files() const
    {
        int n = 0;
        // With an error code a missing folder gives an empty loop and the answer 0 instead of an
        // exception.
        std::error_code noFolder;
        // Built from m_scratch and not from TMPDIR, so the count stays right while a test points
        // TMPDIR elsewhere.
        const std::string temp = m_scratch.path() + "/glimmerhaus-" + std::to_string(::geteuid());
        for (const auto& entry : std::filesystem::directory_iterator(temp, noFolder))
            n += entry.path().filename().string().compare(0, 12, "~glimmerhaus") == 0;
        return n;
    }

    ghtest::ScratchDir m_scratch;
    ghtest::ScopedEnv m_env;
    doubles::InstalledServices m_services;  // the paint effect of the fills
};

TEST_F(ActionTest, ComputedReverseNeverUsesAFile)
{
    std::unique_ptr<Picture> p = fixture();
    std::string log;
    OpsAction action(p.get(), {[&log](Picture* pic) { return new LoggingOp(pic, &log); }});
    ASSERT_TRUE(action.prepare());
    // Three toggles are do, undo and redo, hence the log dud and a final state of 1.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(action.toggle());
        EXPECT_EQ(files(), 0);
    }
    EXPECT_EQ(log, "dud");
    EXPECT_EQ(action.state(), 1);
    // The cast relies on addOp() wrapping the operation in a PicOpAction, which the name checked
    // below confirms.
    auto* sub = static_cast<PicOpAction*>(action.subActions()[0]);
    EXPECT_EQ(sub->backup(), nullptr);
    EXPECT_EQ(sub->name(), GString("PicOpAction"));
}

struct BackupCase {
    const char* name;
    std::vector<OpMaker> ops;
    int files;  // backup operations among them
};

TEST_F(ActionTest, BackupOperationsSwapTheirStateWithOneFileEach)
{
    const BackupCase cases[] = {
        {"fill-layer", {fillLayer}, 1},
        {"crop with a deformed object and a selection", {cropPicture}, 1},
        {"selection rectangle", {selectRect}, 1},
        {"three in one compound", {fillLayer, selectRect, cropPicture}, 3},
    };
    for (const BackupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new picture for each case, declared outside the inner block so that it outlives the
        // action, which works on it through a raw pointer.
        std::unique_ptr<Picture> p = fixture();
        const std::vector<uint8_t> input = record(*p);
        std::vector<uint8_t> done;
        {
            OpsAction action(p.get(), c.ops);
            ASSERT_TRUE(action.prepare());
            // Odd toggles do and even ones undo. Each writes a backup of the present state and
            // uses up the one before, so the number of files is the same after the first toggle as
            // after the fifth.
            for (int t = 1; t <= 5; ++t) {
                ASSERT_TRUE(action.toggle()) << "toggle " << t;
                EXPECT_EQ(action.state(), t % 2);
                EXPECT_EQ(files(), c.files) << "toggle " << t;
                if (t == 1) {
                    done = record(*p);
                    EXPECT_NE(done, input);
                } else {
                    EXPECT_TRUE(record(*p) == (t % 2 ? done : input)) << "toggle " << t;
                }
            }
        }
        // The action ended with the inner block and must have taken its files along.
        EXPECT_EQ(files(), 0);
    }
}

TEST_F(ActionTest, AFailedWriteOrRestoreLeavesEverythingAsItWas)
{
    setActionBackupStreamSource(newFailingTmpFileStream);
    const int64_t budgets[] = {0, 7, 60, 5000, 40000};
    const std::vector<OpMaker> ops[] = {{fillLayer}, {cropPicture}, {selectRect}, {fillLayer, selectRect, cropPicture}};
    for (const auto& opList : ops) {
        for (bool restore : {false, true}) {
            for (int64_t budget : budgets) {
                // Toggle 2 is the first undo and toggle 3 the first redo. Toggle 1 is left out,
                // since no earlier backup exists yet to restore from.
                for (int failing = 2; failing <= 3; ++failing) {
                    SCOPED_TRACE(std::to_string(opList.size()) + " ops, " + (restore ? "restore" : "write") +
                                 " after " + std::to_string(budget) + " at toggle " + std::to_string(failing));
                    std::unique_ptr<Picture> p = fixture();
                    // records[0] is the input and records[1] the done picture, so the state of the
                    // action is also the index of the picture that belongs to it.
                    std::vector<std::vector<uint8_t>> records{record(*p)};
                    OpsAction action(p.get(), opList);
                    ASSERT_TRUE(action.prepare());
                    ASSERT_TRUE(action.toggle());
                    records.push_back(record(*p));
                    if (failing == 3) {
                        ASSERT_TRUE(action.toggle());
                    }
                    const std::vector<uint8_t> before = record(*p);
                    const int filesBefore = files();
                    const int stateBefore = action.state();
                    if (restore)
                        armStreamReadFailure(budget);
                    else
                        armStreamWriteFailure(budget);
                    const bool ok = action.toggle();
                    // Disarmed at once, because the toggle after the checks must run without a
                    // failure.
                    armStreamReadFailure(-1);
                    armStreamWriteFailure(-1);
                    // Either outcome is allowed, as a larger budget can cover a small backup.
                    // After a failure the picture, the state and the number of files must be as
                    // before: the new file is gone and the old one kept.
                    if (!ok) {
                        EXPECT_TRUE(record(*p) == before);
                        EXPECT_EQ(action.state(), stateBefore);
                        EXPECT_EQ(files(), filesBefore);
                    }
                    // A budget beyond the whole backup lets the toggle pass.
                    ASSERT_TRUE(action.toggle());
                    EXPECT_EQ(files(), filesBefore);
                    // If the toggle from state 1 failed, the retry undoes and gives records[0]. If
                    // it passed, the second toggle leads back to records[1].
                    EXPECT_TRUE(record(*p) == records[ok ? stateBefore : 1 - stateBefore]);
                }
            }
        }
    }
}

TEST_F(ActionTest, SmallBudgetsFailTheToggle)
{
    setActionBackupStreamSource(newFailingTmpFileStream);
    for (bool restore : {false, true}) {
        std::unique_ptr<Picture> p = fixture();
        OpsAction action(p.get(), {fillLayer});
        ASSERT_TRUE(action.prepare());
        ASSERT_TRUE(action.toggle());
        const std::vector<uint8_t> done = record(*p);
        // Seven bytes cannot hold the backup of the fill, so here the toggle has to fail, while
        // the test above also accepts a pass.
        restore ? armStreamReadFailure(7) : armStreamWriteFailure(7);
        EXPECT_FALSE(action.toggle());
        EXPECT_TRUE(record(*p) == done);
        EXPECT_EQ(action.state(), 1);
        // The one file is the backup from the first toggle, without which the fill could no longer
        // be undone.
        EXPECT_EQ(files(), 1);
    }
}

TEST_F(ActionTest, NoFileOrNoMemoryAnswersFalse)
{
    std::unique_ptr<Picture> p = fixture();
    const std::vector<uint8_t> input = record(*p);
    OpsAction action(p.get(), {cropPicture});
    ASSERT_TRUE(action.prepare());
    {
        // Until the brace closes TMPDIR names a missing folder, so no backup file can be made, and
        // the crop must not happen without one.
        ghtest::ScopedEnv noFolder("TMPDIR", m_scratch.path() + "/missing");
        EXPECT_FALSE(action.toggle());
    }
    EXPECT_EQ(action.state(), 0);
    EXPECT_TRUE(record(*p) == input);
    ASSERT_TRUE(action.toggle());
    const std::vector<uint8_t> done = record(*p);
    {
        ghtest::ScopedEnv noFolder("TMPDIR", m_scratch.path() + "/missing");
        EXPECT_FALSE(action.toggle());
    }
    EXPECT_TRUE(record(*p) == done);
    // The snapshot restore needs memory for the layers it reads; with none
    // at all the take-back from the new file cannot run either, but the old
    // backup stays, so the next toggle still restores the input.
    {
        plat::ScopedAllocationFailure noMemory(0);
        EXPECT_FALSE(action.toggle());
    }
    // Only the state and the files are checked here and not the picture, which may be half
    // restored at this point.
    EXPECT_EQ(action.state(), 1);
    EXPECT_EQ(files(), 1);
    ASSERT_TRUE(action.toggle());
    EXPECT_TRUE(record(*p) == input);
    EXPECT_EQ(files(), 1);
}

TEST_F(ActionTest, CompoundRollsBack)
{
    struct Case {
        const char* name;
        int executes;  // successful executions of the compound before
        int failing;   // which sub-action fails its next toggle
        const char* log;
    };
    const Case cases[] = {
        // The second of three fails on execution: the first goes back.
        {"execute fails at 1", 0, 1, "a+a-"},
        // The undo fails at sub-action 0, the last undone: 1 and 2 redo.
        {"undo fails at 0", 1, 0, "a+b+c+c-b-b+c+"},
        // The undo fails at the last sub-action, the first undone.
        {"undo fails at the last", 1, 2, "a+b+c+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log;
        std::vector<ScriptAction*> subs{new ScriptAction(&log, 'a'), new ScriptAction(&log, 'b'),
                                        new ScriptAction(&log, 'c')};
        // The failing call is the one after the successful ones: the first when nothing ran
        // before, the second when one execution did. The roll-back goes through the other
        // sub-actions, whose failAt stays 0.
        subs[c.failing]->failAt = c.executes + 1;
        ScriptCompound compound(subs);
        ASSERT_TRUE(compound.prepare());
        for (int i = 0; i < c.executes; ++i)
            ASSERT_TRUE(compound.toggle());
        EXPECT_FALSE(compound.toggle());
        // The number of executions is 0 or 1 here, which is also the state the compound must keep
        // after the failure.
        EXPECT_EQ(compound.state(), c.executes);
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(ActionTest, CompoundPreparationAndDescriptions)
{
    std::string log;
    {
        ScriptCompound empty({});
        // Refused because it is not prepared, not because it is empty: after prepare() the same
        // compound toggles without any sub-action.
        EXPECT_FALSE(empty.toggle());
        ASSERT_TRUE(empty.prepare());
        EXPECT_TRUE(empty.toggle());
        EXPECT_EQ(empty.state(), 1);
        EXPECT_TRUE(empty.operationTargetRects().empty());
        EXPECT_TRUE(empty.layersChanges().empty());
    }
    {
        // Every sub-action is prepared even after one failed; then none stay.
        auto* a = new ScriptAction(&log, 'a');
        auto* b = new ScriptAction(&log, 'b');
        std::string prepared;
        a->prepareOk = false;
        a->prepareLog = b->prepareLog = &prepared;
        ScriptCompound failing({a, b});
        // The failed preparation drops both sub-actions, so a and b must not be used after this
        // line. The order of the calls is kept in a string outside them for that reason.
        EXPECT_FALSE(failing.prepare());
        EXPECT_EQ(prepared, "ab");
        EXPECT_FALSE(failing.toggle());
        EXPECT_TRUE(failing.subActions().empty());
        EXPECT_FALSE(failing.built());
    }
    {
        auto* a = new ScriptAction(&log, 'a');
        auto* b = new ScriptAction(&log, 'b');
        a->rects[kTargetOverlay] = ClipRect(1, 1, 4, 4);
        b->rects[kTargetOverlay] = ClipRect(10, 2, 12, 3);
        b->rects[kTargetLayer] = ClipRect(5, 5, 6, 6);
        // An empty rectangle adds nothing to a merge, so the selection's result is the rectangle
        // of b alone.
        a->rects[kTargetSelection] = ClipRect();
        b->rects[kTargetSelection] = ClipRect(2, 2, 3, 3);
        a->layers[-1] = LayerChanges{ClipRect(0, 0, 2, 2), false};
        a->layers[3] = LayerChanges{ClipRect(1, 1, 3, 3), false};
        b->layers[3] = LayerChanges{ClipRect(4, 0, 5, 1), true};
        ScriptCompound compound({a, b});
        // Asked of the sub-actions also before the build; none there yet.
        EXPECT_TRUE(compound.operationTargetRects().empty());
        EXPECT_FALSE(compound.changesPictureSize());
        ASSERT_TRUE(compound.prepare());
        // The second call finds the compound built and neither builds nor prepares again.
        ASSERT_TRUE(compound.prepare());
        EXPECT_EQ(compound.builds, 1);
        EXPECT_EQ(a->prepares, 1);
        EXPECT_TRUE(compound.changesPictureSize());
        EXPECT_TRUE(compound.touchesPaintMask());
        OperationTargetRects rects = compound.operationTargetRects();
        ASSERT_EQ(rects.size(), 3u);
        // The smallest rectangle around both: left 1, top 1 and bottom 4 come from a, right 12
        // from b.
        EXPECT_EQ(rects[kTargetOverlay], ClipRect(1, 1, 12, 4));
        EXPECT_EQ(rects[kTargetLayer], ClipRect(5, 5, 6, 6));
        EXPECT_EQ(rects[kTargetSelection], ClipRect(2, 2, 3, 3));
        LayersChanges layers = compound.layersChanges();
        ASSERT_EQ(layers.size(), 2u);
        EXPECT_EQ(layers.begin()->first, -1);
        // (1, 1, 3, 3) and (4, 0, 5, 1) together span (1, 0, 5, 3), and one sub-action that
        // changed pixels is enough to set the flag.
        EXPECT_EQ(layers[3].rect, ClipRect(1, 0, 5, 3));
        EXPECT_TRUE(layers[3].pixelsChanged);
    }
}

TEST(ActionMerge, TheMergeRule)
{
    ClipRect r;
    // An empty target takes the other rectangle as it is, without drawing in a corner of its own.
    mergeRect(r, ClipRect(2, 2, 4, 4));
    EXPECT_EQ(r, ClipRect(2, 2, 4, 4));
    mergeRect(r, ClipRect(9, 9, 9, 12));  // empty: no change
    EXPECT_EQ(r, ClipRect(2, 2, 4, 4));
    mergeRect(r, ClipRect(0, 3, 3, 8));
    EXPECT_EQ(r, ClipRect(0, 2, 4, 8));
}

TEST_F(ActionTest, PicOpActionDescriptions)
{
    std::unique_ptr<Picture> p = fixture();
    OpsAction action(p.get(), {selectRect, fillLayer, cropPicture});
    ASSERT_TRUE(action.prepare());
    const PictureActionVector& subs = action.subActions();
    // The selection is reported under -1, while a layer is reported under its own index.
    EXPECT_EQ(subs[0]->layersChanges().begin()->first, -1);
    EXPECT_FALSE(subs[0]->changesPictureSize());
    EXPECT_EQ(subs[1]->layersChanges().begin()->first, 1);
    EXPECT_TRUE(subs[1]->layersChanges().begin()->second.pixelsChanged);
    EXPECT_FALSE(subs[1]->changesPictureSize());
    EXPECT_TRUE(subs[2]->changesPictureSize());
    EXPECT_EQ(subs[2]->operationTargetRects().begin()->first, kTargetPicture);
    // The action is prepared but not yet toggled, so no backup has been written.
    for (const PictureAction* sub : subs)
        EXPECT_EQ(sub->backupSize(), 0);
    EXPECT_FALSE(action.addOp(nullptr));
    EXPECT_FALSE(action.addAction(nullptr));
}

TEST_F(ActionTest, BackupActionIsBornDoneAndSwaps)
{
    setActionBackupStreamSource(newFailingTmpFileStream);
    std::unique_ptr<Picture> p = fixture();
    const std::vector<uint8_t> before = imageBytes(*p->layer(1));
    // The change is made directly, before the action exists. prepare() then stores the old bytes
    // and starts at state 1, so the first toggle is an undo.
    p->layer(1)->image()->fill(GColor(1, 2, 3, 255));
    const std::vector<uint8_t> after = imageBytes(*p->layer(1));
    LayerImageBackup action(p.get(), 1, before);
    EXPECT_FALSE(action.toggle());
    ASSERT_TRUE(action.prepare());
    EXPECT_EQ(action.state(), 1);
    EXPECT_EQ(files(), 1);
    ASSERT_TRUE(action.toggle());
    EXPECT_EQ(imageBytes(*p->layer(1)), before);
    for (bool restore : {false, true}) {
        // The layer is 10 by 8 pixels, 320 bytes, so 60 is too little for both. The write stops
        // inside the new file and the read inside the restore; either way the image must come out
        // as it was.
        restore ? armStreamReadFailure(60) : armStreamWriteFailure(60);
        EXPECT_FALSE(action.toggle());
        armStreamReadFailure(-1);
        armStreamWriteFailure(-1);
        EXPECT_EQ(imageBytes(*p->layer(1)), before);
        EXPECT_EQ(action.state(), 0);
        EXPECT_EQ(files(), 1);
    }
    ASSERT_TRUE(action.toggle());
    EXPECT_EQ(action.state(), 1);
    EXPECT_EQ(imageBytes(*p->layer(1)), after);
}

// Receives what the picture hands its action listener.
struct Notices {
    int count = 0;
    bool sizeChanged = false;
    OperationTargetRects rects;
    // Preset to a text that is not empty, so that a notice with an empty name can be told from no
    // notice at all.
    GString name = "unset";
    void onAction(Picture*, PictureAction* action)
    {
        // Copies what the test looks at, since the action need not live longer than the call.
        ++count;
        sizeChanged = action->changesPictureSize();
        rects = action->operationTargetRects();
        name = action->name();
    }
};

TEST_F(ActionTest, PictureChangeNotices)
{
    std::unique_ptr<Picture> p = fixture();
    Notices notices;
    p->setOnPictureChangedByAction(new GFunctor2_void<Notices, Picture*, PictureAction*>(&notices, &Notices::onAction));
    p->insertLayer(new Object(GPoint(1, 1), GSize(2, 2), p.get()), 1);
    EXPECT_EQ(notices.count, 1);
    EXPECT_FALSE(notices.sizeChanged);
    EXPECT_EQ(notices.name, GString());
    ASSERT_EQ(notices.rects.size(), 1u);
    EXPECT_EQ(notices.rects[kTargetPicture], p->backgroundRect());
    p->removeLayer(1, true);
    EXPECT_EQ(notices.count, 2);
    p->notifyPictureChanged(true);
    EXPECT_EQ(notices.count, 3);
    EXPECT_TRUE(notices.sizeChanged);
    // This action only describes a change and cannot perform one, so preparing, toggling and
    // running are all refused.
    ActnPictureChanged changed(p.get(), false);
    EXPECT_FALSE(changed.prepare());
    EXPECT_FALSE(changed.toggle());
    EXPECT_FALSE(changed.run(false));
    EXPECT_TRUE(changed.layersChanges().empty());
}

struct ConsoleRecorder : DiagnosticConsole {
    std::vector<std::string> lines;
    void writeLine(const GString& line) override { lines.emplace_back(line.data(), size_t(line.length())); }
};

void expectQuad(const Deformation& d, const ClipRect& r)
{
    // Takes the corners of the undeformed rectangle from setRect() itself, so the order of the
    // corners need not be known here.
    Deformation plain = d;
    plain.setRect(r);
    for (int c = 0; c < 4; ++c) {
        EXPECT_DOUBLE_EQ(d.corner(c).x, plain.corner(c).x) << c;
        EXPECT_DOUBLE_EQ(d.corner(c).y, plain.corner(c).y) << c;
    }
}

TEST_F(ActionTest, WrapperBakesAndGivesBackTheDeformationBase)
{
    ConsoleRecorder console;
    DiagnosticConsole* old = setDiagnosticConsole(&console);
    std::unique_ptr<Picture> p = fixture();
    Layer& bent = *p->layer(2);
    ASSERT_NE(bent.deformationBase(), nullptr);
    const std::vector<uint8_t> input = record(*p);
    const Deformation quad = bent.deformation();
    // Copied, because wrapping takes the base off the layer and the old pointer cannot be relied
    // on after that.
    const std::vector<uint8_t> base(bent.deformationBase()->pixels(),
                                    bent.deformationBase()->pixels() + bent.deformationBase()->width() *
                                                                           bent.deformationBase()->height() * 4);
    // Two flagged layers: the plain object (no base) and the deformed one.
    PictureAction* action = new OpsAction(p.get(), {fillLayer, [](Picture* pic) {
                                                        return new PicOpFillLayer(pic, 2, ClipRect(0, 0, 4, 4),
                                                                                  GColor(0, 255, 0, 255));
                                                    }});
    ASSERT_TRUE(action->prepare());
    ASSERT_TRUE(action->toggle());
    // Wrapping replaces action through a reference, and the wrapper owns the old one from then on.
    // plain is therefore usable only while the wrapper lives.
    PictureAction* const plain = action;
    ASSERT_TRUE(wrapDeformationBaseBackup(p.get(), action));
    ASSERT_NE(action, plain);
    std::unique_ptr<PictureAction> wrapper(action);
    EXPECT_EQ(wrapper->name(), GString("ops"));
    // The wrapper starts out done, as the wrapped action was toggled before, so its next toggle is
    // the undo.
    EXPECT_EQ(wrapper->state(), 1);
    EXPECT_EQ(wrapper->layersChanges().size(), plain->layersChanges().size());
    EXPECT_EQ(bent.deformationBase(), nullptr);
    expectQuad(bent.deformation(), bent.rect());
    const std::vector<uint8_t> done = record(*p);
    // A line for each flagged layer baked, in index order.
    const Layer& flat = *p->layer(1);
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[0], "(" + std::to_string(flat.width()) + ", " + std::to_string(flat.height()) + ")");
    EXPECT_EQ(console.lines[1], "(" + std::to_string(bent.width()) + ", " + std::to_string(bent.height()) + ")");
    // The record: byte 0 for layer 1, then byte 1, the base and the quad.
    auto* wrapperCompound = static_cast<ActnBackupDeformationBaseWrapper*>(wrapper.get());
    // The backup of the bases is the first sub-action, ahead of the wrapped one. An undo runs
    // backwards, so it takes back the fills first and then gives back the base and the quad.
    auto* bases = static_cast<ActnBackupDeformationBase*>(wrapperCompound->subActions()[0]);
    GTmpFileStream* file = bases->backup();
    ASSERT_TRUE(file->seek(0, GStream::OriginBegin));
    uint8_t flags[2] = {9, 9};
    EXPECT_EQ(file->read(flags, 2), 2);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 1);

    ASSERT_TRUE(wrapper->toggle());
    EXPECT_TRUE(record(*p) == input);
    ASSERT_NE(bent.deformationBase(), nullptr);
    EXPECT_EQ(std::memcmp(bent.deformationBase()->pixels(), base.data(), base.size()), 0);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(bent.deformation().corner(c).x, quad.corner(c).x);
    // Only the layer with a base is restored and told of.
    EXPECT_EQ(console.lines.size(), 3u);
    ASSERT_TRUE(wrapper->toggle());
    EXPECT_TRUE(record(*p) == done);
    EXPECT_EQ(bent.deformationBase(), nullptr);
    expectQuad(bent.deformation(), bent.rect());
    // Two lines from the wrapping, one from the undo and two from the redo, which bakes both
    // flagged layers again.
    EXPECT_EQ(console.lines.size(), 5u);
    wrapper.reset();
    // The recorder is a local, so the previous console has to be back before the test returns.
    setDiagnosticConsole(old);
}

TEST_F(ActionTest, ActionsWithoutChangedPixelsAreNotWrapped)
{
    std::unique_ptr<Picture> p = fixture();
    PictureAction* action = new OpsAction(p.get(), {selectRect});
    // Had action been replaced, owner would hold an action that the wrapper owns too. It stays the
    // same here, and the true answer means that nothing failed, not that a wrapper was made.
    std::unique_ptr<PictureAction> owner(action);
    ASSERT_TRUE(action->prepare());
    ASSERT_TRUE(action->toggle());
    ASSERT_TRUE(wrapDeformationBaseBackup(p.get(), action));
    EXPECT_EQ(action, owner.get());
}

}  // namespace
