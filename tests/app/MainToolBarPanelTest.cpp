// The main tool-bar panel: the buttons flow from the left and the news feed
// keeps to the right end without ever covering them; a bar that holds only
// the feed asks for no height.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NewsFeed.h"
#include "Promotion.h"

namespace {

// One placement case: the panel's width, the widths of the buttons in the order they are added,
// and the left edge expected for the feed. That edge is the larger of the buttons' total and the
// panel width minus 91: at 400 the choice is between 309 and 70, at 100 between 9 and 70, and at
// 161 both give 70.
struct FeedPlace {
    const char* name;
    int panelWidth;
    std::vector<int> childWidths;
    int feedX;
};

TEST(MainToolBarPanel, FeedAtTheRightEndButNeverOverTheButtons)
{
    const FeedPlace cases[] = {
        {"wide: panel width - 91", 400, {30, 40}, 309},
        {"narrow: after the buttons", 100, {30, 40}, 70},
        {"both the same", 161, {30, 40}, 70},
        {"the feed alone", 200, {}, 109},
    };
    for (const FeedPlace& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<GcComponent>> children;
        GcNFC feed(nullptr, "", "", "/foto/gm/std", nullptr);
        GcMainToolBarPanel panel(nullptr);
        for (int w : c.childWidths) {
            children.push_back(std::make_unique<GcComponent>(nullptr));
            children.back()->setSize(w, 25);
            children.back()->setPreferredSize(GSize(w, 25));
            panel.add(children.back().get());
        }
        // The panel gets plain pointers; the vector and this scope own the components. Both are
        // declared before the panel and so outlive it.
        panel.add(&feed);
        panel.setNewsFeed(&feed);
        EXPECT_EQ(panel.getNewsFeed(), &feed);
        panel.setBounds(0, 0, c.panelWidth, 25);
        panel.doLayout();
        EXPECT_EQ(feed.getBounds().left, c.feedX);
        // 8 + 17 = 25, so the feed ends at the bar's lower edge.
        EXPECT_EQ(feed.getBounds().top, 8);
        EXPECT_EQ(feed.getWidth(), 86);
        EXPECT_EQ(feed.getHeight(), 17);
        int x = 0;
        for (auto& child : children) {
            EXPECT_EQ(child->getBounds().left, x);
            x += child->getWidth();
        }
        // Every child is taken out again before the panel is destroyed.
        for (auto& child : children)
            panel.remove(child.get());
        panel.remove(&feed);
    }
}

TEST(MainToolBarPanel, PreferredHeightOfTheFeedAloneIsZero)
{
    GcNFC feed(nullptr, "", "", "/foto/gm/std", nullptr);
    GcComponent button(nullptr);
    button.setSize(30, 25);
    button.setPreferredSize(GSize(30, 25));
    {
        // The inner block destroys the panel before the button and the feed.
        GcMainToolBarPanel panel(nullptr);
        panel.add(&feed);
        EXPECT_EQ(panel.getPreferredSize().height, 17);  // not yet known as the feed
        panel.setNewsFeed(&feed);
        EXPECT_EQ(panel.getPreferredSize().height, 0);
        panel.add(&button);
        EXPECT_EQ(panel.getPreferredSize().height, 25);
        panel.setNewsFeed(nullptr);
        panel.remove(&button);
        panel.remove(&feed);
    }
}

}  // namespace
