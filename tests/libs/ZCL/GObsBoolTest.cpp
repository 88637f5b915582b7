/*
 * Checks a boolean that tells its observers about changes. Watchers append a short mark per call
 * to a log, so one string shows who was called, in which order and with which value. Further tests
 * add an observer during a notification and count destructions to show that the flag owns what it
 * was given.
 */
#include <gtest/gtest.h>

#include <string>

#include "GObsBool.h"

namespace {

struct Watcher {
    std::string log;
    GObsBool* flag = nullptr;
    Watcher* late = nullptr;  // added to the flag by the first notification

    void first(bool v) { log += v ? "1T " : "1F "; }
    void second(bool v) { log += v ? "2T " : "2F "; }
    void adder(bool v)
    {
        log += v ? "addT " : "addF ";
        // Clearing late limits this to one addition, however often the flag changes.
        if (late) {
            flag->addObserver(new GFunctor1_void<Watcher, bool>(late, &Watcher::first));
            late = nullptr;
        }
    }
};

// Counts its own destruction.
struct CountedObserver : CbObsBool {
    explicit CountedObserver(int& deleted) : m_deleted(deleted) {}
    ~CountedObserver() override { ++m_deleted; }
    bool equals(const CbObsBool*) const override { return false; }
    int& m_deleted;
};

}  // namespace

TEST(GObsBool, ToggleNotifiesEveryObserverInOrderAndEqualValuesNone)
{
    Watcher w;
    GObsBool flag;
    EXPECT_FALSE(flag.get());
    flag.addObserver(new GFunctor1_void<Watcher, bool>(&w, &Watcher::first));
    flag.addObserver(new GFunctor1_void<Watcher, bool>(&w, &Watcher::second));
    flag.set(false);
    flag.setValue(false);
    EXPECT_EQ(w.log, "");
    flag.toggle();
    EXPECT_TRUE(flag.get());
    // Already true after the toggle, so this adds nothing to the log.
    flag.set(true);
    flag.toggle();
    EXPECT_FALSE(flag.get());
    EXPECT_EQ(w.log, "1T 2T 1F 2F ");
}

TEST(GObsBool, ObserverMayAddAnObserverWhileNotified)
{
    // Both watchers are declared before the flag and so outlive the functors in it that point at
    // them.
    Watcher w;
    Watcher late;
    GObsBool flag;
    w.flag = &flag;
    w.late = &late;
    // The adder comes first, so the list grows while seven observers are still waiting for their
    // call.
    for (int i = 0; i < 8; ++i)  // enough observers that one more may reallocate
        flag.addObserver(new GFunctor1_void<Watcher, bool>(&w, i == 0 ? &Watcher::adder : &Watcher::second));
    flag.set(true);
    EXPECT_EQ(late.log, "");  // it arrived after this change
    flag.set(false);
    EXPECT_EQ(late.log, "1F ");
    EXPECT_EQ(w.log.substr(0, 5), "addT ");
}

TEST(GObsBool, DeletesItsObservers)
{
    int deleted = 0;
    {
        GObsBool flag;
        flag.addObserver(new CountedObserver(deleted));
        flag.addObserver(new CountedObserver(deleted));
        flag.toggle();
    }
    // Read after the inner scope, when the flag is gone.
    EXPECT_EQ(deleted, 2);
}
