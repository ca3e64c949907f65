// Linked programs kept between starts: a start after the first links its programs from the file
// beside the settings and draws exactly what the first drew; a file of another driver, or
// damaged, is not used, the programs are compiled as on a first start, and the file is made
// again for the next.
#include "FileBytes.h"
#include "RenderGlFixture.h"

#include "platform/core/SettingsStore.h"
#include "platform/render/GlProgram.h"
#include "platform/render/GlProgramCache.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Platform::GlProgramCache;
using Platform::RenderModule;

namespace {

class ProgramCacheStart : public RenderTest::RenderGl {
protected:
    void SetUp() override {
        RenderGl::SetUp();
        if (IsSkipped())
            return;
        dir_ = fs::temp_directory_path() / ("towertint-programs-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        store_ = std::make_unique<Platform::SettingsStore>(dir_ / "s.json");
        Platform::SettingsStore::SetCurrent(store_.get());
    }
    void TearDown() override {
        RenderGl::TearDown();
        Platform::SettingsStore::SetCurrent(nullptr);
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path File() const { return dir_ / RenderModule::kProgramCacheFileName; }

    // One start: a new render module (the one before writes its file as it goes) draws a lit box
    // once. Returns how many programs it linked from the file; the frame is in `picture`.
    int Start(std::vector<std::uint8_t>& picture) {
        engine_->scene().DestroyEverything();
        engine_->RemoveModule(*render_);
        render_.reset();
        render_ = std::make_unique<RenderModule>();
        engine_->AddModule(*render_);
        MakeCamera({0, 0, -5});
        MakeBox({0, 0, 0}, 2, {1, 0, 0, 1}, 0.6f);
        Frame();
        picture = pixels_;
        return render_->programCache().LoadedCount();
    }
    std::vector<char> Bytes() const { return ReadFileBytes(File()); }
    void SetBytes(const std::vector<char>& bytes) const { WriteFileBytes(File(), bytes); }

    fs::path dir_;
    std::unique_ptr<Platform::SettingsStore> store_;
};

} // namespace

TEST_F(ProgramCacheStart, ALaterStartLinksItsProgramsFromTheFileAndDrawsAsTheFirst) {
    std::vector<std::uint8_t> first, later;
    EXPECT_EQ(Start(first), 0) << "nothing kept before the first start";
    const int linked = Start(later);
    if (!fs::exists(File()))
        GTEST_SKIP() << "this driver hands out no program binaries";
    EXPECT_EQ(linked, 2) << "the world's and the debug lines' programs";
    EXPECT_TRUE(later == first) << "the same picture";
    const std::vector<char> kept = Bytes();
    Start(later);
    EXPECT_TRUE(Bytes() == kept) << "a start that compiled nothing leaves the file as it was";
}

TEST_F(ProgramCacheStart, AFileOfAnotherDriverOrDamagedIsNotUsedAndIsMadeAgain) {
    std::vector<std::uint8_t> first, picture;
    Start(first);
    Start(picture); // the first start's module wrote the file as it went
    if (!fs::exists(File()))
        GTEST_SKIP() << "this driver hands out no program binaries";
    const std::vector<char> good = Bytes();
    ASSERT_GT(good.size(), 64u);

    // A file as another driver would write it: the same layout under another driver's name.
    std::vector<char> otherDriver;
    {
        const fs::path other = dir_ / "other.cache";
        GlProgramCache cache;
        cache.Open(other, "Another vendor|another renderer|OpenGL ES 3.0|GLSL ES 3.00");
        Platform::GlProgram program;
        ASSERT_TRUE(program.Build("#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n",
                                  "#version 300 es\nprecision mediump float;\nout vec4 c;\n"
                                  "void main() { c = vec4(1.0); }\n",
                                  &cache));
        ASSERT_TRUE(cache.Save());
        std::ifstream in(other, std::ios::binary);
        otherDriver.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(otherDriver.empty());
    }
    struct Case {
        const char* what;
        std::vector<char> bytes;
    };
    std::vector<char> changed = good, cut = good, empty;
    changed[changed.size() / 2] ^= 0x5A;
    cut.resize(cut.size() - 9);
    const Case cases[] = {
        {"another driver's", otherDriver},
        {"one byte changed", changed},
        {"cut short", cut},
        {"empty", empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetBytes(c.bytes);
        EXPECT_EQ(Start(picture), 0) << "compiled as on a first start";
        EXPECT_TRUE(picture == first);
        EXPECT_EQ(Start(picture), 2) << "the file was made again";
        EXPECT_TRUE(picture == first);
    }
}
