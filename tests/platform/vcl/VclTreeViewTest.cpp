/*
 * Tests the tree view inside a form by feeding it mouse and keyboard input and reading back nodes,
 * rectangles, pixels and logged events. The helpers stamp posted input from one shared clock and
 * then run ProcessMessages to deliver it, so a test can check the outcome on its next line. The
 * fixture builds a borderless form for a test and afterwards deletes it with the controls it owns.
 * The recorder structs receive the views' events, and their fields decide what a handler allows or
 * answers. The drag test adds a list view beside the tree and logs what was dropped on what.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PlatEventLoop.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "PlatPaint.h"
#include "VclApplication.h"
#include "VclDrag.h"
#include "VclListView.h"
#include "VclTreeView.h"

namespace {

// The clock for posted input, shared by the mouse and the typing helpers. It runs on from test to
// test, so input posted later also carries a later time.
uint32_t g_time = 90000;

void feed(plat::InputEvent::Type type, const TPoint& p)
{
    plat::InputEvent e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    e.time = (g_time += 700);  // apart enough that two presses are no double click
    plat::postInput(e);
}

// Takes client coordinates of the control. The move comes first so that the pointer is over the
// spot before the press, and the three queued events are handled together in ProcessMessages.
void clickOn(TControl* control, int x, int y)
{
    const TPoint p = control->ClientToScreen(TPoint(x, y));
    feed(plat::InputEvent::Type::Move, p);
    feed(plat::InputEvent::Type::ButtonDown, p);
    feed(plat::InputEvent::Type::ButtonUp, p);
    Application->ProcessMessages();
}

// Sends a key by way of the modal action helper, with an empty ModalLoop, instead of posting input
// events as typeText does. It carries no character, so it suits keys such as Right, F2 or Enter.
void key(UINT vk)
{
    plat::performModalAction(plat::ModalLoop(), plat::ModalAction::key(vk, 0));
    Application->ProcessMessages();
}

// Letters typed into the focused window.
void typeText(const std::string& letters)
{
    for (char ch : letters) {
        plat::InputEvent e;
        e.type = plat::InputEvent::Type::KeyDown;
        // The key code is the upper-case letter and the code point the character as typed: 'n'
        // gives the code of 'N' and the code point of 'n'. The cast to unsigned char is needed
        // because toupper is undefined for negative values.
        e.vk = UINT(std::toupper(static_cast<unsigned char>(ch)));
        e.codePoint = static_cast<unsigned char>(ch);
        e.time = (g_time += 50);
        plat::postInput(e);
        // The same event is posted again as the release. Its code point is cleared so that the
        // letter goes with the press alone.
        e.type = plat::InputEvent::Type::KeyUp;
        e.codePoint = 0;
        plat::postInput(e);
    }
    Application->ProcessMessages();
}

// A press at one client point, moves, and the release at another; the drag
// loop runs on the queued input.
void dragFromTo(TControl* from, const TPoint& start, TControl* to, const TPoint& end)
{
    const TPoint a = from->ClientToScreen(start), b = to->ClientToScreen(end);
    feed(plat::InputEvent::Type::Move, a);
    feed(plat::InputEvent::Type::ButtonDown, a);
    // The halfway point gives the drag a move on its way before the goal is reached. When start
    // and end are the same point, both moves stay on the spot, and the drag test uses this to show
    // a press that only selects.
    feed(plat::InputEvent::Type::Move, TPoint((a.x + b.x) / 2, (a.y + b.y) / 2));
    feed(plat::InputEvent::Type::Move, b);
    feed(plat::InputEvent::Type::ButtonUp, b);
    // An empty answer: the loop takes no default on entry.
    plat::ScopedModalScript script(std::vector<plat::ModalAnswer>(1));
    Application->ProcessMessages();
}

TPoint centre(const TRect& r) { return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

// Makes a bitmap of one colour, so that a pixel read from the drawn icon can be told from the
// background. The caller owns the result.
std::unique_ptr<TBitmap> filled(int w, int h, TColor color)
{
    auto b = std::make_unique<TBitmap>();
    b->SetWidth(w);
    b->SetHeight(h);
    b->GetCanvas()->GetBrush()->SetColor(color);
    b->GetCanvas()->FillRect(TRect(0, 0, w, h));
    return b;
}

// A view that counts the paint messages it gets.
class CountingTree : public TTreeView {
public:
    explicit CountingTree(TComponent* owner) : TTreeView(owner) {}
    int paints = 0;
    void WndProc(TMessage& m) override
    {
        if (m.Msg == WM_PAINT)
            ++paints;
        // The message still has to reach the base class, which paints. On Windows an area that is
        // not validated would bring WM_PAINT back again and again, and the count would mean
        // nothing.
        TTreeView::WndProc(m);
    }
};

// Records the view's events.
struct Events : TObject {
    std::vector<TTreeNode*> deleted;
    std::vector<TTreeNode*> changes;
    // expanding counts the times the handler was asked, fills the times it was allowed to fill a
    // node that had no children yet. Opening a lazy node five times therefore gives 5 and 1.
    int expanding = 0, fills = 0;
    int childrenToAdd = 3;
    bool allowExpand = true, allowChange = true;

    void onDeletion(TObject*, TTreeNode* node)
    {
        // Its children are gone already.
        EXPECT_EQ(node->GetCount(), 0);
        // The pointer is kept for comparing only. The node is on its way out, so it must not be
        // followed later.
        deleted.push_back(node);
    }
    void onChange(TObject*, TTreeNode* node) { changes.push_back(node); }
    void onChanging(TObject*, TTreeNode*, bool& allow) { allow = allowChange; }
    void onExpanding(TObject*, TTreeNode* node, bool& allow)
    {
        ++expanding;
        allow = allowExpand;
        // The view asks again on a later expand, so the handler itself must see that the node has
        // been filled. Without this test each opening would add the same children once more.
        if (!allow || node->getFirstChild())
            return;
        ++fills;
        for (int i = 0; i < childrenToAdd; ++i)
            node->GetOwner()->AddChild(node, AnsiString(("Kind " + std::to_string(i)).c_str()));
    }
};

struct Fixture : ::testing::Test {
    TForm* form = nullptr;
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(40, 40, 360, 300);
    }
    void TearDown() override
    {
        // The form owns the trees and lists made for it, so they go with it. The pump afterwards
        // clears messages still queued, which would otherwise reach the next test.
        delete form;
        Application->ProcessMessages();
    }
    // The form owns the result, so a test deletes it only where the deletion is what it checks. T
    // lets a test ask for a subclass such as CountingTree, built and placed in the same way.
    template <class T = TTreeView>
    T* makeTree(int w = 240, int h = 200)
    {
        auto* t = new T(form);
        t->SetParent(form);
        t->SetBounds(10, 10, w, h);
        return t;
    }
    void show()
    {
        form->Show();
        Application->ProcessMessages();
    }
};

using VclTreeView = Fixture;

TEST_F(VclTreeView, ExpandingFillsALazyNodeOnceAndAVetoKeepsItClosed)
{
    TTreeView* tree = makeTree();
    show();
    Events ev;
    tree->OnExpanding = TTVExpandingEvent(&ev, &Events::onExpanding);
    TTreeNode* lazy = tree->GetItems()->Add(nullptr, "Ordner");
    // The node has no children yet. The mark alone makes it expandable, so that OnExpanding gets
    // its chance to add them.
    lazy->SetHasChildren(true);
    EXPECT_TRUE(lazy->GetHasChildren());
    EXPECT_EQ(lazy->GetCount(), 0);

    for (int round = 0; round < 4; ++round) {
        lazy->Expand(false);
        EXPECT_TRUE(lazy->GetExpanded()) << round;
        lazy->Collapse(false);
        EXPECT_FALSE(lazy->GetExpanded()) << round;
    }
    // By keyboard too: Right expands, Left collapses.
    tree->SetFocus();
    tree->SetSelected(lazy);
    key(VK_RIGHT);
    EXPECT_TRUE(lazy->GetExpanded());
    key(VK_LEFT);
    EXPECT_FALSE(lazy->GetExpanded());
    // Four rounds and one Right key make five questions, but only the first found the node empty.
    // The items then number four: the lazy node and its three children.
    EXPECT_EQ(ev.fills, 1);
    EXPECT_EQ(ev.expanding, 5);
    EXPECT_EQ(lazy->GetCount(), 3);
    EXPECT_EQ(tree->GetItems()->GetCount(), 4);

    // A node whose handler finds nothing loses its mark and stays closed.
    ev.childrenToAdd = 0;
    TTreeNode* empty = tree->GetItems()->Add(nullptr, "Leer");
    empty->SetHasChildren(true);
    empty->Expand(false);
    EXPECT_FALSE(empty->GetExpanded());
    EXPECT_FALSE(empty->GetHasChildren());

    // A veto keeps a node closed and unfilled; a node without children is
    // never asked.
    ev.childrenToAdd = 2;
    ev.allowExpand = false;
    TTreeNode* vetoed = tree->GetItems()->Add(nullptr, "Gesperrt");
    vetoed->SetHasChildren(true);
    // Taken as a base because the earlier nodes have raised the counter. The vetoed node adds one,
    // and the leaf must leave it there.
    const int asked = ev.expanding;
    vetoed->Expand(false);
    EXPECT_FALSE(vetoed->GetExpanded());
    EXPECT_EQ(vetoed->GetCount(), 0);
    EXPECT_EQ(ev.expanding, asked + 1);
    TTreeNode* leaf = tree->GetItems()->Add(nullptr, "Blatt");
    leaf->Expand(false);
    EXPECT_EQ(ev.expanding, asked + 1);
}

TEST_F(VclTreeView, ChangesInsideABatchUpdateRepaintOnce)
{
    auto* tree = makeTree<CountingTree>();
    TTreeNodes* items = tree->GetItems();
    for (int i = 0; i < 10; ++i)
        items->Add(nullptr, AnsiString(("Wurzel " + std::to_string(i)).c_str()));
    show();

    // i % 8 picks the root and i % 4 the kind of change: i = 5 gives root 5 a new image index.
    // There are ten roots, so the walk of at most seven steps stays inside them. Children go to
    // roots 2 and 6 while Expand is called on 3 and 7, so no branch opens and the rows keep their
    // places. The message pump after the change lets a repaint happen if one was asked for.
    auto change = [&](int i) {
        TTreeNode* n = items->GetFirstNode();
        for (int k = 0; k < i % 8; ++k)
            n = n->getNextSibling();
        switch (i % 4) {
        case 0: n->SetText(AnsiString(("Neu " + std::to_string(i)).c_str())); break;
        case 1: n->SetImageIndex(i); break;
        case 2: items->AddChild(n, "Kind"); break;
        default: n->Expand(false); break;
        }
        Application->ProcessMessages();
    };

    tree->paints = 0;
    items->BeginUpdate();
    for (int i = 0; i < 500; ++i)
        change(i);
    EXPECT_EQ(tree->paints, 0);
    items->EndUpdate();
    Application->ProcessMessages();
    EXPECT_EQ(tree->paints, 1);

    // Outside a batch each visible change repaints.
    tree->paints = 0;
    // Steps of four keep i % 4 at 0, so these are ten text changes, in turn on roots 0 and 4. The
    // batch left \"Neu 496\" and \"Neu 492\" there, so the new texts differ from the old ones and
    // something has to be drawn.
    for (int i = 0; i < 40; i += 4)
        change(i);
    EXPECT_EQ(tree->paints, 10);
}

TEST_F(VclTreeView, DeletionRunsOncePerNodeChildrenFirst)
{
    Events ev;
    std::set<TTreeNode*> all;
    // Builds 3 top nodes, 9 below them and 18 below those, 30 in total, and notes their addresses
    // in all for the comparison after the deletion.
    auto fill = [&](TTreeView* tree) {
        TTreeNodes* items = tree->GetItems();
        for (int a = 0; a < 3; ++a) {
            TTreeNode* top = items->Add(nullptr, "A");
            all.insert(top);
            for (int b = 0; b < 3; ++b) {
                TTreeNode* mid = items->AddChild(top, "B");
                all.insert(mid);
                for (int c = 0; c < 2; ++c)
                    all.insert(items->AddChild(mid, "C"));
            }
        }
        EXPECT_EQ(items->GetCount(), 30);
    };
    TTreeView* tree = makeTree();
    tree->OnDeletion = TTVExpandedEvent(&ev, &Events::onDeletion);
    fill(tree);
    show();

    // One subtree, then the rest at Clear.
    TTreeNode* second = tree->GetItems()->GetFirstNode()->getNextSibling();
    second->Delete();
    // The subtree has 1 + 3 + 6 = 10 nodes. Its top is reported last, since a node goes after its
    // children, and 20 nodes remain.
    EXPECT_EQ(ev.deleted.size(), 10u);
    EXPECT_EQ(ev.deleted.back(), second);
    EXPECT_EQ(tree->GetItems()->GetCount(), 20);
    tree->GetItems()->Clear();
    EXPECT_EQ(tree->GetItems()->GetCount(), 0);
    EXPECT_EQ(tree->GetItems()->GetFirstNode(), nullptr);
    // Equal sets show that each node was reported, and the equal sizes below that none was
    // reported twice. The addresses are compared as values, as the nodes themselves are gone.
    EXPECT_EQ(std::set<TTreeNode*>(ev.deleted.begin(), ev.deleted.end()), all);
    EXPECT_EQ(ev.deleted.size(), all.size());

    // Destroying the view tells every node too.
    ev.deleted.clear();
    // New nodes may get the addresses of freed ones, so both records start empty before the tree
    // is filled again.
    all.clear();
    fill(tree);
    // Deleted here and not left to the form, so that ev is still there to take the 30 calls and
    // the result can be checked.
    delete tree;
    EXPECT_EQ(ev.deleted.size(), 30u);
    EXPECT_EQ(std::set<TTreeNode*>(ev.deleted.begin(), ev.deleted.end()), all);
}

TEST_F(VclTreeView, HitTestNamesThePartUnderThePoint)
{
    TTreeView* tree = makeTree();
    auto* images = new TImageList(form);
    images->SetWidth(16);
    images->SetHeight(16);
    auto* states = new TImageList(form);
    states->SetWidth(12);
    states->SetHeight(12);
    tree->SetImages(images);
    tree->SetStateImages(states);
    TTreeNode* top = tree->GetItems()->Add(nullptr, "Arbeitsplatz");
    TTreeNode* child = tree->GetItems()->AddChild(top, "Bilder");
    TTreeNode* checked = tree->GetItems()->AddChild(top, "Alben");
    // This node alone gets a state image. Its row shows the 12 wide state icon before the 16 wide
    // normal one, which moves its label further right than that of its sibling.
    checked->SetStateIndex(0);
    tree->GetItems()->AddChild(child, "Urlaub");
    top->Expand(false);
    show();

    for (bool showRoot : {false, true}) {
        tree->SetShowRoot(showRoot);
        const int indent = tree->GetIndent();
        const int h = tree->GetRowHeight();
        // The child's row: its button column, then the icon, then the label.
        const int column = (1 + (showRoot ? 1 : 0)) * indent;
        const TRect label = child->DisplayRect(true);
        const TRect icon = tree->GetIconRect(child);
        // The icon is centred in the second row, which starts at h. With a row height of 18 it
        // would begin at 18 + (18 - 16) / 2 = 19 and end at 35.
        EXPECT_EQ(icon, TRect(column, h + (h - 16) / 2, column + 16, h + (h - 16) / 2 + 16)) << showRoot;
        EXPECT_EQ(label.Left, column + 16) << showRoot;
        EXPECT_EQ(label.Top, h);
        EXPECT_GT(label.Width(), 30);
        EXPECT_EQ(child->DisplayRect(false), TRect(0, h, tree->GetWidth(), 2 * h));
        const TRect stateLabel = checked->DisplayRect(true);
        EXPECT_EQ(stateLabel.Left, column + 12 + 16) << showRoot;

        // The rows are top at 0, child at h and checked at 2 * h, as child stays closed. Half an
        // indent left of the icon lies the button column: child has a child of its own and so a
        // button there, while checked has none and the same place counts as indent. The last point
        // is below the three rows and belongs to no node.
        const struct {
            TPoint at;
            THitTest kind;
            TTreeNode* node;
        } cases[] = {
            {centre(icon), htOnIcon, child},
            {centre(label), htOnLabel, child},
            {TPoint(label.Right + 10, label.Top + 2), htOnRight, child},
            {TPoint(column - indent / 2, h + h / 2), htOnButton, child},
            {TPoint(column - indent / 2, 2 * h + h / 2), htOnIndent, checked},
            {TPoint(column + 6, 2 * h + h / 2), htOnStateIcon, checked},
            {TPoint(column + 12 + 8, 2 * h + h / 2), htOnIcon, checked},
            {TPoint(5, 3 * h + 5), htNowhere, nullptr},
        };
        for (const auto& c : cases) {
            const THitTests hit = tree->GetHitTestInfoAt(c.at.x, c.at.y);
            EXPECT_TRUE(hit.Contains(c.kind)) << showRoot << " " << c.at.x << "," << c.at.y;
            EXPECT_EQ(tree->GetNodeAt(c.at.x, c.at.y), c.node) << c.at.x << "," << c.at.y;
        }
        if (!showRoot) {
            // The top level has no button column.
            EXPECT_EQ(tree->GetIconRect(top).Left, 0);
            EXPECT_TRUE(tree->GetHitTestInfoAt(3, h / 2).Contains(htOnIcon));
        }
    }
    // These points lie outside the tree: one is left of its edge, the other far below its height
    // of 200.
    EXPECT_TRUE(tree->GetHitTestInfoAt(-1, 5).Contains(htToLeft));
    EXPECT_TRUE(tree->GetHitTestInfoAt(5, 500).Contains(htBelow));
    // A hidden node has no rectangle.
    top->Collapse(false);
    EXPECT_EQ(child->DisplayRect(true), TRect(0, 0, 0, 0));
}

TEST_F(VclTreeView, ClicksSelectOnItemsOnlyAndTheButtonToggles)
{
    TTreeView* tree = makeTree();
    Events ev;
    tree->OnChange = TTVChangedEvent(&ev, &Events::onChange);
    tree->OnChanging = TTVChangingEvent(&ev, &Events::onChanging);
    TTreeNode* top = tree->GetItems()->Add(nullptr, "Eins");
    TTreeNode* other = tree->GetItems()->Add(nullptr, "Zwei");
    tree->GetItems()->AddChild(other, "Drei");
    show();

    const TRect label = top->DisplayRect(true);
    clickOn(tree, label.Right + 10, centre(label).y);
    EXPECT_EQ(tree->GetSelected(), nullptr) << "beside the label";
    clickOn(tree, centre(label).x, centre(label).y);
    EXPECT_EQ(tree->GetSelected(), top);
    ASSERT_EQ(ev.changes.size(), 1u);
    EXPECT_EQ(ev.changes[0], top);

    // The button of a node with children opens and closes it.
    const TRect row = other->DisplayRect(false);
    // The middle of the column just before the label, as this tree has no images between the two.
    // The value holds for both clicks, since opening the node does not move its own row.
    const int buttonX = other->DisplayRect(true).Left - tree->GetIndent() / 2;
    clickOn(tree, buttonX, centre(row).y);
    EXPECT_TRUE(other->GetExpanded());
    clickOn(tree, buttonX, centre(row).y);
    EXPECT_FALSE(other->GetExpanded());
    // The two button clicks opened and closed another node, yet the selection has stayed where the
    // label click put it.
    EXPECT_EQ(tree->GetSelected(), top);

    // A veto keeps the selection.
    ev.allowChange = false;
    clickOn(tree, centre(other->DisplayRect(true)).x, centre(row).y);
    EXPECT_EQ(tree->GetSelected(), top);
    EXPECT_EQ(ev.changes.size(), 1u);
}

TEST_F(VclTreeView, SelectionMovesWhenItsNodeGoesOrHides)
{
    TTreeView* tree = makeTree();
    TTreeNodes* items = tree->GetItems();
    TTreeNode* parent = items->Add(nullptr, "Eltern");
    TTreeNode* a = items->AddChild(parent, "a");
    TTreeNode* b = items->AddChild(parent, "b");
    TTreeNode* c = items->AddChild(parent, "c");
    items->AddChild(b, "b1");
    show();

    // Selecting a hidden node opens its parents.
    tree->SetSelected(b->getFirstChild());
    EXPECT_TRUE(parent->GetExpanded());
    EXPECT_TRUE(b->GetExpanded());
    // Collapsing a parent takes the selection up to it.
    b->Collapse(false);
    EXPECT_EQ(tree->GetSelected(), b);
    // Deleting: the next sibling, else the previous one, else the parent.
    b->Delete();
    EXPECT_EQ(tree->GetSelected(), c);
    c->Delete();
    EXPECT_EQ(tree->GetSelected(), a);
    a->Delete();
    EXPECT_EQ(tree->GetSelected(), parent);
    EXPECT_FALSE(parent->GetHasChildren());

    // The drop target refers to a node just as the selection does, so Clear has to reset both, or
    // the view would keep a pointer to a freed node.
    tree->SetDropTarget(parent);
    items->Clear();
    EXPECT_EQ(tree->GetSelected(), nullptr);
    EXPECT_EQ(tree->GetDropTarget(), nullptr);
}

TEST_F(VclTreeView, KeysWalkTheRows)
{
    TTreeView* tree = makeTree();
    TTreeNodes* items = tree->GetItems();
    TTreeNode* one = items->Add(nullptr, "1");
    TTreeNode* oneA = items->AddChild(one, "1a");
    TTreeNode* two = items->Add(nullptr, "2");
    TTreeNode* three = items->Add(nullptr, "3");
    show();
    tree->SetFocus();
    tree->SetSelected(one);

    // The steps build on one another, each starting where the one before ended. Right opens a
    // closed node and, once it is open, goes to its first child. Left goes from the child to its
    // parent and, on the open parent, closes it. Down from 1 reaches 2 while 1 is closed. Up on
    // the first row changes nothing.
    const struct {
        UINT vk;
        TTreeNode* selected;
        bool oneExpanded;
    } steps[] = {
        {VK_DOWN, two, false}, {VK_UP, one, false},    {VK_RIGHT, one, true}, {VK_RIGHT, oneA, true},
        {VK_DOWN, two, true},  {VK_UP, oneA, true},    {VK_LEFT, one, true},  {VK_LEFT, one, false},
        {VK_END, three, false}, {VK_HOME, one, false}, {VK_UP, one, false},
    };
    for (const auto& s : steps) {
        key(s.vk);
        EXPECT_EQ(tree->GetSelected(), s.selected) << s.vk;
        EXPECT_EQ(one->GetExpanded(), s.oneExpanded) << s.vk;
    }
    // '+' and '-' as typed characters.
    SendMessageA(tree->GetHandle(), WM_CHAR, '+', 0);
    EXPECT_TRUE(one->GetExpanded());
    SendMessageA(tree->GetHandle(), WM_CHAR, '-', 0);
    EXPECT_FALSE(one->GetExpanded());
}

// A positive direction sorts upwards, another one downwards. For 5 and 12, x < y is true:
// direction 1 gives -1, so 5 comes first, and direction -1 gives 1, so 12 does. Equal numbers give
// 0 either way. The texts must begin with a number, as std::stoi throws otherwise.
int byNumber(TTreeNode* a, TTreeNode* b, long direction)
{
    const int x = std::stoi(a->GetText().std()), y = std::stoi(b->GetText().std());
    return x == y ? 0 : ((x < y) == (direction > 0) ? -1 : 1);
}

// Reads one level, from the given node through its next siblings. Children are left out, and a
// null start gives an empty list.
std::vector<std::string> texts(TTreeNode* first)
{
    std::vector<std::string> out;
    for (TTreeNode* n = first; n; n = n->getNextSibling())
        out.push_back(n->GetText().std());
    return out;
}

TEST_F(VclTreeView, SortingOrdersSiblingsByTextOrCallback)
{
    TTreeView* tree = makeTree();
    TTreeNodes* items = tree->GetItems();
    // Mixed upper and lower case shows that the order ignores case, and \"10\" with \"9\" shows
    // that digits are compared as text.
    const std::vector<std::string> names = {"beta", "Alpha", "gamma", "alpha2", "Beta1", "10", "9"};
    TTreeNode* root = items->Add(nullptr, "root");
    for (const std::string& s : names) {
        TTreeNode* n = items->AddChild(root, AnsiString(s.c_str()));
        // The children go in as z, then a, so that their order tells whether a sort has reached
        // this level.
        items->AddChild(n, "z");
        items->AddChild(n, "a");
    }
    // No automatic order: as added.
    EXPECT_EQ(texts(root->getFirstChild()), names);
    root->AlphaSort();
    std::vector<std::string> expected = names;
    auto lower = [](std::string s) {
        for (char& ch : s)
            ch = char(std::tolower(uint8_t(ch)));
        return s;
    };
    // The expected order is worked out apart from the tree, on lower-case copies: 10, 9, Alpha,
    // alpha2, beta, Beta1, gamma.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    EXPECT_EQ(texts(root->getFirstChild()), expected);
    // Not recursive: the grandchildren keep their order.
    EXPECT_EQ(root->getFirstChild()->getFirstChild()->GetText(), "z");
    tree->AlphaSort(true);
    EXPECT_EQ(root->getFirstChild()->getFirstChild()->GetText(), "a");

    // A callback with its parameter.
    TTreeNode* numbers = items->Add(nullptr, "Zahlen");
    for (int v : {5, 12, 1, 40, 7})
        items->AddChild(numbers, AnsiString(std::to_string(v).c_str()));
    numbers->CustomSort(byNumber, -1);
    EXPECT_EQ(texts(numbers->getFirstChild()), (std::vector<std::string>{"40", "12", "7", "5", "1"}));
    numbers->CustomSort(byNumber, 1);
    EXPECT_EQ(texts(numbers->getFirstChild()), (std::vector<std::string>{"1", "5", "7", "12", "40"}));

    // stText keeps new nodes in order.
    tree->SetSortType(stText);
    items->AddChild(numbers, "0");
    items->AddChild(numbers, "35");
    EXPECT_EQ(texts(numbers->getFirstChild()), (std::vector<std::string>{"0", "1", "12", "35", "40", "5", "7"}));
}

TEST_F(VclTreeView, DrawsTheSelectionInTheHighlightColours)
{
    TTreeView* tree = makeTree();
    TTreeNode* a = tree->GetItems()->Add(nullptr, "Auswahl");
    TTreeNode* b = tree->GetItems()->Add(nullptr, "Ziel");
    TTreeNode* c = tree->GetItems()->Add(nullptr, "Zu");
    tree->GetItems()->AddChild(c, "x");
    show();
    // Reads what is on the tree's window now. A change that is still waiting for its paint message
    // would not show, which is why ProcessMessages runs before the pixels are checked. The device
    // context goes back after each read.
    auto pixel = [&](int x, int y) {
        HDC dc = GetDC(tree->GetHandle());
        const COLORREF p = GetPixel(dc, x, y);
        ReleaseDC(tree->GetHandle(), dc);
        return p;
    };
    // One pixel in from the corner, where the label's background is expected and not a letter. Its
    // colour tells whether the label is highlighted.
    auto labelEdgePixel = [&](TTreeNode* n) {
        const TRect r = n->DisplayRect(true);
        return pixel(r.Left + 1, r.Top + 1);
    };

    tree->SetSelected(a);
    tree->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(labelEdgePixel(a), ColorToRGB(clHighlight));
    EXPECT_EQ(labelEdgePixel(b), ColorToRGB(clWindow));
    // Unfocused: hidden, or kept visible in the face colour.
    form->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(labelEdgePixel(a), ColorToRGB(clWindow));
    tree->SetHideSelection(false);
    Application->ProcessMessages();
    EXPECT_EQ(labelEdgePixel(a), ColorToRGB(clBtnFace));
    // The drop target shows highlighted.
    tree->SetDropTarget(b);
    Application->ProcessMessages();
    EXPECT_EQ(labelEdgePixel(b), ColorToRGB(clHighlight));

    // The button's box and its plus sign, gone when expanded.
    const TRect row = c->DisplayRect(false);
    const int bx = c->DisplayRect(true).Left - tree->GetIndent() / 2, by = (row.Top + row.Bottom) / 2;
    // (bx, by) is the middle of the button. Two pixels above it lies the upright stroke of the
    // plus, and four to the left the edge of the box. Once the node is open the upright stroke is
    // gone and the flat one remains, so the upper pixel turns to the window colour while the
    // middle keeps the text colour.
    EXPECT_EQ(pixel(bx, by - 2), ColorToRGB(clWindowText));
    EXPECT_EQ(pixel(bx - 4, by), ColorToRGB(clBtnShadow));
    c->Expand(false);
    Application->ProcessMessages();
    EXPECT_EQ(pixel(bx, by - 2), ColorToRGB(clWindow));
    EXPECT_EQ(pixel(bx, by), ColorToRGB(clWindowText));
    // Below the last row the window colour.
    EXPECT_EQ(pixel(5, tree->GetHeight() - 3), ColorToRGB(clWindow));
}

TEST_F(VclTreeView, SharedImageListsSurviveTheView)
{
    const HIMAGELIST system = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
    auto red = filled(16, 16, clRed);
    // ImageList_Add returns the index of the new image, 0 for the first one, and that is the index
    // the node uses below.
    ASSERT_EQ(ImageList_Add(system, red->GetHandle(), 0), 0);
    auto* images = new TImageList(form);
    // Sharing means that the wrapper does not own the handle, so deleting it must leave the image
    // list alive. The test therefore destroys the list itself at the end.
    images->SetShareImages(true);
    images->SetHandle(system);

    TTreeView* tree = makeTree();
    tree->SetImages(images);
    TTreeNode* n = tree->GetItems()->Add(nullptr, "Bild");
    n->SetImageIndex(0);
    show();
    const TRect icon = tree->GetIconRect(n);
    HDC dc = GetDC(tree->GetHandle());
    EXPECT_EQ(GetPixel(dc, icon.Left + 3, icon.Top + 3), ColorToRGB(clRed));
    ReleaseDC(tree->GetHandle(), dc);

    // The view goes first, then the wrapper, then the list itself. After each of the first two
    // deletions the count of 1 shows that what lies beneath has survived.
    delete tree;
    EXPECT_EQ(images->GetCount(), 1);
    delete images;
    EXPECT_EQ(ImageList_GetImageCount(system), 1);
    EXPECT_TRUE(ImageList_Destroy(system));

    // A list freed before the view is let go of by it.
    TTreeView* second = makeTree();
    auto* own = new TImageList(form);
    second->SetImages(own);
    second->GetItems()->Add(nullptr, "x")->SetImageIndex(0);
    delete own;
    EXPECT_EQ(second->GetImages(), nullptr);
    // With the list gone, this paint would read freed memory if the view still held the pointer.
    // The node keeps its image index, so a stale list would be used.
    second->Repaint();
}

TEST_F(VclTreeView, ScrollsLongTreesAndKeepsTheSelectionInView)
{
    TTreeView* tree = makeTree(200, 100);
    TTreeNodes* items = tree->GetItems();
    items->BeginUpdate();
    std::vector<TTreeNode*> nodes;
    for (int i = 0; i < 200; ++i)
        nodes.push_back(items->Add(nullptr, AnsiString(("Zeile " + std::to_string(i)).c_str())));
    items->EndUpdate();
    show();
    const int rows = tree->VisibleRowCount();
    ASSERT_GT(rows, 2);
    EXPECT_EQ(tree->GetTopItem(), nodes[0]);

    tree->SetSelected(nodes[150]);
    // The view scrolls just far enough to make the selected node the last full row. With 5 rows
    // the top becomes 150 - 5 + 1 = 146, and rows 146 to 150 show.
    EXPECT_EQ(tree->GetTopItem(), nodes[size_t(150 - rows + 1)]);
    EXPECT_EQ(tree->GetNodeAt(5, (rows - 1) * tree->GetRowHeight() + 1), nodes[150]);
    tree->SetTopItem(nodes[10]);
    EXPECT_EQ(tree->GetTopItem(), nodes[10]);
    EXPECT_EQ(nodes[10]->DisplayRect(false).Top, 0);
    EXPECT_LT(nodes[10]->DisplayRect(true).Right, tree->GetWidth() - 16) << "the scroll bar takes its strip";
    // Past the end the last page stays.
    tree->SetTopItem(nodes[199]);
    // The top cannot go past the point where the last node fills the last row. With 5 visible rows
    // that is 200 - 5 = 195.
    EXPECT_EQ(tree->GetTopItem(), nodes[size_t(200 - rows)]);
    // The row drawn at the top is that node's.
    Application->ProcessMessages();
    // This node is already the top row, so selecting it does not scroll. Its highlight then shows
    // that drawing uses the same offset as DisplayRect.
    tree->SetSelected(nodes[200 - rows]);
    tree->SetFocus();
    Application->ProcessMessages();
    HDC dc = GetDC(tree->GetHandle());
    const TRect r = nodes[size_t(200 - rows)]->DisplayRect(true);
    EXPECT_EQ(GetPixel(dc, r.Left + 1, r.Top + 1), ColorToRGB(clHighlight));
    ReleaseDC(tree->GetHandle(), dc);
}

// Records label edits; OnEditing refuses the first node, as the album tree.
struct EditLog : TObject {
    std::vector<std::string> edited;  // "old text>new text"
    const char* answer = nullptr;     // the text OnEdited hands back
    // The index counts among siblings, so a first child has index 0 as well. The parent test lets
    // it through: \"Urlaub\" is editable, and the first root is not.
    void onEditing(TObject*, TTreeNode* node, bool& allow) { allow = node->GetIndex() != 0 || node->GetParent(); }
    void onEdited(TObject*, TTreeNode* node, AnsiString& s)
    {
        // At this moment the node still has its old text and s holds the typed one, so an entry
        // reads \"Urlaub>neu\". What the handler leaves in s becomes the node's text.
        edited.push_back(node->GetText().std() + ">" + s.std());
        if (answer)
            s = answer;
    }
};

TEST_F(VclTreeView, LabelEditingCommitsOnEnterAndDropsOnEscape)
{
    TTreeView* tree = makeTree();
    EditLog log;
    tree->OnEditing = TTVEditingEvent(&log, &EditLog::onEditing);
    tree->OnEdited = TTVEditedEvent(&log, &EditLog::onEdited);
    TTreeNode* albums = tree->GetItems()->Add(nullptr, "Alben");
    TTreeNode* holiday = tree->GetItems()->AddChild(albums, "Urlaub");
    TTreeNode* garden = tree->GetItems()->AddChild(albums, "Garten");
    albums->Expand(false);
    show();
    EXPECT_FALSE(albums->EditText()) << "OnEditing refuses the first node";
    EXPECT_FALSE(tree->IsEditing());

    // Enter takes the typed text, or the handler's answer if there is one. With the answer
    // \"Urlaub\" the name stays as it was although the edit was reported. Escape drops the text
    // and reports nothing, so the list of edits is empty.
    const struct {
        UINT end;
        const char* answer;
        const char* text;
        std::vector<std::string> edited;
    } cases[] = {
        {VK_RETURN, nullptr, "neu", {"Urlaub>neu"}},
        {VK_RETURN, "Urlaub", "Urlaub", {"Urlaub>neu"}},  // the handler keeps the old name
        {VK_ESCAPE, nullptr, "Urlaub", {}},
    };
    for (const auto& c : cases) {
        log.edited.clear();
        log.answer = c.answer;
        // The first case leaves \"neu\" in the node, so the name is set back before the next edit
        // begins.
        holiday->SetText("Urlaub");
        ASSERT_TRUE(holiday->EditText());
        TEdit* field = tree->GetEditControl();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetText(), "Urlaub");
        EXPECT_TRUE(field->Focused());
        const TRect label = holiday->DisplayRect(true);
        EXPECT_EQ(field->GetLeft(), label.Left);
        EXPECT_LE(field->GetTop(), label.Top);
        EXPECT_GE(field->GetTop() + field->GetHeight(), label.Bottom);
        // The letters replace the whole name, giving \"neu\" and not \"Urlaubneu\", so the field
        // has to open with its text selected.
        typeText("neu");
        key(c.end);
        EXPECT_FALSE(tree->IsEditing()) << c.end;
        // The field is hidden and not destroyed when the edit ends, so the pointer taken above can
        // still be read here.
        EXPECT_FALSE(field->GetVisible());
        EXPECT_TRUE(tree->Focused());
        EXPECT_EQ(holiday->GetText(), c.text) << c.end;
        EXPECT_EQ(log.edited, c.edited) << c.end;
    }

    // F2 edits the selected node; EndEdit ends it as the keys do.
    log.edited.clear();
    log.answer = nullptr;
    tree->SetSelected(garden);
    key(VK_F2);
    ASSERT_TRUE(tree->IsEditing());
    typeText("beet");
    // true cancels as Escape does, and false further down commits as Enter does.
    garden->EndEdit(true);
    EXPECT_EQ(garden->GetText(), "Garten");
    ASSERT_TRUE(garden->EditText());
    typeText("beet");
    garden->EndEdit(false);
    EXPECT_EQ(garden->GetText(), "beet");
    EXPECT_EQ(log.edited, std::vector<std::string>{"Garten>beet"});

    // Collapsing the parent or deleting the node drops the edit unheard.
    ASSERT_TRUE(garden->EditText());
    albums->Collapse(false);
    EXPECT_FALSE(tree->IsEditing());
    albums->Expand(false);
    ASSERT_TRUE(garden->EditText());
    garden->Delete();
    EXPECT_FALSE(tree->IsEditing());
    ASSERT_TRUE(holiday->EditText());
    tree->GetItems()->Clear();
    EXPECT_FALSE(tree->IsEditing());
    // The one entry is the commit of \"beet\" above. None of the three dropped edits has added to
    // it.
    EXPECT_EQ(log.edited.size(), 1u);

    // Read-only trees edit nothing.
    tree->SetReadOnly(true);
    TTreeNode* a = tree->GetItems()->Add(nullptr, "A");
    // B is the one edited below because A, as the first root, is refused by OnEditing even when
    // the tree is not read-only.
    TTreeNode* b = tree->GetItems()->Add(nullptr, "B");
    EXPECT_FALSE(b->EditText());
    tree->SetSelected(b);
    key(VK_F2);
    EXPECT_FALSE(tree->IsEditing());
    // A slow second click on the selected label edits once editable again.
    tree->SetReadOnly(false);
    const TPoint at = centre(b->DisplayRect(true));
    clickOn(tree, at.x, at.y);
    EXPECT_FALSE(tree->IsEditing());
    // The edit begins after a delay and not with the click, so the loop has to run for it to
    // start. The check just above shows that it is still off right after the click.
    EXPECT_TRUE(plat::EventLoop::current().pumpUntil([&] { return tree->IsEditing(); }, 3000));
    EXPECT_EQ(tree->GetEditControl()->GetText(), "B");
    // A click on another node ends it, taking the text.
    typeText("c");
    const TPoint other = centre(a->DisplayRect(true));
    // The click does three things at once: it commits \"c\" to B, selects A and gives the focus
    // back to the tree.
    clickOn(tree, other.x, other.y);
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(b->GetText(), "c");
    EXPECT_EQ(tree->GetSelected(), a);
    EXPECT_TRUE(tree->Focused());
}

// The drag handlers of a folder tree and a file list, as the browser has
// them: the tree takes drops on a node other than its selected one, the list
// on an item.
struct DragScene : TObject {
    TTreeView* tree = nullptr;
    TListView* list = nullptr;
    std::vector<std::string> log;

    static std::string textOf(TTreeNode* node) { return node ? node->GetText().std() : "-"; }
    void treeOver(TObject*, TObject* source, int, int, TDragState state, bool& accept)
    {
        TTreeNode* target = tree->GetDropTarget();
        // The selected node is the one a drag from the tree carries, so this test also refuses a
        // drop of a node onto itself. An empty target, as on leaving, is refused too.
        accept = (source == list || source == tree) && target && target != tree->GetSelected();
        // Moves are left out of the log because their number depends on the path of the pointer.
        // Entering and leaving remain.
        if (state != dsDragMove)
            log.push_back("tree " + std::to_string(int(state)) + " " + textOf(target));
    }
    void treeDrop(TObject*, TObject* source, int, int)
    {
        TListItem* item = list->GetSelected();
        // A drag that did not start in the list carries the tree's selected node. One from the
        // list carries its selected item, or \"-\" if there is none.
        const std::string what = source != list ? textOf(tree->GetSelected()) : item ? item->GetCaption().std() : "-";
        log.push_back("drop " + what + " on " + textOf(tree->GetDropTarget()));
    }
    void listOver(TObject*, TObject* source, int x, int y, TDragState, bool& accept)
    {
        accept = source == tree && list->GetItemAt(x, y);
    }
    void listDrop(TObject*, TObject* source, int x, int y)
    {
        TListItem* item = list->GetItemAt(x, y);
        log.push_back(std::string("list drop ") + source->ClassName() + " " + textOf(tree->GetSelected()) + " on " +
                      (item ? item->GetCaption().std() : "-"));
    }
};

TEST_F(VclTreeView, DragsBetweenTheListAndTheTreeDropOnTheNodeUnderThePointer)
{
    // Widened to hold both views: the tree covers x from 10 to 210, and the list from 250 to 530.
    form->SetBounds(40, 40, 560, 300);
    TTreeView* tree = makeTree(200, 200);
    tree->SetDragMode(dmAutomatic);
    tree->SetHideSelection(false);
    for (const char* name : {"Bilder", "Dokumente", "Musik"})
        tree->GetItems()->Add(nullptr, name);
    auto* list = new TListView(form);
    list->SetParent(form);
    list->SetBounds(250, 10, 280, 200);
    list->SetViewStyle(vsReport);
    list->GetColumns()->Add()->SetWidth(150);
    list->SetMultiSelect(true);
    list->SetDragMode(dmAutomatic);
    for (const char* name : {"a.jpg", "b.jpg", "Urlaub"})
        list->GetItems()->Add()->SetCaption(name);
    DragScene scene;
    scene.tree = tree;
    scene.list = list;
    tree->OnDragOver = TDragOverEvent(&scene, &DragScene::treeOver);
    tree->OnDragDrop = TDragDropEvent(&scene, &DragScene::treeDrop);
    list->OnDragOver = TDragOverEvent(&scene, &DragScene::listOver);
    list->OnDragDrop = TDragDropEvent(&scene, &DragScene::listDrop);
    show();
    TTreeNode* pictures = tree->GetItems()->GetFirstNode();
    TTreeNode* documents = pictures->getNextSibling();
    TTreeNode* music = documents->getNextSibling();
    tree->SetSelected(pictures);
    auto labelOf = [](TTreeNode* n) { return centre(n->DisplayRect(true)); };
    auto itemAt = [&](int i) { return centre(list->GetItems()->GetItem(i)->DisplayRect(drLabel)); };

    // The press on an item selects it, then drags it onto a node.
    dragFromTo(list, itemAt(1), tree, labelOf(documents));
    EXPECT_EQ(list->GetSelected(), list->GetItems()->GetItem(1));
    EXPECT_EQ(scene.log, (std::vector<std::string>{"tree 0 Dokumente", "drop b.jpg on Dokumente"}));
    EXPECT_EQ(tree->GetDropTarget(), nullptr) << "cleared after the drop";

    // Onto the selected node it is refused; leaving clears the drop target.
    scene.log.clear();
    dragFromTo(list, itemAt(0), tree, labelOf(pictures));
    // \"Bilder\" is selected in the tree, so the release brings a leave with an empty target
    // instead of a drop.
    EXPECT_EQ(scene.log, (std::vector<std::string>{"tree 0 Bilder", "tree 1 -"}));
    EXPECT_EQ(tree->GetDropTarget(), nullptr);
    scene.log.clear();
    // The point lies below both views and in the gap between them, so the tree is not entered and
    // logs nothing.
    dragFromTo(list, itemAt(0), form, TPoint(230, 280));
    EXPECT_TRUE(scene.log.empty());
    EXPECT_EQ(tree->GetDropTarget(), nullptr);

    // The tree's drag carries the node pressed on: onto itself refused, onto
    // another node taken, onto the list's item taken.
    scene.log.clear();
    // (On the node's row, right of its label.)
    dragFromTo(tree, labelOf(music), tree, TPoint(music->DisplayRect(true).Right + 30, labelOf(music).y));
    EXPECT_EQ(tree->GetSelected(), music);
    dragFromTo(tree, labelOf(music), tree, labelOf(pictures));
    // The press moves the selection to \"Dokumente\", and the list's handler then reports it as
    // the dragged node, together with the class name of the source.
    dragFromTo(tree, labelOf(documents), list, itemAt(2));
    EXPECT_EQ(scene.log, (std::vector<std::string>{"tree 0 Musik", "tree 1 -", "tree 0 Bilder",
                                                   "drop Musik on Bilder", "list drop TTreeView Dokumente on Urlaub"}));

    // A press beside the nodes and items drags nothing; a press without a
    // move only selects.
    scene.log.clear();
    // Both presses land in empty space: three rows do not reach down to y = 180 in either view.
    // With nothing under the press there is nothing to drag, so neither log entry nor drop
    // follows.
    dragFromTo(tree, TPoint(150, 180), list, itemAt(2));
    dragFromTo(list, TPoint(200, 180), tree, labelOf(music));
    EXPECT_TRUE(scene.log.empty());
    dragFromTo(list, itemAt(2), list, itemAt(2));
    EXPECT_EQ(list->GetSelected(), list->GetItems()->GetItem(2));
    EXPECT_EQ(list->GetSelCount(), 1);
    EXPECT_EQ(DragObject(), nullptr);
}

TEST_F(VclTreeView, WideLabelsScrollSideways)
{
    TTreeView* tree = makeTree(150, 120);
    TTreeNodes* nodes = tree->GetItems();
    TTreeNode* top = nodes->Add(nullptr, "Arbeitsplatz");
    TTreeNode* mid = nodes->AddChild(top, "Bilder");
    TTreeNode* deep = nodes->AddChild(mid, "Ein sehr langer Ordnername");
    show();
    // The rows that fit without a horizontal bar. It is the base for the checks below, where the
    // bar comes and goes.
    const int rowsWithout = 120 / tree->GetRowHeight();
    EXPECT_EQ(tree->GetScrollX(), 0);
    top->Expand(false);
    EXPECT_EQ(tree->VisibleRowCount(), rowsWithout);
    mid->Expand(false);
    // The long label needs the horizontal bar, which takes a row's room.
    const TRect wide = deep->DisplayRect(true);
    ASSERT_GT(wide.Right, 150);
    // The bar takes 16 of the 120 pixels. At a row height of 18 this leaves 104 / 18 = 5 rows
    // where 120 / 18 = 6 fitted before.
    EXPECT_EQ(tree->VisibleRowCount(), (120 - 16) / tree->GetRowHeight());
    // Its right arrow moves the rows left by an indent.
    clickOn(tree, 150 - 8, 120 - 8);
    EXPECT_EQ(tree->GetScrollX(), tree->GetIndent());
    const TRect moved = deep->DisplayRect(true);
    EXPECT_EQ(moved.Left, wide.Left - tree->GetIndent());
    EXPECT_EQ(moved.Right, wide.Right - tree->GetIndent());
    const TPoint c = centre(moved);
    EXPECT_TRUE(tree->GetHitTestInfoAt(c.x, c.y).Contains(htOnLabel));
    EXPECT_EQ(tree->GetNodeAt(c.x, c.y), deep);
    for (int i = 0; i < 40; ++i)
        clickOn(tree, 150 - 8, 120 - 8);
    // Forty more clicks run into the limit. If the label ended at 210, scrolling would stop at 210
    // - 150 = 60, which puts its end exactly on the view's right edge.
    EXPECT_EQ(tree->GetScrollX(), wide.Right - 150) << "up to the widest label's end";
    EXPECT_EQ(deep->DisplayRect(true).Right, 150);
    // A shorter name fits again: no bar, no scrolling.
    deep->SetText("Kurz");
    EXPECT_EQ(tree->GetScrollX(), 0);
    EXPECT_EQ(tree->VisibleRowCount(), rowsWithout);
}

}  // namespace
