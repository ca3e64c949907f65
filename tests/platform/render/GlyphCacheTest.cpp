// Glyphs kept between starts: a font that takes its glyphs from the cache file draws exactly as
// one that rasterised them; a file made from another font, or damaged, is not used, says so, and
// is made again; and nothing but a regular file of ours is ever replaced.
#include "platform/render/GlyphCache.h"

#include "FileBytes.h"
#include "FontCompare.h"
#include "platform/core/Log.h"
#include "platform/render/Font.h"
#include "platform/render/GlyphSource.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Platform::Font;
using Platform::GlyphCache;
using Platform::GlyphSource;

namespace {

const std::u32string kSet = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789!";
// 'é' is not in the set: it is rasterised on first use whatever the file holds.
const std::vector<std::string> kLines = {"PLAY AGAIN", "Caf\xC3\xA9 42!", "TAP TO START"};

class GlyphCacheFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("towertint-glyphcache-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        Platform::Log::SetSink(
            [this](Platform::LogLevel, const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override {
        Platform::Log::SetSink(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path File() const { return dir_ / "glyphs.cache"; }

    // Loads the default font; false (the test then skips) where none is installed.
    static bool Load(Font& f) { return f.LoadFirst(Font::DefaultPaths()); }
    // As a start does: the set is taken from the file or rasterised ahead by `helpers` threads
    // (and the file written).
    bool Prepare(Font& f, int helpers = 1) const {
        f.UseCacheFile(File());
        f.PrepareInBackground(GlyphSource::CreateMany(helpers), kSet);
        for (int wait = 0; wait < 1000000 && !f.PreparingDone(); ++wait) // bounded: a fault fails
            std::this_thread::yield();
        return f.PreparingDone();
    }
    static void ExpectSameText(Font& a, Font& b) {
        for (const std::string& line : kLines) {
            SCOPED_TRACE(line);
            ExpectSameLayout(a, b, line);
        }
        EXPECT_TRUE(a.atlas() == b.atlas());
    }
    std::vector<char> Bytes() const { return ReadFileBytes(File()); }
    void SetBytes(const std::vector<char>& bytes) const { WriteFileBytes(File(), bytes); }

    fs::path dir_;
    std::vector<std::string> lines_;
};

TEST_F(GlyphCacheFile, ALaterStartTakesTheSetFromTheFileAndDrawsAsTheFirst) {
    // With several helpers the last one out writes the file: it still holds every glyph.
    for (const int helpers : {1, 3}) {
        SCOPED_TRACE(std::to_string(helpers) + " helpers");
        fs::remove(File());
        Font first, later, plain;
        if (!Load(first) || !Load(later) || !Load(plain))
            GTEST_SKIP() << "no font installed";
        ASSERT_TRUE(Prepare(first, helpers));
        EXPECT_EQ(first.CachedCount(), 0u);
        EXPECT_EQ(first.PreparedCount(), kSet.size()) << "each glyph made once";
        ASSERT_TRUE(fs::is_regular_file(File())) << "the first start writes the file";

        ASSERT_TRUE(Prepare(later));
        EXPECT_EQ(later.CachedCount(), kSet.size());
        EXPECT_EQ(later.PreparedCount(), 0u) << "nothing left to rasterise ahead";
        ExpectSameText(later, plain);
        EXPECT_TRUE(lines_.empty()) << lines_.front();
    }
}

TEST_F(GlyphCacheFile, AHelperStartedAfterTheFirstFrameStillKeepsTheWholeSet) {
    // As on one processor: the helper waits, the first frame's text is rasterised as it is
    // drawn, and what it made goes into the file with what the helper makes later.
    Font f, later, plain;
    if (!Load(f) || !Load(later) || !Load(plain))
        GTEST_SKIP() << "no font installed";
    f.UseCacheFile(File());
    f.PrepareInBackground(GlyphSource::CreateMany(1), kSet, false);
    std::u32string used;
    for (const std::string& line : kLines) {
        f.Measure(line, 30.0f);
        for (unsigned char c : line)
            if (c < 0x80 && kSet.find(c) != std::u32string::npos && used.find(c) == std::u32string::npos)
                used += static_cast<char32_t>(c);
    }
    EXPECT_EQ(f.PreparedCount(), 0u);
    EXPECT_FALSE(fs::exists(File())) << "nothing written before the helper ran";
    f.StartPreparing();
    for (int wait = 0; wait < 1000000 && !f.PreparingDone(); ++wait)
        std::this_thread::yield();
    ASSERT_TRUE(f.PreparingDone());
    EXPECT_EQ(f.PreparedCount(), kSet.size() - used.size()) << "the helper passes over those drawn already";
    ExpectSameText(f, plain);

    ASSERT_TRUE(Prepare(later));
    EXPECT_EQ(later.CachedCount(), kSet.size());
    Font plain2;
    ASSERT_TRUE(Load(plain2));
    ExpectSameText(later, plain2);
}

TEST_F(GlyphCacheFile, AFileOfAnotherFontOrDamagedIsNotUsedAndIsMadeAgain) {
    struct Case {
        const char* what;
        void (*damage)(std::vector<char>&, const fs::path&);
    };
    const Case cases[] = {
        {"cut short", [](std::vector<char>& b, const fs::path&) { b.resize(b.size() - 9); }},
        {"one byte changed", [](std::vector<char>& b, const fs::path&) { b[b.size() / 2] ^= 0x5A; }},
        {"empty", [](std::vector<char>& b, const fs::path&) { b.clear(); }},
        {"another font's",
         [](std::vector<char>& b, const fs::path& file) {
             ASSERT_TRUE(GlyphCache::Write(file, "another font", {{U'A', {}}}));
             std::ifstream in(file, std::ios::binary);
             b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
         }},
    };
    {
        Font maker;
        if (!Load(maker))
            GTEST_SKIP() << "no font installed";
        ASSERT_TRUE(Prepare(maker));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> bytes = Bytes();
        ASSERT_FALSE(bytes.empty());
        c.damage(bytes, File());
        SetBytes(bytes);
        lines_.clear();
        Font damaged, plain;
        ASSERT_TRUE(Load(damaged) && Load(plain));
        ASSERT_TRUE(Prepare(damaged));
        EXPECT_EQ(damaged.CachedCount(), 0u);
        EXPECT_EQ(damaged.PreparedCount(), kSet.size()) << "the whole set rasterised as on a first start";
        ExpectSameText(damaged, plain);
        ASSERT_EQ(lines_.size(), 1u);
        EXPECT_NE(lines_[0].find("not used"), std::string::npos) << lines_[0];
        // Written again: the next start takes the set from it.
        Font next;
        ASSERT_TRUE(Load(next) && Prepare(next));
        EXPECT_EQ(next.CachedCount(), kSet.size());
    }
}

TEST_F(GlyphCacheFile, OnlyARegularFileIsEverReplaced) {
    Font f, plain;
    if (!Load(f) || !Load(plain))
        GTEST_SKIP() << "no font installed";
    fs::create_directories(File() / "inside");
    ASSERT_TRUE(Prepare(f));
    EXPECT_EQ(f.CachedCount(), 0u);
    ExpectSameText(f, plain);
    EXPECT_TRUE(fs::is_directory(File() / "inside")) << "a folder of that name is left as it is";
}

} // namespace
