// The run report: the frame-time figures, the sections modules add, and writing the file.
#include "platform/core/RunReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

using Platform::RunReport;

namespace {

// The recorded series are static and shared by all tests in the process, so they are emptied on
// entry and on exit. Sections are not handled here: a test that adds some removes them itself.
struct FramesScope {
    FramesScope() { RunReport::ClearFrames(); }
    ~FramesScope() { RunReport::ClearFrames(); }
};

// The process id keeps test programs running at the same time from using each other's files. Only
// a path is returned; nothing is created.
std::filesystem::path TempFile(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("towertint-report-") + std::to_string(::getpid()) + "-" + name);
}

} // namespace

// The percentile is the sample at rank ceil(p / 100 * n) of the sorted list, never an interpolated
// value; the median averages the two middle samples when n is even. For {2, 8, 4, 6} the median is
// (4 + 6) / 2 = 5 and the 99th percentile has rank ceil(3.96) = 4, which is 8. An empty list gives
// 0 for both.
TEST(RunReport, PercentilesUseTheNearestRankAndTheMedianTheMiddle) {
    struct Case {
        std::vector<double> samples;
        double median;
        double p99;
    };
    std::vector<double> hundred;
    // Descending order makes the test depend on the functions sorting their input.
    for (int i = 100; i >= 1; --i)
        hundred.push_back(i); // 1..100, unordered
    std::vector<double> thousand(1000, 1.0);
    // The indices run from 0 to 873 without repeating, which leaves 999 free for the eleventh slow
    // frame below.
    for (int i = 0; i < 10; ++i)
        thousand[static_cast<std::size_t>(i * 97)] = 50.0; // ten slow frames in a thousand
    const Case cases[] = {
        {{}, 0, 0},           {{4}, 4, 4},         {{3, 1}, 2, 3},   {{5, 1, 3}, 3, 5},
        {{2, 8, 4, 6}, 5, 8}, {hundred, 50.5, 99}, {thousand, 1, 1}, // exactly 1 percent slow: the 99th
                                                                     // percentile is still a fast frame
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(RunReport::Median(c.samples), c.median) << c.samples.size();
        EXPECT_DOUBLE_EQ(RunReport::Percentile(c.samples, 99), c.p99) << c.samples.size();
    }
    // Rank 990 decides: with ten slow frames the 990 fast ones just reach it, with eleven only 989
    // are fast and the rank falls on 50.
    std::vector<double> elevenSlow = thousand;
    elevenSlow[999] = 50.0;
    EXPECT_DOUBLE_EQ(RunReport::Percentile(elevenSlow, 99), 50.0) << "more than 1 percent slow";
    EXPECT_DOUBLE_EQ(RunReport::Percentile(hundred, 100), 100);
    EXPECT_DOUBLE_EQ(RunReport::Percentile(hundred, 1), 1);
    // Percentile 0 has no rank, so it returns 0 and not the smallest sample, which is 1.
    EXPECT_DOUBLE_EQ(RunReport::Percentile(hundred, 0), 0) << "no such percentile";
}

TEST(RunReport, FiguresOfTheRecordedFramesIgnoreUnusableSamples) {
    FramesScope scope;
    EXPECT_EQ(RunReport::Figures().samples, 0u);
    EXPECT_EQ(RunReport::Figures().p99Ms, 0);
    for (double ms : {2.0, 1.0, 4.0, 3.0})
        RunReport::RecordFrame(ms);
    // NaN, infinity and negative times must be dropped before any figure is formed: a single NaN
    // would spoil the mean, and -1 would shift the median. What remains is 1, 2, 3, 4, with a mean
    // and median of 2.5.
    RunReport::RecordFrame(std::numeric_limits<double>::quiet_NaN());
    RunReport::RecordFrame(std::numeric_limits<double>::infinity());
    RunReport::RecordFrame(-1.0);
    const Platform::FrameTimeFigures f = RunReport::Figures();
    EXPECT_EQ(f.samples, 4u);
    EXPECT_DOUBLE_EQ(f.medianMs, 2.5);
    EXPECT_DOUBLE_EQ(f.p99Ms, 4);
    EXPECT_DOUBLE_EQ(f.maxMs, 4);
    EXPECT_DOUBLE_EQ(f.meanMs, 2.5);
}

