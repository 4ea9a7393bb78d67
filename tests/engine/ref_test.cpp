// Reference counting: strong handles own, weak handles read null afterwards.
#include <gtest/gtest.h>

#include "engine/ref.h"

namespace {

struct Probe : engine::Ref {
    explicit Probe(bool* gone) : m_gone(gone) {}
    ~Probe() override { *m_gone = true; }
    bool* m_gone;
};

TEST(Ref, WeakRefsReadNullOnceTheTargetIsGone) {
    bool gone = false;
    engine::WeakRef<Probe> early;
    engine::WeakRef<Probe> copy;
    {
        auto strong = engine::makeRef<Probe>(&gone);
        auto second = strong;
        EXPECT_EQ(strong->referenceCount(), 2u);
        early = strong.get();
        copy = early;
        EXPECT_EQ(early.get(), strong.get());
        EXPECT_EQ(copy.lock().get(), strong.get());
        strong.reset();
        EXPECT_FALSE(gone) << "one strong handle is left";
        EXPECT_TRUE(early);
    }
    EXPECT_TRUE(gone);
    EXPECT_FALSE(early);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_FALSE(copy.lock());
    // A weak ref made and dropped while the target lives leaves nothing behind
    // (LeakSanitizer checks the weak block).
    bool gone2 = false;
    {
        auto strong = engine::makeRef<Probe>(&gone2);
        { engine::WeakRef<Probe> brief(strong); }
    }
    EXPECT_TRUE(gone2);
}

}  // namespace
