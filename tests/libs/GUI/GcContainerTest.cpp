#include "GcContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "BorderLayout.h"
#include "FlowLayout.h"
#include "GcPanel.h"
#include "GuiTestKit.h"
#include "PlatMessage.h"
#include "VclForm.h"

namespace {

// Trades width for height over a fixed area, as text blocks do.
class AreaChild : public GcComponent {
public:
    AreaChild(GcContainer* owner, int area) : GcComponent(owner), m_area(area) {}
    bool hasHeightForWidth() override { return true; }
    int heightForWidth(int w) override { return w > 0 ? m_area / w : 0; }
    int widthForHeight(int h) override { return h > 0 ? m_area / h : 0; }

private:
    int m_area;
};

struct Child {
    Child(GSize p, BorderLayoutRegion r = brNorth, bool h = false, GcSizeRange sr = GcSizeRange())
        : preferred(p), region(r), hidden(h), range(sr)
    {
    }
    GSize preferred;
    BorderLayoutRegion region;
    bool hidden;
    GcSizeRange range;
};

// A panel of the layout on a window, children added with layout off, then
// sized and switched on, as a dialog template builds it.
class LayoutFixture {
public:
    LayoutFixture(GLayoutManager* layout, const std::vector<Child>& children, GSize size)
        : host(nullptr), panel(nullptr, layout)
    {
        panel.setLayoutEnabled(false);
        panel.setNativeParent(&host);
        for (const Child& c : children) {
            auto* child = new GcComponent(&panel);
            child->setPreferredSize(c.preferred);
            child->setSizeRange(c.range);
            child->setLayoutRegion(c.region);
            if (c.hidden)
                child->hide();
            child->setBounds(0, 0, 1, 1);
            panel.add(child);
            this->children.push_back(child);
        }
        panel.setSize(size);
        panel.setLayoutEnabled(true);
    }
    ~LayoutFixture() { panel.setNativeParent(nullptr); }
    GRect bounds(std::size_t i) const { return children[i]->getBounds(); }