TEST(RunReport, BuildHoldsTheRunsKeysAndEverySectionUntilItIsRemoved) {
    FramesScope scope;
    RunReport::RecordFrame(1.5);
    int calls = 0;
    // The writer holds a reference to the local calls, so this section has to be removed before
    // the test returns.
    const int a = RunReport::AddSection("alpha", [&] {
        ++calls;
        return nlohmann::json{{"value", 1}};
    });
    const int b = RunReport::AddSection("beta", [] { return nlohmann::json::array({1, 2}); });
    nlohmann::json r = RunReport::Build("Main", 42, 0.7, true);
    EXPECT_EQ(r["scene"], "Main");
    EXPECT_EQ(r["frames"], 42);
    EXPECT_DOUBLE_EQ(r["gameTime"].get<double>(), 0.7);
    EXPECT_EQ(r["frameTime"]["samples"], 1);
    EXPECT_DOUBLE_EQ(r["frameTime"]["medianMs"].get<double>(), 1.5);
    EXPECT_EQ(r["frameTime"]["includesRendering"], true);
    EXPECT_EQ(r["alpha"]["value"], 1);
    EXPECT_EQ(r["beta"].size(), 2u);
    // Adding a section does not run its writer; the one call comes from the one Build so far.
    EXPECT_EQ(calls, 1) << "each writer runs once a report";

    RunReport::RemoveSection(a);
    r = RunReport::Build("Main", 42, 0.7, false);
    EXPECT_FALSE(r.contains("alpha"));
    EXPECT_TRUE(r.contains("beta"));
    // Also clears up for the tests that follow, since sections stay registered until they are
    // removed by their id.
    RunReport::RemoveSection(b);
    EXPECT_FALSE(RunReport::Build("Main", 1, 0, false).contains("beta"));
}

TEST(RunReport, BuildHoldsWholeFramesTheTimeToTheFirstFrameAndPeakMemory) {
    FramesScope scope;
    RunReport::MarkStart();
    EXPECT_FALSE(RunReport::StartToFirstFrameMs().has_value());
    nlohmann::json r = RunReport::Build("Main", 0, 0, false);
    // The two missing figures are reported differently: the start time keeps its key with a null
    // value, while the presented series has no key at all until it holds samples.
    EXPECT_TRUE(r["startToFirstFrameMs"].is_null()) << "no frame finished yet";
    EXPECT_FALSE(r.contains("presentedFrameTime")) << "a headless run presents nothing";
    EXPECT_GT(r["peakRssMb"].get<double>(), 1.0);

    RunReport::MarkFirstFrame();
    const std::optional<double> first = RunReport::StartToFirstFrameMs();
    ASSERT_TRUE(first.has_value());
    EXPECT_GE(*first, 0);
    // The second mark must leave the stored time unchanged, hence the comparison with the value
    // read before it.
    RunReport::MarkFirstFrame();
    EXPECT_EQ(RunReport::StartToFirstFrameMs(), first) << "only the first frame counts";

    // The negative sample is dropped here too, leaving 3, 6 and 9: the median is 6 and the 99th
    // percentile, at rank 3 of 3, is 9.
    for (double ms : {9.0, 3.0, 6.0, -2.0})
        RunReport::RecordPresentedFrame(ms);
    RunReport::RecordFrame(1.0);
    r = RunReport::Build("Main", 3, 0.05, true);
    EXPECT_EQ(r["frameTime"]["samples"], 1) << "the two series are kept apart";
    EXPECT_EQ(r["presentedFrameTime"]["samples"], 3);
    EXPECT_DOUBLE_EQ(r["presentedFrameTime"]["medianMs"].get<double>(), 6);
    EXPECT_DOUBLE_EQ(r["presentedFrameTime"]["p99Ms"].get<double>(), 9);
    EXPECT_DOUBLE_EQ(r["startToFirstFrameMs"].get<double>(), *first);

    RunReport::ClearFrames();
    EXPECT_EQ(RunReport::PresentedFigures().samples, 0u);
    // MarkStart is what resets the first-frame time, so a later MarkFirstFrame counts again.
    RunReport::MarkStart();
    EXPECT_FALSE(RunReport::StartToFirstFrameMs().has_value()) << "a new start forgets the old frame";
}

