/*
 * Checks that InlineFunction calls the callable it holds, passes it on when moved, counts as empty
 * when built from an empty callable, and destroys its capture exactly once.
 */
#include "platform/core/InlineFunction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

using Platform::InlineFunction;

TEST(InlineFunction, CallsWhatItHoldsAndMovesItAlong) {
    int calls = 0;
    InlineFunction<int(int)> f = [&calls](int x) {
        ++calls;
        return x * 2;
    };
    ASSERT_TRUE(f);
    EXPECT_EQ(f(4), 8);
    InlineFunction<int(int)> g = std::move(f);
    EXPECT_FALSE(f);
    ASSERT_TRUE(g);
    EXPECT_EQ(g(5), 10);
    // The lambda holds the counter by reference, so the call through f and the one through g add
    // up in the same variable.
    EXPECT_EQ(calls, 2);
}

TEST(InlineFunction, AnEmptyStdFunctionOrNullPointerLeavesItEmpty) {
    InlineFunction<void()> a = std::function<void()>();
    EXPECT_FALSE(a);
    void (*none)() = nullptr;
    InlineFunction<void()> b = none;
    EXPECT_FALSE(b);
    int calls = 0;
    InlineFunction<void()> c = std::function<void()>([&calls] { ++calls; });
    ASSERT_TRUE(c);
    c();
    EXPECT_EQ(calls, 1);
}

TEST(InlineFunction, DestroysItsCaptureOnceWhenResetMovedOrGone) {
    // The use count shows how many captures are alive: 1 is this pointer alone, 2 means one
    // function holds a copy.
    auto token = std::make_shared<int>(0);
    {
        InlineFunction<void()> f = [token] {};
        EXPECT_EQ(token.use_count(), 2);
        InlineFunction<void()> g = std::move(f);
        EXPECT_EQ(token.use_count(), 2) << "moved, not copied";
        g.Reset();
        EXPECT_EQ(token.use_count(), 1);
        g = [token] {};
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1);
}
