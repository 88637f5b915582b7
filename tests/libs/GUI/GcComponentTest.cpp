/*
 * Exercises the component base class on single objects and small trees: its size limits, template
 * loading, ownership, visibility, colours, double buffer, strip painting and message handling.
 * Most tests compare the component's own values with those of the native window it wraps, because
 * the two have to stay in step. Ownership, which decides who deletes a component, is tested apart
 * from placement, which decides where it sits. Two helper classes override hooks to show the order
 * of notifications and which messages reach a component.
 */
#include "GcComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <tinyxml.h>
#include <vector>

#include "GBitmap.h"
#include "GcContainer.h"
#include "GuiTestKit.h"
#include "PlatMessage.h"

namespace {

// Records the hooks that ordering tests look at, and its own deletion.
class Recorder : public GcComponent {
public:
    // Both pointers are optional and not owned; what they point to has to outlive the recorder.
    explicit Recorder(GcContainer* owner, std::vector<std::string>* log = nullptr, int* deletions = nullptr)
        : GcComponent(owner), m_log(log), m_deletions(deletions)
    {
    }
    ~Recorder() override
    {
        if (m_deletions)
            ++*m_deletions;
    }
    // These overrides only record and do not call the base class, so the log holds just the
    // notifications themselves.
    void visibilityChanged() override { note("visibilityChanged"); }
    void relayout() override { note("relayout"); }
    void resized() override { note("resized"); }

private:
    void note(const char* what)
    {
        if (m_log)
            m_log->push_back(what);
    }
    std::vector<std::string>* m_log;
    int* m_deletions;
};

// Builds a template element from name and value pairs, in the textual form in which the loader
// receives them.
TiXmlElement element(const std::vector<std::pair<const char*, const char*>>& attributes)
{
    TiXmlElement e("Component");
    for (const auto& a : attributes)
        e.SetAttribute(a.first, a.second);
    return e;
}

TEST(GcSizeRange, TakesBothMinimumsFirstAndClamps)
{
    const GcSizeRange r(1, 2, 30, 40);
    EXPECT_EQ(r.minWidth, 1);
    EXPECT_EQ(r.minHeight, 2);
    EXPECT_EQ(r.maxWidth, 30);
    EXPECT_EQ(r.maxHeight, 40);
    EXPECT_EQ(r, GcSizeRange(GSize(1, 2), GSize(30, 40)));
    EXPECT_NE(r, GcSizeRange(1, 2, 30, 41));
    // Both limits belong to the range: 0 rises to the minimum 1, 31 falls to the maximum 30, and
    // 17 is already inside and stays.
    EXPECT_EQ(r.clampWidth(0), 1);
    EXPECT_EQ(r.clampWidth(31), 30);
    EXPECT_EQ(r.clampHeight(-5), 2);
    EXPECT_EQ(r.clampHeight(17), 17);
    // A component's range starts as 0..65536 (not 65535) both ways.
    GcComponent c(nullptr);
    EXPECT_EQ(c.getSizeRange(), GcSizeRange(0, 0, 65536, 65536));
}

TEST(GcComponent, StartsWithTheDocumentedState)
{
    GcComponent c(nullptr);
    EXPECT_EQ(c.tag, 0);
    EXPECT_EQ(c.getOwner(), nullptr);
    EXPECT_EQ(c.getParent(), nullptr);
    EXPECT_EQ(c.getLayoutRegion(), brNorth);
    EXPECT_TRUE(c.isEnabled());
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(c.getName(), GString("Unnamed"));
    EXPECT_EQ(c.getPreferredSize(), GSize(0, 0));
    EXPECT_FALSE(c.isDoubleBuffered());
    EXPECT_TRUE(c.getParentColor());
    // The parent's colour is asked for, but there is no parent, so the component's own default
    // white is returned.
    EXPECT_EQ(c.getBackgroundColor(), GColor(255, 255, 255, 255));
    EXPECT_TRUE(c.isCursorActive());
    EXPECT_EQ(c.getCursor(), 0);
    // The native window exists from construction on and points back to its component.
    EXPECT_EQ(c.getNativeWindow()->getComponent(), &c);
}

TEST(GcComponent, TemplateBoundsAreClampedToTheRange)
{
    struct Case {
        bool fixed;
        const char* width;
        const char* height;
        GSize expected;
    };
    // 50000 passes unchanged, though it would not fit a signed 16-bit number. 70000 falls to 65536
    // and -4 rises to 0. With a fixed size of 100 x 20 both larger and smaller requests end there.
    const Case cases[] = {
        {false, "50000", "30", GSize(50000, 30)},
        {false, "70000", "-4", GSize(65536, 0)},
        {true, "50000", "30", GSize(100, 20)},
        {true, "5", "5", GSize(100, 20)},
    };
    for (const Case& c : cases) {
        GcComponent comp(nullptr);
        if (c.fixed)
            comp.setFixedSize(GSize(100, 20));
        GDlgCompPtrMap names;
        const TiXmlElement e = element({{"left", "7"}, {"width", c.width}, {"height", c.height}});
        ASSERT_TRUE(comp.loadFromXml(&e, names));
        // The missing "top" counts as 0, and the right edge is left plus the clamped width: 7 +
        // 50000 in the first case.
        EXPECT_EQ(comp.getBounds(), GRect(7, 0, 7 + c.expected.width, c.expected.height)) << c.width;
        EXPECT_EQ(comp.getSize(), c.expected) << c.width;
    }
}

TEST(GcComponent, TemplateReadsTextFlagsAndPreferredSize)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> attributes;
        bool parentColor;
        GSize preferred;
    };
    // The flag takes only lower-case words, so "True" and "FALSE" leave the default true. A
    // preferred size needs both values present and not zero; "12px" is read as 12, and negative
    // values are taken as they are.
    const Case cases[] = {
        {{{"ParentColor", "false"}}, false, GSize(0, 0)},
        {{{"ParentColor", "True"}}, true, GSize(0, 0)},
        {{{"ParentColor", "FALSE"}}, true, GSize(0, 0)},
        {{{"PrefWidth", "40"}}, true, GSize(0, 0)},
        {{{"PrefHeight", "40"}}, true, GSize(0, 0)},
        {{{"PrefWidth", "40"}, {"PrefHeight", "0"}}, true, GSize(0, 0)},
        {{{"PrefWidth", "40"}, {"PrefHeight", "12px"}}, true, GSize(40, 12)},
        {{{"PrefWidth", "-3"}, {"PrefHeight", "5"}}, true, GSize(-3, 5)},
        // A product of the two would wrap to 0 in 32 bits and drop the size.
        {{{"PrefWidth", "65536"}, {"PrefHeight", "65536"}}, true, GSize(65536, 65536)},
    };
    for (const Case& c : cases) {
        GcComponent comp(nullptr);
        GDlgCompPtrMap names;
        const TiXmlElement e = element(c.attributes);
        ASSERT_TRUE(comp.loadFromXml(&e, names));
        EXPECT_EQ(comp.getParentColor(), c.parentColor) << c.attributes[0].second;
        EXPECT_EQ(comp.getPreferredSize(), c.preferred) << c.attributes[0].second;
    }

    GcComponent comp(nullptr);
    GDlgCompPtrMap names;
    const TiXmlElement e = element({{"name", "ok"}, {"caption", "Weiter"}, {"hint", "Zum Weiter"}, {"left", "x"}});
    ASSERT_TRUE(comp.loadFromXml(&e, names));
    EXPECT_EQ(comp.getName(), GString("ok"));
    EXPECT_EQ(comp.getText(), GString("Weiter"));
    EXPECT_EQ(comp.getHint(), GString("Zum Weiter"));
    EXPECT_EQ(std::string(comp.getNativeWindow()->GetCaption().c_str()), "Weiter");
    // A text without a leading number is read as 0 and does not make loading fail.
    EXPECT_EQ(comp.getLeft(), 0);
    // Loading enters the component under its name, which is how a second use of the name can be
    // noticed.
    EXPECT_EQ(names.at("ok"), &comp);
}

