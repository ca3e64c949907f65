// Glyphs for text in any language: both rasterisers give the same distance field for a Latin
// letter, the desktop one finds a face for Chinese, Korean, Thai and Arabic letters the main face
// lacks, a code point no face has draws as the replacement glyph, and a line is shaped and ordered
// for drawing (Arabic joins, right-to-left runs reversed).
#include "platform/render/GlyphSource.h"

#include "FontCompare.h"
#include "platform/render/Font.h"
#include "platform/render/TextShaping.h"

#if TT_HAVE_FREETYPE
#include "platform/render/FreeTypeGlyphSource.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Platform::Font;
using Platform::GlyphBitmap;
using Platform::GlyphSource;

namespace {

// The distance value at the bitmap's centre row, darkest to lightest across it.
int PeakOfMiddleRow(const GlyphBitmap& b) {
    int peak = 0;
    for (int x = 0; x < b.w; ++x)
        peak = std::max(peak, static_cast<int>(b.pixels[static_cast<std::size_t>((b.h / 2) * b.w + x)]));
    return peak;
}

std::vector<std::unique_ptr<GlyphSource>> Backends() {
    std::vector<std::unique_ptr<GlyphSource>> all;
    all.push_back(GlyphSource::CreateStb());
    if (auto ft = GlyphSource::CreateFreeType())
        all.push_back(std::move(ft));
    return all;
}

} // namespace

TEST(GlyphSource, EveryBackendDrawsALatinLetterAlike) {
    std::vector<GlyphBitmap> letters;
    for (auto& source : Backends()) {
        if (!source->Open(Font::DefaultPaths()))
            GTEST_SKIP() << "no font installed";
        GlyphBitmap b;
        source->Render(U'H', Font::kBasePixelSize, b);
        ASSERT_GT(b.w, 2 * Font::kPadding);
        ASSERT_EQ(b.pixels.size(), static_cast<std::size_t>(b.w * b.h));
        EXPECT_GT(PeakOfMiddleRow(b), Font::kOnEdge) << "the stroke's inside lies above the edge value";
        EXPECT_LT(b.pixels[0], Font::kOnEdge) << "the padding lies outside";
        EXPECT_LT(b.yoff, 0) << "an H stands on the baseline";
        GlyphBitmap space;
        source->Render(U' ', Font::kBasePixelSize, space);
        EXPECT_EQ(space.w * space.h, 0);
        EXPECT_GT(space.advance, 0);
        letters.push_back(b);
    }
    for (std::size_t i = 1; i < letters.size(); ++i) {
        EXPECT_NEAR(letters[i].advance, letters[0].advance, 1.0f);
        EXPECT_NEAR(letters[i].w, letters[0].w, 3);
        EXPECT_NEAR(letters[i].h, letters[0].h, 3);
        EXPECT_NEAR(letters[i].yoff, letters[0].yoff, 2.0f);
    }
}

TEST(GlyphSource, LettersTheMainFaceLacksComeFromAFallbackFace) {
    std::vector<std::unique_ptr<GlyphSource>> backends = Backends();
    // The stb backend searches nothing: it has the named files. The FreeType one finds its faces
    // through fontconfig alone here.
    backends[0]->SetFallbackFiles(Font::FallbackPaths());
    for (auto& source : backends) {
        if (!source->Open(Font::DefaultPaths()))
            GTEST_SKIP() << "no font installed";
        GlyphBitmap replacement, unknown;
        source->Render(0xFFFD, Font::kBasePixelSize, replacement);
        // A private-use code point no face has: the replacement glyph, searched for only once.
        source->Render(0x10FFFD, Font::kBasePixelSize, unknown);
        EXPECT_EQ(unknown.pixels, replacement.pixels);
        for (char32_t cp : {U'王', U'민', U'ส', U'م'}) {
            GlyphBitmap g;
            source->Render(cp, Font::kBasePixelSize, g);
            if (g.pixels == replacement.pixels) {
                ADD_FAILURE()
                    << "U+" << std::hex << static_cast<unsigned>(cp)
                    << " drew as the replacement glyph (fonts-noto-core and fonts-noto-cjk installed?)";
                continue;
            }
            EXPECT_GT(PeakOfMiddleRow(g), Font::kOnEdge - 40);
        }
        const std::vector<std::string> faces = source->FacesInUse();
        EXPECT_GT(faces.size(), 1u) << "fallback faces were opened";
        EXPECT_EQ(faces.front(), source->path());
    }
}

TEST(GlyphSource, AFontWithNoLoadableFileSaysSo) {
    Font font;
    EXPECT_FALSE(font.LoadFirst({"/nonexistent/font.ttf", "/etc/hostname"}));
    EXPECT_FALSE(font.loaded());
}

TEST(TextShaping, ArabicJoinsAndRightToLeftRunsAreDrawnRightToLeft) {
    struct Case {
        const char* text;
        std::u32string drawn;
    };
    const Case cases[] = {
        {"Zoë", U"Zoë"},
        {"王小明", U"王小明"},
        // Hebrew: reversed, the Latin around it stays.
        {"Dan אבג 7", U"Dan גבא 7"},
        // محمد: meem initial, hah medial, meem medial, dal final; then drawn right to left.
        {"محمد", U"\uFEAA\uFEE4\uFEA4\uFEE3"},
        // لا: the lam-alef ligature; alone it is the isolated form.
        {"لا", U"\uFEFB"},
        // Two Arabic words: each joined, the whole run (with its space) reversed.
        {"بب ب", U"\uFE8F \uFE90\uFE91"},
    };
    std::vector<char32_t> out;
    for (const Case& c : cases) {
        Platform::TextShaping::VisualOrder(c.text, out);
        EXPECT_EQ(std::u32string(out.begin(), out.end()), c.drawn) << c.text;
    }
}

TEST(FontAhead, GlyphsRasterisedAheadFillTheAtlasAsGlyphsRasterisedOnFirstUse) {
    // The same lines through a font that rasterised some glyphs ahead and one that did not: the
    // widths, the quads and every atlas byte agree, with one helper or several sharing the set.
    // 'é' and '!' were not asked for ahead; 'Q' is used at once, before a helper may have reached
    // it, and is then rasterised on first use as always (the helpers pass over it); the rest come
    // from the helpers once they are done.
    const std::u32string asked = U"ABCDEFGHIJKLMNOPRSTUVWXYZ 0123456789Q";
    const std::vector<std::string> lines = {"QUICK", "PLAY AGAIN", "Caf\xC3\xA9 42!", "TAP TO START"};
    for (const int helpers : {1, 3}) {
        SCOPED_TRACE(std::to_string(helpers) + " helpers");
        Font ahead, plain;
        if (!ahead.LoadFirst(Font::DefaultPaths()) || !plain.LoadFirst(Font::DefaultPaths()))
            GTEST_SKIP() << "no font installed";
        ahead.PrepareInBackground(GlyphSource::CreateMany(helpers), asked);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i]);
            if (i == 1) // bounded, so that a fault fails rather than hangs
                for (int wait = 0; wait < 1000000 && !ahead.PreparingDone(); ++wait)
                    std::this_thread::yield();
            ExpectSameLayout(ahead, plain, lines[i]);
        }
        ASSERT_TRUE(ahead.PreparingDone());
        // Every glyph asked for was made once: by a helper, or here for those used before one came.
        EXPECT_GE(ahead.PreparedCount(), asked.size() - 5); // Q, U, I, C, K may have been taken first
        EXPECT_LE(ahead.PreparedCount(), asked.size());
        EXPECT_TRUE(ahead.atlas() == plain.atlas());
    }
}
