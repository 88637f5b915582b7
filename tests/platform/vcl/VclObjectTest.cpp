/*
 * Exercises the component base classes, closures and sets through small probe types whose
 * destructors, handlers and counters leave evidence the tests can compare. The ownership tests
 * build trees by passing an owner to each constructor, delete one object and then inspect what was
 * logged. The remaining tests check zeroed allocation, class names, closure identity and calls,
 * and set arithmetic. The destructor counts live in a file-wide map, so a test that uses them has
 * to clear it first.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "VclObject.h"

namespace {

// Records every destructor run, so double frees and leaks both show.
std::map<std::string, int> g_freed;

class TTracked : public TComponent {
    VCL_CLASS(TTracked, TComponent)

public:
    TTracked(TComponent* owner, const char* name) : inherited(owner) { SetName(name); }
    ~TTracked() override
    {
        // The base part is still alive while this body runs, so the name can be read here.
        // Counting before the delete below logs this component ahead of its victim.
        ++g_freed[GetName().std()];
        delete m_victim;
    }
    // A sibling this component deletes from its destructor.
    TComponent* m_victim = nullptr;
};

TEST(VclComponent, OwnerFreesThreeLevelTreeEachOnce)
{
    g_freed.clear();
    // The tree is root -> a, b, c; a -> a1, a2; a2 -> a2x; b -> b1. Deleting c also removes a with
    // its whole subtree, so root's child list shrinks by two in one step and only b is left to
    // free.
    auto* root = new TTracked(nullptr, "root");
    auto* a = new TTracked(root, "a");
    auto* b = new TTracked(root, "b");
    auto* c = new TTracked(root, "c");
    new TTracked(a, "a1");
    auto* a2 = new TTracked(a, "a2");
    new TTracked(a2, "a2x");
    new TTracked(b, "b1");
    // c is freed first (last added) and takes a, its earlier sibling, along.
    c->m_victim = a;
    ASSERT_EQ(root->GetComponentCount(), 3);
    // The component was named "b", so this lookup also proves that case is ignored.
    EXPECT_EQ(root->FindComponent("B"), b);
    EXPECT_EQ(a2->GetOwner(), a);
    delete root;
    const std::map<std::string, int> expected = {{"root", 1}, {"a", 1}, {"b", 1}, {"c", 1},
                                                 {"a1", 1},   {"a2", 1}, {"a2x", 1}, {"b1", 1}};
    // Comparing whole maps catches both failures: a leaked component has no entry, and one freed
    // twice has a count of 2.
    EXPECT_EQ(g_freed, expected);
}

TEST(VclComponent, FreesLastAddedFirstAndMarksDestroying)
{
    std::vector<std::string> order;
    struct TOrdered : TComponent {
        // A local struct cannot use the test's local variables, so the log is passed in by
        // pointer.
        TOrdered(TComponent* owner, std::vector<std::string>* log, const char* name)
            : TComponent(owner), m_log(log)
        {
            SetName(name);
        }
        ~TOrdered() override
        {
            // This body runs before the TComponent destructor, so the "!" appears only if
            // csDestroying was set before the child's destruction began.
            m_log->push_back(GetName().std() + (GetComponentState().Contains(csDestroying) ? "!" : ""));
        }
        std::vector<std::string>* m_log;
    };
    auto* owner = new TComponent(nullptr);
    new TOrdered(owner, &order, "first");
    new TOrdered(owner, &order, "second");
    delete owner;
    EXPECT_EQ(order, (std::vector<std::string>{"second!", "first!"}));
}

TEST(VclComponent, ChildLeavesOwnerWhenDeletedAndNotifiesPartners)
{
    struct TListener : TComponent {
        using TComponent::TComponent;
        void Notification(TComponent* c, TOperation op) override
        {
            TComponent::Notification(c, op);
            if (op == opRemove)
                removed = c;
        }
        TComponent* removed = nullptr;
    };
    // The owner lives on the stack and outlives the child. If the child stayed in its list, the
    // owner's own destructor would reach a dead object.
    TComponent owner(nullptr);
    auto* child = new TComponent(&owner);
    TListener listener(nullptr);
    // The listener has no owner in common with the child, so this registration is what links the
    // two.
    listener.FreeNotification(child);
    delete child;
    EXPECT_EQ(owner.GetComponentCount(), 0);
    EXPECT_EQ(listener.removed, child);
}

struct TZeroed : TObject {
    int number;
    void* pointer;
    bool flag;
    double value;
    char bytes[64];
    // Being user-provided, this constructor also stops the language from zeroing the fields, so
    // any zeros must come from the allocation.
    TZeroed() {}  // leaves every field alone
};

TEST(VclObject, FieldsOfNewInstancesStartZeroed)
{
    // Dirty the heap first so that a fresh block would not be zero by luck.
    for (int i = 0; i < 8; ++i) {
        auto* p = static_cast<unsigned char*>(::operator new(sizeof(TZeroed)));
        std::fill(p, p + sizeof(TZeroed), 0xA5);
        ::operator delete(p);
    }
    for (int i = 0; i < 8; ++i) {
        auto* z = new TZeroed;
        EXPECT_EQ(z->number, 0);
        EXPECT_EQ(z->pointer, nullptr);
        EXPECT_FALSE(z->flag);
        EXPECT_EQ(z->value, 0.0);
        for (char b : z->bytes)
            ASSERT_EQ(b, 0);
        delete z;
    }
}

TEST(VclObject, ClassNameAndInheritedComeFromTheMacro)
{
    TComponent component(nullptr);
    TObject* object = &component;
    // Called through a TObject pointer, yet the name is that of the actual object's class.
    EXPECT_STREQ(object->ClassName(), "TComponent");
    static_assert(std::is_same_v<TComponent::inherited, TPersistent>);
}

// Closures over classes inside and outside the TObject tree.
struct Plain {
    int hits = 0;
    void a(TObject*) { ++hits; }
    // Adds 10 where a adds 1, so the total shows which method ran: one call of each gives 11.
    void b(TObject*) { hits += 10; }
    int twice(int x) const { return 2 * x; }
};
struct OtherPlain {
    void a(TObject*) {}
};
class TWithEvents : public TComponent {
    VCL_CLASS(TWithEvents, TComponent)
public:
    using inherited::inherited;
    virtual void click(TObject*) { ++clicks; }
    int clicks = 0;
};

TEST(VclClosure, EqualOnlyForTheSameObjectAndMethod)
{
    Plain p, q;
    OtherPlain o;
    TWithEvents w(nullptr), v(nullptr);
    // The entries differ in object, method or class, and the last is empty, so each may equal only
    // itself.
    const TNotifyEvent cases[] = {
        TNotifyEvent(&p, &Plain::a), TNotifyEvent(&p, &Plain::b), TNotifyEvent(&q, &Plain::a),
        TNotifyEvent(&o, &OtherPlain::a), TNotifyEvent(&w, &TWithEvents::click), TNotifyEvent(&v, &TWithEvents::click),
        TNotifyEvent()};
    const int n = int(sizeof cases / sizeof cases[0]);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            EXPECT_EQ(cases[i] == cases[j], i == j) << i << " " << j;
    // Two closures built separately still match, so equality rests on the content and not on the
    // closure's own address.
    EXPECT_EQ(TNotifyEvent(&p, &Plain::a), TNotifyEvent(&p, &Plain::a));
    EXPECT_FALSE(TNotifyEvent());
    cases[0](nullptr);
    cases[1](nullptr);
    EXPECT_EQ(p.hits, 11);
    cases[4](nullptr);
    EXPECT_EQ(w.clicks, 1);
    Closure<int(int)> twice(&p, &Plain::twice);
    EXPECT_EQ(twice(21), 42);
}

TEST(VclSet, OperationsOfShiftStates)
{
    TShiftState s;
    EXPECT_TRUE(s.Empty());
    s << ssShift << ssCtrl;
    EXPECT_TRUE(s.Contains(ssShift));
    EXPECT_FALSE(s.Contains(ssAlt));
    // With s = {ssShift, ssCtrl} and t = {ssCtrl, ssLeft}, * gives the intersection, + the union
    // and - what is in s but not in t.
    TShiftState t = TShiftState() << ssCtrl << ssLeft;
    EXPECT_EQ(s * t, TShiftState() << ssCtrl);
    EXPECT_EQ(s + t, TShiftState() << ssShift << ssCtrl << ssLeft);
    EXPECT_EQ(s - t, TShiftState() << ssShift);
    s >> ssShift;
    EXPECT_EQ(s, TShiftState() << ssCtrl);
    // An element's ordinal is its bit position: ssDouble is 6, so the mask is 64.
    EXPECT_EQ((TShiftState() << ssDouble).bits(), 1u << 6);
}

}  // namespace
