/*
 * Checks objects that bind an owner to one of its member functions and are called through a base
 * class that knows only the argument types. Owner writes each call into a text log, so one string
 * shows which member ran, with what values and in what order.
 */
#include <gtest/gtest.h>

#include <string>

#include "GFunctor.h"

namespace {

struct Owner {
    std::string log;
    void a(int v) { log += "a" + std::to_string(v); }
    void b(int v) { log += "b" + std::to_string(v); }
    void pair(int x, const char* y) { log += std::to_string(x) + y; }
};

// Another binding class over the same argument type.
struct Other : GFunctorBase1_void<int> {
    bool equals(const GFunctorBase1_void<int>*) const override { return false; }
};

}  // namespace

TEST(GFunctor, InvokeCallsTheBoundMember)
{
    Owner o;
    GFunctor1_void<Owner, int> one(&o, &Owner::a);
    GFunctorBase1_void<int>& base = one;
    base.invoke(3);
    GFunctor2_void<Owner, int, const char*> two(&o, &Owner::pair);
    GFunctorBase2_void<int, const char*>& base2 = two;
    base2.invoke(7, "x");
    // The first call adds "a3" and the second "7x", so the order of the calls shows as well.
    EXPECT_EQ(o.log, "a37x");
}

// A binding class that does not override invoke gets the base's, which
// calls nothing: the owner's log stays empty.
TEST(GFunctor, BaseInvokeDoesNothing)
{
    struct Silent : GFunctorBase2_void<Owner*, int> {};
    Owner o;
    Silent two;
    GFunctorBase2_void<Owner*, int>& base = two;
    base.invoke(&o, 2);
    EXPECT_EQ(o.log, "");
    Other other;
    GFunctorBase1_void<int>& one = other;
    one.invoke(1);
    EXPECT_FALSE(one.equals(&other));
}

TEST(GFunctor, EqualsWantsTheSameOwnerAndMember)
{
    Owner o1;
    Owner o2;
    GFunctor1_void<Owner, int> f(&o1, &Owner::a);
    GFunctor1_void<Owner, int> same(&o1, &Owner::a);
    GFunctor1_void<Owner, int> otherOwner(&o2, &Owner::a);
    GFunctor1_void<Owner, int> otherMember(&o1, &Owner::b);
    Other otherClass;
    EXPECT_TRUE(f.equals(&same));
    EXPECT_FALSE(f.equals(&otherOwner));
    EXPECT_FALSE(f.equals(&otherMember));
    // This one shares the argument type but is no GFunctor1_void, so equals must establish the
    // class of its argument before it compares owner and member.
    EXPECT_FALSE(f.equals(&otherClass));
}
