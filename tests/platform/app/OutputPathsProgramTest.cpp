// Files the program writes (the run report, screenshots, the settings store) never replace
// something that is not a file of ours: the program refuses before it runs, exit status 1, and
// the thing at the path is left as it was. Everything lives in a temporary folder of the test.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Runs the program with its stderr captured inside the test's own folder, so the capture file goes
// away with the rest in TearDown.
TestSupport::ProgramResult Start(const fs::path& dir, const std::vector<std::string>& args) {
    return TestSupport::RunProgram(args, dir / "stderr.txt");
}

class OutputPaths : public ::testing::Test {
protected:
    // Each test gets its own folder. The fatal check keeps the test body from running with an
    // empty dir_, where dir_ / "fifo" would be a path relative to the working directory.
    void SetUp() override {
        dir_ = TestSupport::MakeScratchFolder("tt-outputs-");
        ASSERT_FALSE(dir_.empty());
    }
    // The error_code overload reports a failed removal without throwing. remove_all deletes
    // symlinks themselves and does not follow them.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

} // namespace

TEST_F(OutputPaths, ThingsThatAreNotOurFilesAreRefusedAndLeftAlone) {
    ASSERT_TRUE(fs::exists(TestSupport::ProgramPath()));
    const fs::path fifo = dir_ / "fifo";
    // Nothing holds the other end of this FIFO, so a program that opened it for writing in the
    // usual blocking way would hang instead of refusing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dir_ / "folder.json";
    fs::create_directory(folder);
    const fs::path regular = dir_ / "regular.json";
    std::ofstream(regular) << "{}";
    // The target is a regular file, so this row shows that the link alone is enough for --report
    // to be refused.
    const fs::path link = dir_ / "link.json";
    fs::create_symlink(regular, link);
    const fs::path linkToFifo = dir_ / "link-to-fifo.json";
    fs::create_symlink(fifo, linkToFifo);
    const std::string settings = (dir_ / "settings.json").string();
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--report", fifo.string()},
         "--report " + fifo.string() + ": a FIFO is in its place; not replacing it"},
        {{"--report", folder.string()},
         "--report " + folder.string() + ": a folder is in its place; not replacing it"},
        {{"--report", link.string()},
         "--report " + link.string() + ": a symlink is in its place; not writing through it"},
        {{"--screenshot", fifo.string()},
         "--screenshot " + fifo.string() + ": a FIFO is in its place; not replacing it"},
        {{"--settings", fifo.string()},
         "--settings " + fifo.string() + ": a FIFO is in its place; not replacing it"},
        {{"--settings", linkToFifo.string()},
         "--settings " + linkToFifo.string() + ": a symlink to a FIFO (\"" + fifo.string() + "\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        // The other rows get a settings path in the scratch folder, which also gives the check on
        // settings.json at the end its meaning.
        if (c.args[0] != "--settings")
            args.insert(args.end(), {"--settings", settings});
        // --screenshot cannot be combined with --headless; adding it would produce that message
        // instead of the one about the path.
        if (c.args[0] != "--screenshot")
            args.push_back("--headless");
        // Bounds the run to one frame should a path be accepted by mistake.
        args.insert(args.end(), {"--frames", "1"});
        const TestSupport::ProgramResult run = Start(dir_, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "towertint: " + c.message + "\n");
    }
    // symlink_status looks at the entry itself; for the link below, status would follow it and
    // report a regular file.
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(fs::symlink_status(link).type(), fs::file_type::symlink);
    EXPECT_FALSE(fs::exists(dir_ / "settings.json")) << "a refused run never starts";
}

TEST_F(OutputPaths, AReportOverARegularFileOfOursIsReplaced) {
    const fs::path report = dir_ / "report.json";
    std::ofstream(report) << "old";
    const TestSupport::ProgramResult run =
        Start(dir_, {"--headless", "--frames", "2", "--report", report.string(), "--settings",
                     (dir_ / "settings.json").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The old content has no "frames" key, so finding it shows that a new report was written.
    EXPECT_NE(text.find("\"frames\""), std::string::npos);
}