    TForm host;
    GcPanel panel;
    std::vector<GcComponent*> children;
};

GRect rectAt(int x, int y, int w, int h)
{
    return GRect(x, y, x + w, y + h);
}

TEST(GcContainer, AddRefusesItselfAndDoubles)
{
    GcContainer box(nullptr, nullptr);
    GcComponent a(nullptr);
    EXPECT_FALSE(box.add(&box));
    EXPECT_TRUE(box.add(&a));
    EXPECT_FALSE(box.add(&a));
    EXPECT_EQ(box.getChildren().size(), 1u);
    EXPECT_EQ(a.getParent(), &box);
    EXPECT_EQ(a.getNativeWindow()->GetParent(), box.getNativeWindow());
    EXPECT_TRUE(box.remove(&a));
    EXPECT_FALSE(box.remove(&a));
    EXPECT_FALSE(a.isVisible());
    EXPECT_EQ(a.getParent(), nullptr);
    EXPECT_EQ(a.getNativeWindow()->GetParent(), nullptr);
}

TEST(GcContainer, DestructionDetachesChildrenWithoutDeletingThem)
{
    GcComponent a(nullptr), b(nullptr);
    TWinControl* foreign = new TCustomControl(nullptr);
    {
        GcContainer box(nullptr, new BorderLayout());
        box.add(&a);
        box.add(&b);
        EXPECT_TRUE(box.addWinControl(foreign));
        EXPECT_FALSE(box.addWinControl(foreign));
        EXPECT_EQ(foreign->GetParent(), box.getNativeWindow());
    }
    for (GcComponent* c : {&a, &b}) {
        EXPECT_EQ(c->getParent(), nullptr);
        EXPECT_EQ(c->getNativeWindow()->GetParent(), nullptr);
        EXPECT_FALSE(c->getNativeWindow()->GetVisible());
    }
    EXPECT_EQ(foreign->GetParent(), nullptr);
    EXPECT_FALSE(foreign->GetVisible());
    delete foreign;
}

TEST(GcContainer, LayoutIsActiveOnlyUnderARootOnAWindow)
{
    TForm host(nullptr);
    GcContainer root(nullptr, nullptr), inner(nullptr, nullptr);
    root.add(&inner);
    EXPECT_FALSE(inner.isLayoutActive());
    root.setNativeParent(&host);
    EXPECT_TRUE(root.isLayoutActive());
    EXPECT_TRUE(inner.isLayoutActive());
    root.setLayoutEnabled(false);
    EXPECT_FALSE(inner.isLayoutActive());
    root.setLayoutEnabled(true);
    inner.setLayoutEnabled(false);
    EXPECT_FALSE(inner.isLayoutActive());
    EXPECT_TRUE(root.isLayoutActive());
    root.remove(&inner);
    root.setNativeParent(nullptr);
}

TEST(GcContainer, EnablingFollowsTheContainer)
{
    GcContainer box(nullptr, nullptr);
    GcComponent a(nullptr);
    box.add(&a);
    box.setEnabled(false);
    EXPECT_FALSE(a.isEnabled());
    box.setEnabled(true);
    EXPECT_TRUE(a.isEnabled());
    box.remove(&a);
}

TEST(GcContainer, PreferredSizeFollowsChildrenUnlessFixed)
{
    GcContainer box(nullptr, new FlowLayout(false, 0, 0, 2, 3));
    GcComponent a(nullptr);
    a.setPreferredSize(GSize(10, 7));
    box.add(&a);
    box.setPreferredSize(GSize(50, 50));
    EXPECT_EQ(box.getPreferredSize(), GSize(50, 50));
    box.setSizeFixed(false);
    EXPECT_EQ(box.getPreferredSize(), GSize(10 + 2 * 2, 7 + 2 * 3));
    // Ignored while the size follows the children.
    box.setPreferredSize(GSize(1, 1));
    box.setFixedSize(GSize(30, 30));
    EXPECT_TRUE(box.isSizeFixed());
    EXPECT_EQ(box.getPreferredSize(), GSize(30, 30));
    box.remove(&a);

    GcPanel panel(nullptr, new FlowLayout(true, 0, 0, 0, 0));
    EXPECT_FALSE(panel.isSizeFixed());
    AreaChild text(nullptr, 100);
    panel.add(&text);
    EXPECT_TRUE(panel.hasHeightForWidth());
    text.hide();
    EXPECT_FALSE(panel.hasHeightForWidth());
    panel.remove(&text);
}

TEST(BorderLayout, PlacesTheRegions)
{
    struct Case {
        const char* what;
        std::vector<Child> children;
        GSize size;
        std::vector<GRect> expected;
    };
    const Case cases[] = {
        {"centre alone", {{GSize(5, 5), brCenter}}, GSize(100, 80), {rectAt(0, 0, 100, 80)}},
        {"all five",
         {{GSize(10, 0), brWest}, {GSize(0, 12), brNorth}, {GSize(15, 0), brEast}, {GSize(0, 8), brSouth},
          {GSize(1, 1), brCenter}},
         GSize(100, 80),
         {rectAt(0, 12, 10, 60), rectAt(0, 0, 100, 12), rectAt(85, 12, 15, 60), rectAt(0, 72, 100, 8),
          rectAt(10, 12, 75, 60)}},
        // The north child is taller than the container: the middle row is 0
        // high and the south child still sits at the bottom.
        {"tall north",
         {{GSize(0, 90), brNorth}, {GSize(0, 10), brSouth}, {GSize(20, 0), brWest}},
         GSize(100, 80),
         {rectAt(0, 0, 100, 90), rectAt(0, 70, 100, 10), rectAt(0, 90, 20, 0)}},
        {"wide sides", {{GSize(70, 0), brWest}, {GSize(60, 0), brEast}, {GSize(0, 0), brCenter}}, GSize(100, 10),
         {rectAt(0, 0, 70, 10), rectAt(40, 0, 60, 10), rectAt(70, 0, 0, 10)}},
        // Only the later of two visible children in one region is placed.
        {"shared north", {{GSize(0, 10), brNorth}, {GSize(0, 20), brNorth}}, GSize(50, 50),
         {rectAt(0, 0, 1, 1), rectAt(0, 0, 50, 20)}},
        {"hidden later", {{GSize(0, 10), brNorth}, {GSize(0, 20), brNorth, true}}, GSize(50, 50),
         {rectAt(0, 0, 50, 10), rectAt(0, 0, 1, 1)}},
    };
    for (const Case& c : cases) {
        LayoutFixture f(new BorderLayout(), c.children, c.size);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(f.bounds(i), c.expected[i]) << c.what << " child " << i;
    }
}

TEST(BorderLayout, PreferredSize)
{
    LayoutFixture f(new BorderLayout(),
                    {{GSize(10, 30), brWest}, {GSize(40, 5), brNorth}, {GSize(12, 20), brEast}, {GSize(70, 6), brSouth},
                     {GSize(25, 35), brCenter}},
                    GSize(1, 1));
    EXPECT_EQ(f.panel.getPreferredSize(), GSize(70, 35 + 5 + 6));
    LayoutFixture g(new BorderLayout(), {{GSize(10, 30), brWest}, {GSize(40, 5), brNorth}}, GSize(1, 1));
    EXPECT_EQ(g.panel.getPreferredSize(), GSize(40, 35));
}

TEST(BorderLayout, WidthForHeightScalesTheUndeterminedRest)
{
    struct Case {
        int northArea;  // 0: a plain north child of preferred height 10
        int southArea;  // -1: no south child
        int height;
        int expected;
    };
    // West is a trade-off child of area 600; the centre has minimum width 7.
    // a = height - 10 for a plain north; u = 1: a / 4 * 3 + a % 4;
    // u = 2: a / 5 * 3 + a % 5, both with C's truncating division.
    const Case cases[] = {
        {0, -1, 70, 7 + 600 / 60},
        {300, -1, 70, 7 + 600 / (70 / 4 * 3 + 70 % 4)},
        {300, 300, 70, 7 + 600 / (70 / 5 * 3 + 70 % 5)},
        {300, 300, 4, 7 + 600 / 4},
        {300, 0, 3, 7 + 0},  // a = -7: -7 / 4 * 3 + -7 % 4 = -6, so the west child answers 0
    };
    for (const Case& c : cases) {
        TForm host(nullptr);
        GcPanel panel(nullptr, new BorderLayout());
        GcComponent* north = c.northArea ? static_cast<GcComponent*>(new AreaChild(&panel, c.northArea))
                                         : new GcComponent(&panel);
        north->setPreferredSize(GSize(5, 10));
        north->setLayoutRegion(brNorth);
        panel.add(north);
        if (c.southArea >= 0) {
            GcComponent* south = c.southArea ? static_cast<GcComponent*>(new AreaChild(&panel, c.southArea))
                                             : new GcComponent(&panel);
            south->setPreferredSize(GSize(5, 10));
            south->setLayoutRegion(brSouth);
            panel.add(south);
        }
        auto* west = new AreaChild(&panel, 600);
        west->setLayoutRegion(brWest);
        panel.add(west);
        auto* centre = new GcComponent(&panel);
        centre->setSizeRange(GcSizeRange(7, 0, 100, 100));
        centre->setLayoutRegion(brCenter);
        panel.add(centre);
        EXPECT_EQ(panel.widthForHeight(c.height), c.expected) << c.northArea << " " << c.southArea << " " << c.height;
    }
    // The north and south minimum widths bound the result from below.
    GcPanel panel(nullptr, new BorderLayout());
    auto* north = new GcComponent(&panel);
    north->setSizeRange(GcSizeRange(90, 0, 100, 100));
    panel.add(north);
    EXPECT_EQ(panel.widthForHeight(50), 90);
}

TEST(BorderLayout, HeightForWidthIsNotOffered)
{
    GcPanel panel(nullptr, new BorderLayout());
    plat::ScopedMessageRecorder recorder;
    EXPECT_EQ(panel.heightForWidth(100), 0);
    EXPECT_EQ(guitest::debugTexts(recorder), std::vector<std::string>{"X"});
}

TEST(FlowLayout, StacksAndLinesUpWithGaps)
{
    // Vertical, gaps 8: children 20 high at y = 8, 36, 64, each 184 wide.
    LayoutFixture v(new FlowLayout(true, 0, 0, 8, 8), {{GSize(30, 20)}, {GSize(50, 20)}, {GSize(40, 20)}},
                    GSize(200, 150));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(v.bounds(i), rectAt(8, 8 + 28 * int(i), 184, 20)) << i;
    EXPECT_EQ(v.panel.getPreferredSize(), GSize(50 + 16, 60 + 32));

    // Horizontal, gaps 8: preferred width 30 + 40 + 3 * 8.
    LayoutFixture h(new FlowLayout(false, 0, 0, 8, 8), {{GSize(30, 10)}, {GSize(40, 12)}}, GSize(300, 50));
    EXPECT_EQ(h.panel.getPreferredSize(), GSize(94, 12 + 16));
    EXPECT_EQ(h.bounds(0), rectAt(8, 8, 30, 34));
    EXPECT_EQ(h.bounds(1), rectAt(46, 8, 40, 34));

    // The stretch across the flow stays within each child's range.
    LayoutFixture r(new FlowLayout(true, 0, 0, 8, 8),
                    {{GSize(30, 20), brNorth, false, GcSizeRange(0, 0, 100, 100)},
                     {GSize(30, 20), brNorth, false, GcSizeRange(190, 0, 300, 100)}},
                    GSize(200, 150));
    EXPECT_EQ(r.bounds(0), rectAt(8, 8, 100, 20));
    EXPECT_EQ(r.bounds(1), rectAt(8, 36, 190, 20));
}

TEST(FlowLayout, HiddenChildrenTakeNoRoomAndNoGap)
{
    LayoutFixture f(new FlowLayout(true, 0, 0, 4, 6), {{GSize(10, 20)}, {GSize(99, 30), brNorth, true}, {GSize(10, 5)}},
                    GSize(100, 100));
    EXPECT_EQ(f.bounds(0), rectAt(4, 6, 92, 20));
    EXPECT_EQ(f.bounds(1), rectAt(0, 0, 1, 1));
    EXPECT_EQ(f.bounds(2), rectAt(4, 32, 92, 5));
    EXPECT_EQ(f.panel.getPreferredSize(), GSize(10 + 8, 25 + 3 * 6));
}

TEST(FlowLayout, TradeOffChildren)
{
    // Horizontal: preferred width adds each trade-off child's width for the
    // plain children's height less the gaps.
    TForm host(nullptr);
    GcPanel panel(nullptr, new FlowLayout(false, 0, 0, 2, 3));
    auto* plain = new GcComponent(&panel);
    plain->setPreferredSize(GSize(10, 26));
    panel.add(plain);
    auto* text = new AreaChild(&panel, 400);
    panel.add(text);
    EXPECT_EQ(panel.getPreferredSize(), GSize(10 + 400 / 20 + 3 * 2, 26 + 6));
    // Height for a width: the width left over shared by the trade-off children.
    EXPECT_EQ(panel.heightForWidth(60), std::max(26, 400 / ((60 - 10 - 4) / 1 - 4)) + 6);
    // Width for a height: the trade-off children add nothing.
    EXPECT_EQ(panel.widthForHeight(10), 10 + 3 * 2);
}

TEST(FlowLayout, ReadsTheTemplateLayout)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> attributes;
        bool vertical;
        int hgap, vgap;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {{{"orientation", "vertical"}, {"hgap", "5"}, {"vgap", "7px"}}, true, 5, 7, {}},
        {{{"orientation", "horizontal"}, {"hgap", ""}}, false, 1, 2, {}},
        {{{"orientation", "Vertical"}, {"vgap", "x"}}, false, 1, 0, {"[FlowLayout] Unknown orientation: Vertical"}},
        {{{"orientation", ""}}, false, 1, 2, {}},
    };
    for (const Case& c : cases) {
        FlowLayout flow(false, 0, 0, 1, 2);
        TiXmlElement e("Layout");
        for (const auto& a : c.attributes)
            e.SetAttribute(a.first, a.second);
        plat::ScopedMessageRecorder recorder;
        EXPECT_TRUE(flow.loadFromXml(&e));
        EXPECT_EQ(flow.isVertical(), c.vertical) << c.attributes[0].second;
        EXPECT_EQ(flow.getHgap(), c.hgap) << c.attributes[0].second;
        EXPECT_EQ(flow.getVgap(), c.vgap) << c.attributes[0].second;
        EXPECT_EQ(guitest::debugTexts(recorder), c.messages);
    }
}

TEST(GcContainer, RelayoutRunsFromTheRootOnChanges)
{
    TForm host(nullptr);
    GcPanel root(nullptr, new FlowLayout(true, 0, 0, 0, 0));
    root.setNativeParent(&host);
    root.setSize(100, 100);
    auto* inner = new GcPanel(&root, new FlowLayout(false, 0, 0, 0, 0));
    root.add(inner);
    auto* a = new GcComponent(inner);
    a->setPreferredSize(GSize(10, 30));
    inner->add(a);
    // Adding a child lays out the tree: the inner panel takes its
    // children's height and the root's width.
    EXPECT_EQ(inner->getBounds(), rectAt(0, 0, 100, 30));
    EXPECT_EQ(a->getBounds(), rectAt(0, 0, 10, 30));
    // A relayout asked of the inner panel starts at the root, which gives
    // the inner panel its new height first.
    a->setPreferredSize(GSize(20, 40));
    inner->relayout();
    EXPECT_EQ(inner->getBounds(), rectAt(0, 0, 100, 40));
    EXPECT_EQ(a->getBounds(), rectAt(0, 0, 20, 40));
    root.setNativeParent(nullptr);
}

}  // namespace
