// The program as a player or CI starts it with --report: the file is written at exit with the
// frames run, one frame-time sample a frame and the standings of the scene; a report that cannot
// be written makes the program fail.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct Files {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("towertint-report-program-" + std::to_string(::getpid()));
    Files() { std::filesystem::create_directories(dir); }
    ~Files() { std::filesystem::remove_all(dir); }
};

// `environment`: assignments the shell sets for the program alone ("NAME=value ...").
int RunProgram(const std::string& arguments, const std::string& environment = "") {
    const std::string program = std::string(TT_BINARY_DIR) + "/src/towertint";
    const std::string prefix = environment.empty() ? "" : environment + " ";
    const int status = std::system((prefix + program + " " + arguments + " > /dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A short windowed run of the main scene (ctest gives it the offscreen display driver) with
// `extra` arguments; its report, or null when the run failed or wrote none. The GL driver keeps a
// few allocations past the window's end, which a sanitizer build's leak check would count against
// these runs (the headless runs check the game's own memory).
nlohmann::json RunWindowedReport(const Files& f, const std::string& extra) {
    const std::filesystem::path report = f.dir / "r.json";
    if (RunProgram("--window 320x240 --scene Main --seed 1 " + extra + " --settings " +
                       (f.dir / "s.json").string() + " --report " + report.string(),
                   "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1") != 0)
        return nullptr;
    std::ifstream in(report);
    return in ? nlohmann::json::parse(in) : nlohmann::json();
}

} // namespace

TEST(ReportProgram, AHeadlessRunWritesTheStandingsAndOneFrameTimeAFrame) {
    Files f;
    const std::filesystem::path report = f.dir / "r.json";
    ASSERT_EQ(RunProgram("--headless --scene Main --frames 30 --seed 1 --settings " +
                         (f.dir / "s.json").string() + " --report " + report.string()),
              0);
    std::ifstream in(report);
    ASSERT_TRUE(in) << "no report written";
    const nlohmann::json r = nlohmann::json::parse(in);
    EXPECT_EQ(r["scene"], "Main");
    EXPECT_EQ(r["frames"], 30);
    EXPECT_NEAR(r["gameTime"].get<double>(), 0.5, 1e-3);
    EXPECT_EQ(r["frameTime"]["samples"], 30);
    EXPECT_EQ(r["frameTime"]["includesRendering"], false);
    EXPECT_GT(r["frameTime"]["medianMs"].get<double>(), 0);
    EXPECT_GE(r["frameTime"]["p99Ms"].get<double>(), r["frameTime"]["medianMs"].get<double>());
    // Nothing is drawn, so the simulation's own figures are those of every frame.
    EXPECT_EQ(r["simulationFrameTime"]["samples"], 30);
    EXPECT_EQ(r["simulationFrameTime"]["batches"], 30);
    EXPECT_DOUBLE_EQ(r["simulationFrameTime"]["meanMs"].get<double>(),
                     r["frameTime"]["meanMs"].get<double>());
    EXPECT_DOUBLE_EQ(r["simulationFrameTime"]["medianMs"].get<double>(),
                     r["frameTime"]["medianMs"].get<double>());
    EXPECT_EQ(r["match"]["standingsAt"], "exit");
    EXPECT_TRUE(r["match"]["result"].is_null()) << "the start card is still up";
    EXPECT_EQ(r["match"]["matchStarted"], false);
    EXPECT_EQ(r["match"]["playerRank"], 1);
    EXPECT_EQ(r["match"]["contestants"].size(), 4u);
    EXPECT_EQ(r["autopilot"]["active"], false);
}

TEST(ReportProgram, AWindowedRunOfSeveralStepsAFrameTimesTheStepsBeforeTheDrawingOne) {
    Files f;
    const nlohmann::json r = RunWindowedReport(f, "--frames 5 --frame-steps 4");
    ASSERT_FALSE(r.is_null()) << "the run failed or wrote no report";
    EXPECT_EQ(r["frames"], 20);
    EXPECT_EQ(r["frameTime"]["samples"], 20);
    EXPECT_EQ(r["presentedFrameTime"]["samples"], 5);
    EXPECT_EQ(r["simulationFrameTime"]["samples"], 15) << "three steps a frame draw nothing";
    EXPECT_EQ(r["simulationFrameTime"]["batches"], 5);
    EXPECT_GT(r["simulationFrameTime"]["meanMs"].get<double>(), 0);
}

TEST(ReportProgram, AWindowedRunOfOneStepAFrameTimesEachStepsSimulationWithoutItsDrawing) {
    Files f;
    const nlohmann::json r = RunWindowedReport(f, "--frames 6");
    ASSERT_FALSE(r.is_null()) << "the run failed or wrote no report";
    EXPECT_EQ(r["frameTime"]["samples"], 6);
    EXPECT_EQ(r["frameTime"]["includesRendering"], true);
    EXPECT_EQ(r["simulationFrameTime"]["samples"], 6)
        << "every step draws, and its simulation is timed apart";
    EXPECT_EQ(r["simulationFrameTime"]["batches"], 6);
    // Each step's simulation is a part of that step's whole time, drawing included.
    EXPECT_GT(r["simulationFrameTime"]["meanMs"].get<double>(), 0);
    EXPECT_LE(r["simulationFrameTime"]["meanMs"].get<double>(), r["frameTime"]["meanMs"].get<double>());
    EXPECT_LE(r["simulationFrameTime"]["maxMs"].get<double>(), r["frameTime"]["maxMs"].get<double>());
}

TEST(ReportProgram, AReportThatCannotBeWrittenFailsTheRun) {
    Files f;
    EXPECT_EQ(RunProgram("--headless --scene Main --frames 2 --settings " + (f.dir / "s.json").string() +
                         " --report " + (f.dir / "missing" / "r.json").string()),
              1);
}
