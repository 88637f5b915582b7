/*
 * Checks the container wrappers: bounds errors and searches in GVector, inserting lookups in GMap,
 * shared ownership in GSmartPtr, and the pointer containers that delete what they hold. Ownership
 * is observed through Tracked, whose static count rises with each constructor and falls with each
 * destructor. The tests share that count, so those that use it set it to zero first, and inner
 * scopes end the containers before the final count is read.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "GContainers.h"
#include "GString.h"

namespace {

// Counts live instances so deletion by the owning containers can be seen.
struct Tracked {
    static int alive;
    int value;
    explicit Tracked(int v = 0) : value(v) { ++alive; }
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;

}  // namespace

TEST(GVector, IndexPastTheEndThrowsVector)
{
    GVector<int> v{1, 2, 3};
    EXPECT_EQ(v[2], 3);
    try {
        (void)v[3];
        // FAIL throws nothing by default, it records the failure and returns from the test, so the
        // handler below sees the container's exception alone.
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "vector");
    }
    EXPECT_EQ(v.indexOf(2), 1);
    EXPECT_EQ(v.indexOf(9), -1);
    v.eraseAt(0);
    EXPECT_EQ(v.count(), 2);
    EXPECT_THROW(v.eraseAt(5), std::out_of_range);
}

TEST(GMap, SubscriptInsertsADefault)
{
    GMap<GString, int> m;
    EXPECT_EQ(m["a"], 0);
    EXPECT_TRUE(m.contains("a"));
    m["b"] = 2;
    EXPECT_EQ(m.size(), 2u);
    GSet<GString> s{"x", "y"};
    EXPECT_TRUE(s.contains("x"));
    EXPECT_FALSE(s.contains("z"));
}

TEST(GSmartPtr, LastHolderDeletes)
{
    Tracked::alive = 0;
    {
        GSmartPtr<Tracked> a(new Tracked(5));
        {
            GSmartPtr<Tracked> b = a;
            EXPECT_EQ(b->value, 5);
            EXPECT_EQ(a.useCount(), 2);
        }
        EXPECT_EQ(Tracked::alive, 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(GPtrOwnerVector, OwningDeletesOnEraseClearAndDestroy)
{
    Tracked::alive = 0;
    {
        GPtrOwnerVector<Tracked> v;
        for (int i = 0; i < 4; ++i)
            v.append(new Tracked(i));
        // Erasing value 1 leaves 0, 2, 3, so index 1 now holds 2.
        v.erase(1);
        EXPECT_EQ(Tracked::alive, 3);
        EXPECT_EQ(v[1]->value, 2);
        // take gives up ownership: the count stays at 3 until the caller's own delete brings it to
        // 2. The remove below then deletes value 2 and leaves one element.
        Tracked* kept = v.take(0);
        EXPECT_EQ(Tracked::alive, 3);
        delete kept;
        EXPECT_TRUE(v.remove(v[0]));
        EXPECT_EQ(Tracked::alive, 1);
        // The new element makes two, and deleting the replaced one brings the count back to 1.
        v.set(0, new Tracked(9));
        EXPECT_EQ(Tracked::alive, 1);
        EXPECT_THROW(v.at(1), std::out_of_range);
        // set past the end throws the container's own text, and deletes nothing.
        Tracked* extra = new Tracked(4);
        try {
            v.set(1, extra);
            FAIL() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "vector");
        }
        delete extra;
        EXPECT_EQ(Tracked::alive, 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(GPtrOwnerVector, NotOwningLeavesElements)
{
    Tracked::alive = 0;
    // These live on the stack, so a container that deleted them would corrupt memory; false turns
    // ownership off.
    Tracked a(1), b(2);
    {
        GPtrOwnerVector<Tracked> v(false);
        v.append(&a);
        v.append(&b);
        v.erase(0);
        v.clear();
    }
    EXPECT_EQ(Tracked::alive, 2);
}

TEST(GPtrOwnerSet, OwningDeletes)
{
    Tracked::alive = 0;
    {
        GPtrOwnerSet<Tracked> s;
        Tracked* a = new Tracked;
        EXPECT_TRUE(s.insert(a));
        // Refusing the duplicate must not delete it, since the set still holds the same pointer.
        EXPECT_FALSE(s.insert(a));
        s.insert(new Tracked);
        EXPECT_TRUE(s.contains(a));
        EXPECT_TRUE(s.erase(a));
        EXPECT_EQ(Tracked::alive, 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(GPtrOwnerMap, OwningDeletesReplacedAndErasedValues)
{
    Tracked::alive = 0;
    {
        GPtrOwnerMap<GString, Tracked> m;
        m.set("a", new Tracked(1));
        m.set("a", new Tracked(2));
        EXPECT_EQ(Tracked::alive, 1);
        EXPECT_EQ(m.get("a")->value, 2);
        EXPECT_EQ(m.get("zz"), nullptr);
        // Like GMap, the subscript inserts a missing key, here with a null pointer, while get on
        // "zz" adds nothing. The size is therefore 2, for "a" and "b".
        EXPECT_EQ(m["b"], nullptr);
        EXPECT_EQ(m.size(), 2u);
        m.set("c", new Tracked(3));
        EXPECT_TRUE(m.erase("c"));
        EXPECT_FALSE(m.erase("c"));
        EXPECT_EQ(Tracked::alive, 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
}
