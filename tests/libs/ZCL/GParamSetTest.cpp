/*
 * Covers typed parameters and the named sets that hold them: tags and type names, equality,
 * storage of values, typed access, copying, merging and the order of names. A typed getter that
 * fails returns false and shows a debug message, so tests keep a message recorder alive around the
 * calls and compare the texts it caught, or check that there were none. Pointers from clone are
 * owned by the caller and go straight into a unique_ptr. Copies are deep, which is shown by
 * changing one side afterwards and reading the other.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GParamSet.h"
#include "PlatMessage.h"

namespace {

// The debug messages shown, without their "file (line)\n\n" prefix; the
// prefix must name this library's GParamSet source.
std::vector<std::string> shownTexts(const plat::ScopedMessageRecorder& recorder)
{
    std::vector<std::string> texts;
    for (const plat::Message& m : recorder.messages()) {
        EXPECT_EQ(m.caption, "Debug message");
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test for the prefix that skips the line number behind it.
        EXPECT_EQ(m.text.rfind("libs/ZCL/GParamSet.cpp (", 0), 0u) << m.text;
        std::size_t body = m.text.find(")\n\n");
        // The marker, a bracket and two line breaks, is three characters long. A text without it
        // is kept whole, so the caller's comparison shows what arrived.
        texts.push_back(body == std::string::npos ? m.text : m.text.substr(body + 3));
    }
    return texts;
}

// make returns a new object that the caller must own; the loop puts it in a unique_ptr at once.
struct TypeNameCase {
    std::function<GParam*()> make;
    GParamType tag;
    const char* typeName;
};

template <class C>
GParam* filled(int n)
{
    auto* p = new C;
    // The trailing () sets the values to zero, false or empty strings. For n = 0 this is a valid
    // array without elements, so setValues gets a count of 0 with a pointer that isn't null. The
    // array is freed on return, and p lives on with its own copy.
    std::unique_ptr<typename C::ValueType[]> values(new typename C::ValueType[static_cast<size_t>(n)]());
    p->setValues(values.get(), n);
    return p;
}

TEST(GParam, TagsAndTypeNames)
{
    // The number in brackets is the count and appears even for one value; with no values the bare
    // name remains.
    const TypeNameCase cases[] = {
        {[] { return filled<GParamUChar>(2); }, GParamType::UChar, "UChar[2]"},
        {[] { return filled<GParamInt>(1); }, GParamType::Int, "Int[1]"},
        {[] { return filled<GParamInt>(0); }, GParamType::Int, "Int"},
        {[] { return filled<GParamUInt>(4); }, GParamType::UInt, "UInt[4]"},
        {[] { return filled<GParamFloat>(1); }, GParamType::Float, "Float[1]"},
        {[] { return filled<GParamDouble>(3); }, GParamType::Double, "Double[3]"},
        {[] { return filled<GParamBool>(0); }, GParamType::Bool, "Bool"},
        {[] { return filled<GParamString>(12); }, GParamType::String, "String[12]"},
        {[] { return new GParamSet; }, GParamType::ParamSet, "ParamSet"},
    };
    for (const TypeNameCase& c : cases) {
        std::unique_ptr<GParam> p(c.make());
        EXPECT_EQ(p->type(), c.tag) << c.typeName;
        EXPECT_EQ(p->typeName(), c.typeName);
        EXPECT_EQ(p->valueText(), "") << c.typeName;
    }
    // Fixes the numbers behind the tags, so inserting or moving an enumerator shows up here.
    EXPECT_EQ(static_cast<int>(GParamType::UChar), 2);
    EXPECT_EQ(static_cast<int>(GParamType::ParamSet), 9);
}

TEST(GParam, ValueEqualityAndClone)
{
    GParamDouble a, b;
    const double v[] = {1.5, -2, 3};
    a.setValues(v, 3);
    b.setValues(v, 3);
    EXPECT_TRUE(a.equals(b));
    // The first two values still agree; the count alone makes them unequal.
    b.setValues(v, 2);
    EXPECT_FALSE(a.equals(b));
    GParamFloat f;
    const float fv[] = {1.5f, -2, 3};
    f.setValues(fv, 3);
    // The numbers are the same in float and double, but parameters of different classes are not
    // equal.
    EXPECT_FALSE(a.equals(f));
    // Empty parameters of one class are equal; of two classes not.
    EXPECT_TRUE(GParamInt().equals(GParamInt()));
    EXPECT_FALSE(GParamInt().equals(GParamUInt()));

    std::unique_ptr<GParam> copy(a.clone());
    EXPECT_TRUE(copy->equals(a));
    EXPECT_EQ(copy->typeName(), "Double[3]");

    GParamString s, t;
    const GString texts[] = {"Objekt", "Hintergrund"};
    s.setValues(texts, 2);
    t.setValues(texts, 2);
    EXPECT_TRUE(s.equals(t));
    // Differs from "Hintergrund" in its first letter's case alone, which is enough.
    const GString other[] = {"Objekt", "hintergrund"};
    t.setValues(other, 2);
    EXPECT_FALSE(s.equals(t));
}

TEST(GParam, SetValuesReallocatesOnlyForANewCount)
{
    GParamDouble p;
    const double three[] = {1, 2, 3};
    const double five[] = {1, 2, 3, 4, 5};
    p.setValues(three, 3);
    // Going from 3 to 5 values moves the array, while setting another 5 writes into the same one.
    // A pointer taken from values() is therefore good only until the count changes.
    const double* first = p.values();
    p.setValues(five, 5);
    EXPECT_NE(p.values(), first);
    const double* second = p.values();
    const double again[] = {9, 8, 7, 6, 5};
    p.setValues(again, 5);
    EXPECT_EQ(p.values(), second);
    double out[5] = {};
    // Asking for 4 of 5 values copies nothing, not even the part that would fit.
    EXPECT_FALSE(p.getValues(out, 4));
    EXPECT_EQ(out[0], 0.0);
    EXPECT_TRUE(p.getValues(out, 5));
    EXPECT_EQ(out[0], 9.0);
    // Without values the array holds zeros, after a new count or the same.
    for (int n : {3, 3}) {
        p.setValues(nullptr, n);
        ASSERT_EQ(p.count(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(p.values()[i], 0.0);
        p.setValues(again, n);
    }
    GParamSet zeroSet;
    EXPECT_TRUE(zeroSet.setIntArray("ints", nullptr, 4));
    // Filled with ones, so a getter that wrote nothing would give a sum of 4.
    int zeros[4] = {1, 1, 1, 1};
    EXPECT_TRUE(zeroSet.getIntArray("ints", zeros, 4));
    EXPECT_EQ(zeros[0] + zeros[1] + zeros[2] + zeros[3], 0);
    // A count of 0 also gives up the array.
    p.setValues(nullptr, 0);
    EXPECT_EQ(p.values(), nullptr);
    EXPECT_EQ(p.typeName(), "Double");
}

TEST(GParamSet, TypedAccessRoundTrips)
{
    GParamSet set;
    const char bytes[] = {1, 2, 3};
    const int ints[] = {7, 8};
    // The largest 32-bit unsigned value, which would come back as -1 if it were kept as an int.
    const unsigned uints[] = {0xFFFFFFFFu};
    const double doubles[] = {0.25, 0.5};
    EXPECT_TRUE(set.setUCharArray("bytes", bytes, 3));
    EXPECT_TRUE(set.setInt("int", -5));
    EXPECT_TRUE(set.setIntArray("ints", ints, 2));
    EXPECT_TRUE(set.setUIntArray("uints", uints, 1));
    EXPECT_TRUE(set.setFloat("float", 1.5f));
    EXPECT_TRUE(set.setDoubleArray("doubles", doubles, 2));
    EXPECT_TRUE(set.setBool("bool", true));
    EXPECT_TRUE(set.setString("string", "Weichzeichner"));

    // Recording starts before the getters to show that successful ones stay silent.
    plat::ScopedMessageRecorder recorder;
    char b[3];
    int i = 0, is[2];
    unsigned u = 0;
    float f = 0;
    double d[2];
    bool flag = false;
    GString s;
    EXPECT_TRUE(set.getUCharArray("bytes", b, 3));
    EXPECT_EQ(b[2], 3);
    EXPECT_TRUE(set.getInt("int", i));
    EXPECT_EQ(i, -5);
    EXPECT_TRUE(set.getIntArray("ints", is, 2));
    EXPECT_EQ(is[1], 8);
    EXPECT_TRUE(set.getUIntArray("uints", &u, 1));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_TRUE(set.getFloat("float", f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(set.getDoubleArray("doubles", d, 2));
    EXPECT_EQ(d[1], 0.5);
    EXPECT_TRUE(set.getBool("bool", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(set.getString("string", s));
    EXPECT_EQ(s, "Weichzeichner");
    EXPECT_TRUE(recorder.messages().empty());
}

// get answers true when something went wrong: the getter reported success or, in the cases that
// look, the out value was changed. One EXPECT_FALSE thus checks both.
struct GetterCase {
    const char* what;
    std::function<bool(const GParamSet&)> get;
    const char* message;
};

TEST(GParamSet, WrongRequestsShowTheDebugTextAndLeaveTheOutValue)
{
    GParamSet set;
    const int four[] = {1, 2, 3, 4};
    set.setInt("Radius", 5);
    set.setIntArray("Points", four, 4);
    set.setString("Name", "x");

    const GetterCase cases[] = {
        {"other tag",
         [](const GParamSet& p) {
             float f = -1;
             return p.getFloat("Radius", f) || f != -1;
         },
         "GParamSet: Parameter 'Radius' - type mismatch: Int[1] -> Float"},
        {"other count",
         [](const GParamSet& p) {
             // The wanted type is named without its count, so asking for 3 of the 4 ints reads
             // "Int[4] -> Int".
             int out[3] = {-1, -1, -1};
             return p.getIntArray("Points", out, 3) || out[0] != -1;
         },
         "GParamSet: Parameter 'Points' - type mismatch: Int[4] -> Int"},
        {"missing name",
         [](const GParamSet& p) {
             bool b = true;
             return p.getBool("Mode", b) || !b;
         },
         "GParamSet: Parameter 'Mode' (Bool) not found!"},
        {"names are exact",
         [](const GParamSet& p) {
             // "radius" differs from the stored "Radius" in case alone and counts as missing, not
             // as a type mismatch.
             int i = 0;
             return p.getInt("radius", i);
         },
         "GParamSet: Parameter 'radius' (Int) not found!"},
        {"string asked as bool",
         [](const GParamSet& p) {
             bool b = false;
             return p.getBool("Name", b);
         },
         "GParamSet: Parameter 'Name' - type mismatch: String[1] -> Bool"},
    };
    for (const GetterCase& c : cases) {
        // A new recorder for each case keeps earlier messages out, and the comparison asks for
        // exactly one message.
        plat::ScopedMessageRecorder recorder;
        EXPECT_FALSE(c.get(set)) << c.what;
        EXPECT_EQ(shownTexts(recorder), std::vector<std::string>{c.message}) << c.what;
    }
}

TEST(GParamSet, SettingReusesTheSameClassAndReplacesAnother)
{
    GParamSet set;
    set.setString("x", "text");
    // The name exists but holds a string; hasBool asks for name and type together.
    EXPECT_FALSE(set.hasBool("x"));
    // The string gives way to a bool under the same name, so the old type is no longer found.
    set.setBool("x", true);
    EXPECT_TRUE(set.hasBool("x"));
    EXPECT_FALSE(set.hasParam("x", GParamType::String));
    EXPECT_FALSE(set.hasParam("missing", GParamType::Bool));

    // A set asked for a wrong name never reports from hasParam.
    plat::ScopedMessageRecorder recorder;
    EXPECT_FALSE(set.hasBool("nothing"));
    EXPECT_TRUE(recorder.messages().empty());
}

// A set of integer parameters, set in the order given.
std::unique_ptr<GParamSet> makeSet(std::initializer_list<std::pair<const char*, int>> values)
{
    auto set = std::make_unique<GParamSet>();
    // Pairs are set one by one, so their order here is also the order in which the set first saw
    // the names.
    for (const auto& v : values)
        set->setInt(v.first, v.second);
    return set;
}

TEST(GParamSet, EqualsIgnoresOrderAndName)
{
    struct Case {
        const char* what;
        std::unique_ptr<GParamSet> a, b;
        bool equal;
    };
    Case cases[] = {
        {"same in other order", makeSet({{"a", 1}, {"b", 2}}), makeSet({{"b", 2}, {"a", 1}}), true},
        {"extra parameter", makeSet({{"a", 1}}), makeSet({{"a", 1}, {"b", 2}}), false},
        {"other value", makeSet({{"a", 1}}), makeSet({{"a", 2}}), false},
        {"other name", makeSet({{"a", 1}}), makeSet({{"A", 1}}), false},
        {"both empty", makeSet({}), makeSet({}), true},
    };
    // Taken by non-const reference, since the loop names one of the sets and the unique_ptr
    // members rule out a copy.
    for (Case& c : cases) {
        // Only one side gets a name, so a comparison that included it would fail the cases
        // expected to be equal.
        c.a->setName("X");
        EXPECT_EQ(c.a->equals(*c.b), c.equal) << c.what;
        // Both directions matter for the extra parameter: everything in {a} is found in {a, b},
        // and a walk over the smaller set alone would call them equal.
        EXPECT_EQ(c.b->equals(*c.a), c.equal) << c.what;
    }
    GParamInt notASet;
    EXPECT_FALSE(makeSet({})->equals(notASet));

    // Nested sets compare as values.
    GParamSet outer1, outer2;
    // The set passed in is destroyed at the end of this statement, so merge must have copied what
    // it took.
    outer1.merge(makeSet({{"inner", 1}}).get());
    outer2.merge(makeSet({{"inner", 1}}).get());
    EXPECT_TRUE(outer1.equals(outer2));
}

TEST(GParamSet, CloneAndAssignCopyValuesButNotTheName)
{
    auto set = makeSet({{"a", 1}, {"b", 2}});
    set->setName("X");
    std::unique_ptr<GParamSet> copy(set->clone());
    // The clone starts without a name though its source is called X.
    EXPECT_EQ(copy->name(), "");
    EXPECT_TRUE(copy->equals(*set));

    GParamSet target;
    target.setName("T");
    target.setBool("old", true);
    // assign replaces the whole content, so "old" disappears, but the target keeps its own name.
    target.assign(*set);
    EXPECT_EQ(target.name(), "T");
    EXPECT_FALSE(target.hasBool("old"));
    EXPECT_TRUE(target.equals(*set));
    // The copies are deep: changing one leaves the other.
    target.setInt("a", 9);
    int a = 0;
    // target now holds 9 under this name while the source still has 1.
    EXPECT_TRUE(set->getInt("a", a));
    EXPECT_EQ(a, 1);
    // Assigning a set to itself must keep its content; clearing the target before copying would
    // lose it.
    target.assign(target);
    EXPECT_TRUE(target.hasParam("a", GParamType::Int));
}

TEST(GParamSet, MergeAddsAndReplacesButKeepsOwnNames)
{
    GParamSet set;
    set.setInt("keep", 1);
    set.setInt("replace", 2);
    // Merging null changes nothing.
    set.merge(nullptr);
    EXPECT_TRUE(set.equals(*makeSet({{"keep", 1}, {"replace", 2}})));

    GParamSet other;
    // The same name with another class: after the merge the int 2 is gone and the string stands in
    // its place.
    other.setString("replace", "now a string");
    other.setFloat("add", 0.5f);
    set.merge(&other);
    GString s;
    float f = 0;
    int k = 0;
    EXPECT_TRUE(set.getString("replace", s));
    EXPECT_EQ(s, "now a string");
    EXPECT_TRUE(set.getFloat("add", f));
    EXPECT_EQ(f, 0.5f);
    EXPECT_TRUE(set.getInt("keep", k));
    // The merged parameters are clones.
    other.setFloat("add", 2.0f);
    // Had merge shared the parameter, the 2.0 set on the other side would show here.
    EXPECT_TRUE(set.getFloat("add", f));
    EXPECT_EQ(f, 0.5f);
    set.clear();
    EXPECT_FALSE(set.hasParam("keep", GParamType::Int));
}

TEST(GParamSet, WalkListsNamesInByteOrderWithoutReporting)
{
    plat::ScopedMessageRecorder recorder;
    GParamSet set;
    EXPECT_TRUE(set.names().empty());
    set.setInt("b", 2);
    set.setBool("B", true);
    set.setString("a", "x");
    const GStringVector names = set.names();
    ASSERT_EQ(names.count(), 3);
    // Capital letters come before small ones in byte order, so "B" is ahead of "a" although it was
    // set after "b".
    EXPECT_EQ(names[0], "B");
    EXPECT_EQ(names[1], "a");
    EXPECT_EQ(names[2], "b");
    ASSERT_NE(set.param("b"), nullptr);
    EXPECT_EQ(set.param("b")->type(), GParamType::Int);
    // param answers null for an unknown name and shows no message, unlike the typed getters.
    EXPECT_EQ(set.param("missing"), nullptr);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST(GParamSet, NamesInOrderFollowTheFirstSetting)
{
    GParamSet set;
    set.setInt("b", 2);
    set.setBool("B", true);
    set.setString("a", "x");
    // Replaced values and types keep their place.
    set.setInt("b", 3);
    set.setFloat("B", 1.5f);
    // The setting order b, B, a is kept apart from the byte order that names() gives, and B holds
    // its second place though it changed from bool to float.
    GStringVector order = set.namesInOrder();
    ASSERT_EQ(order.count(), 3);
    EXPECT_EQ(order[0], "b");
    EXPECT_EQ(order[1], "B");
    EXPECT_EQ(order[2], "a");

    GParamSet copy;
    // z must vanish in the assignment: three names remain, in the order of the source.
    copy.setInt("z", 1);
    copy.assign(set);
    EXPECT_EQ(copy.namesInOrder().count(), 3);
    EXPECT_EQ(copy.namesInOrder()[0], "b");
    std::unique_ptr<GParamSet> cloned(set.clone());
    EXPECT_EQ(cloned->namesInOrder()[2], "a");

    GParamSet merged;
    merged.setInt("a", 0);
    merged.setInt("q", 0);
    // The source order is b, B, a. Since a is already there it keeps its first place with its new
    // value, and the two new names go behind q in source order, which gives a, q, b, B.
    merged.merge(&set);
    order = merged.namesInOrder();
    ASSERT_EQ(order.count(), 4);
    EXPECT_EQ(order[0], "a");
    EXPECT_EQ(order[1], "q");
    EXPECT_EQ(order[2], "b");
    EXPECT_EQ(order[3], "B");
    int v = 0;
    EXPECT_TRUE(merged.getInt("b", v));
    // The later value 3 arrives, not the 2 that first gave b its place.
    EXPECT_EQ(v, 3);

    merged.clear();
    // clear must empty the order list along with the parameters, or old names would linger in it.
    EXPECT_TRUE(merged.namesInOrder().empty());
}

}  // namespace
