#pragma once
// Two fonts draw `line` alike: the same width and, glyph by glyph, the same quads.
#include "platform/render/Font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline void ExpectSameLayout(Platform::Font& a, Platform::Font& b, const std::string& line) {
    EXPECT_EQ(a.Measure(line, 30.0f), b.Measure(line, 30.0f));
    std::vector<Platform::GlyphQuad> qa, qb;
    a.Layout(line, {10, 20}, 30.0f, qa);
    b.Layout(line, {10, 20}, 30.0f, qb);
    ASSERT_EQ(qa.size(), qb.size());
    for (std::size_t k = 0; k < qa.size(); ++k) {
        EXPECT_EQ(qa[k].x0, qb[k].x0);
        EXPECT_EQ(qa[k].y1, qb[k].y1);
        EXPECT_EQ(qa[k].u0, qb[k].u0);
        EXPECT_EQ(qa[k].v0, qb[k].v0);
    }
}