// A batch is one measured time covering several steps. The sample count and the mean go by steps,
// whereas the median and the maximum are taken from the time per step of each batch.
TEST(RunReport, SimulationBatchesGivePerStepFiguresWeightedByTheirSteps) {
    FramesScope scope;
    EXPECT_FALSE(RunReport::Build("Main", 0, 0, false).contains("simulationFrameTime"))
        << "no batch timed yet";
    RunReport::RecordSimulationSteps(10.0, 4); // 2.5 ms a step
    RunReport::RecordSimulationSteps(1.0, 1);  // 1 ms
    RunReport::RecordSimulationSteps(36.0, 8); // 4.5 ms a step
    // This batch and the two after it must leave no trace, in the step count, the total time or
    // the number of batches. Dividing 5 ms by zero steps would otherwise give infinity.
    RunReport::RecordSimulationSteps(5.0, 0);  // no steps: a frame that only drew
    RunReport::RecordSimulationSteps(std::numeric_limits<double>::quiet_NaN(), 3);
    RunReport::RecordSimulationSteps(-1.0, 3);
    const Platform::FrameTimeFigures f = RunReport::SimulationFigures();
    EXPECT_EQ(f.samples, 13u) << "samples count steps, not batches";
    // The middle of the three batch values 1, 2.5 and 4.5. Counted over the 13 steps, the seventh
    // would be 4.5 instead.
    EXPECT_DOUBLE_EQ(f.medianMs, 2.5);
    EXPECT_DOUBLE_EQ(f.maxMs, 4.5);
    // 10 + 1 + 36 = 47 ms over 4 + 1 + 8 = 13 steps, about 3.6 ms; averaging the three batch
    // values would give about 2.67.
    EXPECT_DOUBLE_EQ(f.meanMs, 47.0 / 13.0) << "all the time over all the steps";
    const nlohmann::json r = RunReport::Build("Main", 13, 0.2, true);
    EXPECT_EQ(r["simulationFrameTime"]["samples"], 13);
    EXPECT_EQ(r["simulationFrameTime"]["batches"], 3);
    EXPECT_DOUBLE_EQ(r["simulationFrameTime"]["p99Ms"].get<double>(), 4.5);
    EXPECT_EQ(r["frameTime"]["samples"], 0) << "the series are kept apart";
    RunReport::ClearFrames();
    EXPECT_EQ(RunReport::SimulationFigures().samples, 0u);
}

TEST(RunReport, WriteReplacesTheFileWholeAndReportsAFolderThatIsMissing) {
    const std::filesystem::path path = TempFile("write.json");
    {
        // The old content is far longer than the new, so writing over it without truncating would
        // leave a tail that fails to parse. The inner block closes the stream, so the text is on
        // disk before Write runs.
        std::ofstream old(path);
        old << "{\"old\": true, \"padding\": \"" << std::string(4096, 'x') << "\"}";
    }
    std::string error;
    ASSERT_TRUE(RunReport::Write(path.string(), {{"scene", "Main"}}, error)) << error;
    std::ifstream in(path);
    const nlohmann::json back = nlohmann::json::parse(in);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(back, (nlohmann::json{{"scene", "Main"}}));
    // No temporary file may stay beside the report after a successful write.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    std::filesystem::remove(path);

    // The name serves as a folder that is never created, so Write must return false and name the
    // path in the error.
    const std::filesystem::path missing = TempFile("no-such-folder") / "r.json";
    EXPECT_FALSE(RunReport::Write(missing.string(), {{"scene", "Main"}}, error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
}
