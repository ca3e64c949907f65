/*
 * Gathers timing samples during a run and turns them into a JSON report of medians, percentiles,
 * maxima and means, with start-up time and peak memory beside them. The recording calls fill three
 * separate lists, which are emptied together and summarised when the report is built. Other code
 * can contribute a named entry through a callback that runs during the build. The start has to be
 * marked before the first frame, or no start-up time is reported. Saving is a separate step that
 * takes the finished JSON.
 */
#include "platform/core/RunReport.h"

#include "platform/core/DataFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>

namespace Platform {

int RunReport::AddSection(std::string name, SectionWriter writer) {
    // Ids are counted up and not handed out again after a removal, so removing with an old id
    // leaves newer sections alone.
    const int id = nextId_++;
    sections_.push_back({id, std::move(name), std::move(writer)});
    return id;
}

void RunReport::RemoveSection(int id) {
    std::erase_if(sections_, [id](const Section& s) { return s.id == id; });
}

void RunReport::RecordFrame(double milliseconds) {
    // NaN must stay out of the list, because the partial sorts and maxima taken from it later need
    // values that can be ordered.
    if (std::isfinite(milliseconds) && milliseconds >= 0)
        frames_.push_back(milliseconds);
}

void RunReport::RecordPresentedFrame(double milliseconds) {
    if (std::isfinite(milliseconds) && milliseconds >= 0)
        presented_.push_back(milliseconds);
}

void RunReport::RecordSimulationSteps(double milliseconds, int steps) {
    // Keeps the average cost of a step together with the step count: 6 ms for 3 steps is stored as
    // 2 ms with weight 3. Testing steps first also rules out a division by zero.
    if (steps > 0 && std::isfinite(milliseconds) && milliseconds >= 0)
        simulation_.push_back({milliseconds / steps, steps});
}

void RunReport::ClearFrames() {
    frames_.clear();
    presented_.clear();
    simulation_.clear();
}

FrameTimeFigures RunReport::SimulationFigures() {
    std::vector<double> perStep;
    perStep.reserve(simulation_.size());
    double total = 0;
    std::size_t steps = 0;
    for (const SimulationBatch& b : simulation_) {
        perStep.push_back(b.perStepMs);
        total += b.perStepMs * b.steps;
        steps += static_cast<std::size_t>(b.steps);
    }
    // Median, p99 and maximum count each batch once, while the sample count and mean are replaced
    // by step-weighted ones. Batches of 3 steps at 2 ms and 1 step at 6 ms give a median of 4 but
    // a mean of 12 / 4 = 3 over 4 samples.
    FrameTimeFigures f = FiguresOf(perStep);
    f.samples = steps;
    f.meanMs = steps ? total / static_cast<double>(steps) : 0;
    return f;
}

void RunReport::MarkStart() {
    start_ = std::chrono::steady_clock::now();
    // Dropping the old result lets the next first frame be timed against the new start.
    startToFirstFrameMs_.reset();
}

void RunReport::MarkFirstFrame() {
    // Only the first call after a start is timed, so calling this on later frames changes nothing.
    if (!start_ || startToFirstFrameMs_)
        return;
    startToFirstFrameMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *start_).count();
}

std::optional<double> RunReport::StartToFirstFrameMs() {
    return startToFirstFrameMs_;
}

double RunReport::PeakRssMb() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // Linux reports KiB
}

double RunReport::Percentile(std::vector<double> samples, double p) {
    // Written as a negation so that a NaN percentage also returns 0.
    if (samples.empty() || !(p > 0))
        return 0;
    p = std::min(p, 100.0);
    const std::size_t n = samples.size();
    // Nearest rank: ceil(p / 100 * n), 1-based.
    std::size_t rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(n) - 1e-9));
    // The small subtraction above stops rounding noise from lifting a whole product to the next
    // rank: 99% of 200 samples gives rank 198, index 197. The clamp raises a rank of 0, possible
    // for a minute p, to 1.
    rank = std::clamp<std::size_t>(rank, 1, n);
    // Puts just the wanted rank in place without a full sort. It reorders the samples, which is
    // why they are taken by value.
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(rank - 1), samples.end());
    return samples[rank - 1];
}