TEST(GcComponent, DoubledTemplateNameFails)
{
    GcComponent first(nullptr), second(nullptr);
    GDlgCompPtrMap names;
    const TiXmlElement e = element({{"name", "knopf"}, {"caption", "Nein"}});
    ASSERT_TRUE(first.loadFromXml(&e, names));
    // Started after the first load, so it holds only what the second one reports.
    plat::ScopedMessageRecorder recorder;
    EXPECT_FALSE(second.loadFromXml(&e, names));
    EXPECT_EQ(guitest::debugTexts(recorder), std::vector<std::string>{"[GUIDialog] Doubled component name: knopf"});
    // The first component keeps its entry; the failed load does not replace it.
    EXPECT_EQ(names.at("knopf"), &first);
    // Nothing after the name was read.
    EXPECT_EQ(second.getText(), GString(""));
}

TEST(GcComponent, AttributeReaders)
{
    const TiXmlElement e =
        element({{"t", "true"}, {"f", "false"}, {"T", "True"}, {"n", "42abc"}, {"x", "abc"}, {"e", ""}, {"d", "2.5"}});
    bool b = false;
    EXPECT_TRUE(GcComponent::readBoolAttribute(&e, "t", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(GcComponent::readBoolAttribute(&e, "f", b));
    EXPECT_FALSE(b);
    // Set to true so that an untouched value can be told from a written false in the next two
    // reads.
    b = true;
    EXPECT_FALSE(GcComponent::readBoolAttribute(&e, "T", b));
    EXPECT_FALSE(GcComponent::readBoolAttribute(&e, "missing", b));
    EXPECT_TRUE(b);
    int i = 9;
    EXPECT_TRUE(GcComponent::readIntAttribute(&e, "n", i));
    EXPECT_EQ(i, 42);
    // Present but not numeric still counts as read and writes 0. An empty or missing attribute
    // returns false and leaves the variable alone, hence the 9 below.
    EXPECT_TRUE(GcComponent::readIntAttribute(&e, "x", i));
    EXPECT_EQ(i, 0);
    i = 9;
    EXPECT_FALSE(GcComponent::readIntAttribute(&e, "e", i));
    EXPECT_FALSE(GcComponent::readIntAttribute(&e, "missing", i));
    EXPECT_EQ(i, 9);
    double d = 0;
    EXPECT_TRUE(GcComponent::readDoubleAttribute(&e, "d", d));
    EXPECT_EQ(d, 2.5);
    EXPECT_FALSE(GcComponent::readDoubleAttribute(&e, "e", d));
}

TEST(GcComponent, OwnershipTreeIsFreedOnce)
{
    int deletions = 0;
    auto* root = new GcContainer(nullptr, nullptr);
    auto* middle = new GcContainer(root, nullptr);
    std::vector<Recorder*> leaves;
    for (int i = 0; i < 3; ++i)
        leaves.push_back(new Recorder(middle, nullptr, &deletions));
    // Owned by the root but placed in the middle container further down, the reverse of the
    // leaves.
    auto* direct = new Recorder(root, nullptr, &deletions);
    EXPECT_EQ(root->getOwnedComponents().size(), 2u);
    EXPECT_EQ(middle->getOwnedComponents().size(), 3u);
    // Placement is apart from ownership: the leaves sit in the root.
    for (Recorder* leaf : leaves)
        root->add(leaf);
    middle->add(direct);

    // Moving a component to another owner takes it out of the old set.
    leaves[0]->setOwner(root);
    EXPECT_EQ(middle->getOwnedComponents().size(), 2u);
    EXPECT_TRUE(root->getOwnedComponents().contains(leaves[0]));

    // Deletes by ownership: two leaves through the middle container, and leaves[0] and direct
    // through the root, which makes 4. Placement must not cause a second deletion, and the
    // containers themselves are not counted.
    delete root;
    EXPECT_EQ(deletions, 4);
}

TEST(GcComponent, DeletingAnOwnedComponentLeavesItsOwner)
{
    GcContainer owner(nullptr, nullptr);
    auto* c = new GcComponent(&owner);
    owner.add(c);
    // The destructor has to leave both lists, the owned components and the placed children, or the
    // owner would later delete it again.
    delete c;
    EXPECT_TRUE(owner.getOwnedComponents().empty());
    EXPECT_TRUE(owner.getChildren().empty());
}

TEST(GcComponent, VisibilityChangeNotifiesBeforeRelayout)
{
    std::vector<std::string> log;
    Recorder c(nullptr, &log);
    // Already visible, so nothing changes and no hook may be called; hiding twice is checked in
    // the same way below.
    c.setVisible(true);
    EXPECT_TRUE(log.empty());
    c.hide();
    EXPECT_FALSE(c.isVisible());
    EXPECT_FALSE(c.getNativeWindow()->GetVisible());
    EXPECT_EQ(log, (std::vector<std::string>{"visibilityChanged", "relayout"}));
    log.clear();
    c.hide();
    EXPECT_TRUE(log.empty());
}

TEST(GcComponent, BackgroundColourIsInheritedUntilSetOwn)
{
    GcContainer top(nullptr, nullptr), middle(nullptr, nullptr);
    GcComponent leaf(nullptr);
    top.add(&middle);
    middle.add(&leaf);
    const GColor red(255, 0, 0, 255), blue(0, 0, 255, 255);
    top.setBackgroundColor(red);
    EXPECT_FALSE(top.getParentColor());
    EXPECT_EQ(leaf.getBackgroundColor(), red);
    middle.setBackgroundColor(blue);
    // Setting a colour switches off the parent's colour for that component, so the search from the
    // leaf ends at the middle.
    EXPECT_EQ(leaf.getBackgroundColor(), blue);
    middle.setParentColor(true);
    EXPECT_EQ(leaf.getBackgroundColor(), red);
    leaf.setParentColor(false);
    // The leaf never had a colour of its own set, so switching inheritance off shows its default
    // white.
    EXPECT_EQ(leaf.getBackgroundColor(), GColor(255, 255, 255, 255));
    // Taken apart before the locals are destroyed, since none of them owns another.
    middle.remove(&leaf);
    top.remove(&middle);
}

TEST(GcComponent, DoubleBufferFollowsEveryResize)
{
    std::vector<std::string> log;
    Recorder c(nullptr, &log);
    c.setDoubleBuffered(true);
    ASSERT_NE(c.getDoubleBuffer(), nullptr);
    // Switched on before the first resize, it is empty until then.
    EXPECT_EQ(c.getDoubleBuffer()->GetWidth(), 0);
    EXPECT_EQ(c.getDoubleBuffer()->GetHeight(), 0);
    // For kind 2 the height is not used: a width of 9 after 45 x 12 gives 9 x 12.
    struct Step {
        int kind;  // 0 setBounds, 1 setSize, 2 setWidth
        int w, h;
        GSize expected;
    };
    const Step steps[] = {
        {0, 30, 20, GSize(30, 20)},
        {1, 45, 12, GSize(45, 12)},
        {2, 9, 0, GSize(9, 12)},
        {0, 70000, 3, GSize(65536, 3)},
    };
    for (const Step& s : steps) {
        if (s.kind == 0)
            c.setBounds(1, 2, s.w, s.h);
        else if (s.kind == 1)
            c.setSize(s.w, s.h);
        else
            c.setWidth(s.w);
        EXPECT_EQ(c.getSize(), s.expected);
        EXPECT_EQ(c.getDoubleBuffer()->GetWidth(), s.expected.width) << s.kind;
        EXPECT_EQ(c.getDoubleBuffer()->GetHeight(), s.expected.height) << s.kind;
    }
    // One notification for each of the four steps, including the clamped one; switching the buffer
    // on adds none.
    EXPECT_EQ(log, std::vector<std::string>(4, "resized"));
    c.setDoubleBuffered(false);
    EXPECT_EQ(c.getDoubleBuffer(), nullptr);
}

TEST(GcComponent, GeometryKeepsTheCacheInStep)
{
    GcComponent c(nullptr);
    c.setSizeRange(GcSizeRange(10, 5, 50, 40));
    EXPECT_EQ(c.getNativeWindow()->GetConstraints()->GetMinWidth(), 10);
    EXPECT_EQ(c.getNativeWindow()->GetConstraints()->GetMaxHeight(), 40);
    // The request of 5 x 100 is clamped to 10 x 40, which puts the right edge at 3 + 10 = 13 and
    // the bottom at 4 + 40 = 44.
    c.setBounds(3, 4, 5, 100);
    EXPECT_EQ(c.getBounds(), GRect(3, 4, 13, 44));
    c.setPosition(GPoint(8, 9));
    EXPECT_EQ(c.getPosition(), GPoint(8, 9));
    EXPECT_EQ(c.getBounds(), GRect(8, 9, 18, 49));
    // Up means a smaller top: 9 - 4 = 5, with the left edge unchanged.
    c.moveUpBy(4);
    EXPECT_EQ(c.getTop(), 5);
    EXPECT_EQ(c.getPosition(), GPoint(8, 5));
    EXPECT_EQ(c.getClientRect(), GRect(0, 0, 10, 40));
    // A fixed size leaves the native constraints alone.
    c.setFixedSize(GSize(20, 20));
    EXPECT_EQ(c.getSizeRange(), GcSizeRange(20, 20, 20, 20));
    EXPECT_EQ(c.getPreferredSize(), GSize(20, 20));
    EXPECT_EQ(c.getNativeWindow()->GetConstraints()->GetMinWidth(), 10);
}

TEST(GcComponent, DrawStripsPaintsTheFirstRowOrColumn)
{
    TBitmap target;
    guitest::make32(target, 6, 6, 0);
    GcComponent c(nullptr);
    GBitmap line(3, 2);
    auto* px = reinterpret_cast<uint32_t*>(line.pixels());
    // Two rows of three pixels, written as alpha, red, green, blue from the high byte down. Each
    // has its own colour, so a wrong row or column would show.
    const uint32_t words[] = {0xFF110000, 0xFF002200, 0xFF000033, 0xFF440000, 0xFF005500, 0xFF000066};
    for (int i = 0; i < 6; ++i)
        px[i] = words[i];
    // Lends the target's device context to the component's canvas, so the painting can be read
    // back without a shown window.
    c.getNativeWindow()->GetCanvas()->SetHandle(target.GetCanvas()->GetHandle());
    // Draws the first row from x = 2 on rows 1 and 2; the end, 3, is not included. So row 3 stays
    // black, and x = 5 does too, because the line is three pixels wide.
    c.drawStrips(true, line, 1, 3, 2);
    EXPECT_EQ(guitest::rgbAt(target, 2, 1), 0x110000u);
    EXPECT_EQ(guitest::rgbAt(target, 3, 2), 0x002200u);
    EXPECT_EQ(guitest::rgbAt(target, 4, 1), 0x000033u);
    EXPECT_EQ(guitest::rgbAt(target, 2, 3), 0u);
    EXPECT_EQ(guitest::rgbAt(target, 5, 1), 0u);
    guitest::make32(target, 6, 6, 0);
    // Now the first column, 0x110000 over 0x440000, is drawn from y = 3 in columns 0 and 1, with
    // the end, 2, again left out.
    c.drawStrips(false, line, 0, 2, 3);
    EXPECT_EQ(guitest::rgbAt(target, 0, 3), 0x110000u);
    EXPECT_EQ(guitest::rgbAt(target, 1, 4), 0x440000u);
    EXPECT_EQ(guitest::rgbAt(target, 2, 4), 0u);
    EXPECT_EQ(guitest::rgbAt(target, 0, 5), 0u);
    // Takes the borrowed context back before the component and the bitmap are destroyed.
    c.getNativeWindow()->GetCanvas()->SetHandle(0);
}

// Takes WM_USER itself and counts the leaves it is told of.
class Handler : public GcComponent {
public:
    Handler() : GcComponent(nullptr) {}
    bool handleMessage(TMessage& m) override
    {
        // Counted before the decision, so declined messages are included.
        ++offered;
        if (m.Msg != WM_USER)
            return false;
        m.Result = 77;
        return true;
    }
    void mouseLeft() override
    {
        ++leaves;
        // The base class still has to run, as it is relied on to clear the hovered state.
        GcComponent::mouseLeft();
    }
    int offered = 0;
    int leaves = 0;
};

TEST(GcComponent, WindowProcedureAnswersBeforeTheNativeOne)
{
    Handler c;
    // The background is never erased: every paint fills it.
    EXPECT_EQ(c.getNativeWindow()->Perform(WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(c.getNativeWindow()->Perform(WM_MOUSELEAVE, 0, 0), 1);
    EXPECT_EQ(c.leaves, 1);
    // Neither erasing nor leaving was offered to handleMessage(): the component's window procedure
    // answers both itself.
    EXPECT_EQ(c.offered, 0);
    EXPECT_FALSE(c.isHovered());
    // The Result set by the handler comes back as the answer of the window procedure.
    EXPECT_EQ(c.getNativeWindow()->Perform(WM_USER, 0, 0), 77);
    EXPECT_EQ(c.offered, 1);
    // Declined messages go on to the native procedure, which answers 0.
    EXPECT_EQ(c.getNativeWindow()->Perform(WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(c.offered, 2);
}

}  // namespace