double RunReport::Median(std::vector<double> samples) {
    if (samples.empty())
        return 0;
    const std::size_t n = samples.size();
    const auto mid = samples.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(samples.begin(), mid, samples.end());
    const double upper = *mid;
    if (n % 2 == 1)
        return upper;
    // After the partial sort nothing before mid is larger than *mid, so the lower middle value is
    // the maximum of that half. For {4, 1, 3, 2} upper is 3, lower is 2 and the median 2.5.
    const double lower = *std::max_element(samples.begin(), mid);
    return (lower + upper) / 2;
}

FrameTimeFigures RunReport::FiguresOf(const std::vector<double>& samples) {
    FrameTimeFigures f;
    f.samples = samples.size();
    if (samples.empty())
        return f;
    f.medianMs = Median(samples);
    f.p99Ms = Percentile(samples, 99);
    f.maxMs = *std::max_element(samples.begin(), samples.end());
    double sum = 0;
    for (double v : samples)
        sum += v;
    f.meanMs = sum / static_cast<double>(samples.size());
    return f;
}

nlohmann::json RunReport::Build(const std::string& scene, long long frames, double gameTime,
                                bool includesRendering) {
    nlohmann::json report = nlohmann::json::object();
    report["scene"] = scene;
    report["frames"] = frames;
    report["gameTime"] = gameTime;
    const FrameTimeFigures f = Figures();
    report["frameTime"] = {{"samples", f.samples}, {"medianMs", f.medianMs},
                           {"p99Ms", f.p99Ms},     {"maxMs", f.maxMs},
                           {"meanMs", f.meanMs},   {"includesRendering", includesRendering}};
    // This entry and the simulation one are left out when they have no samples, whereas frameTime
    // is written even with none.
    if (!presented_.empty()) {
        const FrameTimeFigures p = PresentedFigures();
        report["presentedFrameTime"] = {{"samples", p.samples},
                                        {"medianMs", p.medianMs},
                                        {"p99Ms", p.p99Ms},
                                        {"maxMs", p.maxMs},
                                        {"meanMs", p.meanMs}};
    }
    if (!simulation_.empty()) {
        const FrameTimeFigures s = SimulationFigures();
        report["simulationFrameTime"] = {{"samples", s.samples},   {"batches", simulation_.size()},
                                         {"medianMs", s.medianMs}, {"p99Ms", s.p99Ms},
                                         {"maxMs", s.maxMs},       {"meanMs", s.meanMs}};
    }
    // The key is present either way; null tells an unmeasured start from a measured time.
    if (startToFirstFrameMs_)
        report["startToFirstFrameMs"] = *startToFirstFrameMs_;
    else
        report["startToFirstFrameMs"] = nullptr;
    report["peakRssMb"] = PeakRssMb();
    // Writers may add or remove sections while running; work on a copy.
    const std::vector<Section> sections = sections_;
    // Sections come last and in the order they were added, so one that shares a name with an
    // earlier key replaces its value.
    for (const Section& s : sections)
        if (s.writer)
            report[s.name] = s.writer();
    return report;
}

bool RunReport::Write(const std::string& path, const nlohmann::json& report, std::string& error) {
    // Written beside the target and then renamed over it, so a failed write never leaves a
    // half report in place of an earlier whole one.
    // Only a new path or a regular file is replaced: never a device node, folder or link.
    std::filesystem::path target;
    std::string problem;
    if (!DataFile::CheckOutputPath(path, DataFile::Symlinks::Refuse, target, problem)) {
        error = "cannot write the report " + path + ": " + problem;
        return false;
    }
    std::filesystem::path temporary = target;
    // Adding to the whole name keeps the temporary in the target's folder: report.json gives
    // report.json.tmp.
    temporary += ".tmp";
    // The temporary name gets the same check as the target, since opening it below truncates a
    // file already there.
    if (!DataFile::CheckOutputPath(temporary, DataFile::Symlinks::Refuse, target, problem)) {
        error = "cannot write the report beside " + path + ": " + temporary.string() + " is " + problem;
        return false;
    }
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot open " + temporary.string() + " for writing";
            return false;
        }
        out << report.dump(2) << '\n';
        // Flushing now brings errors from buffered output into the stream state, where the next
        // test can see them.
        out.flush();
        if (!out) {
            error = "cannot write " + temporary.string();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        // The message is built first because the removal below overwrites ec.
        error = "cannot replace " + path + ": " + ec.message();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace Platform
