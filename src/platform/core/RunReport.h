#pragma once
// The report of one run, written as JSON when the program ends (--report FILE.json): the scene,
// the frames, the game time and figures of the time each frame's simulation took, plus the
// sections that modules add. A module registers a section writer (a name and a function that
// fills that section) and the app calls every writer once, at exit, while the last scene still
// exists, so each section shows the final state.
//
//   {
//     "scene": "Main", "frames": 20000, "gameTime": 333.3,
//     "frameTime": { "samples": 20000, "medianMs": 0.9, "p99Ms": 2.1, "maxMs": 7.5, "meanMs": 1.0,
//                    "includesRendering": false },
//     "presentedFrameTime": { ... }, (windowed runs: the same figures of whole frames)
//     "simulationFrameTime": { "samples": 1150, "batches": 50, "medianMs": 0.9, ... },
//                    (the simulation alone, per step: the steps of a shown frame before the
//                    drawing one as a batch, or a one-step frame's step without its drawing; in a
//                    headless run every frame)
//     "startToFirstFrameMs": 310.2, "peakRssMb": 96.5,
//     "<section>": { ... }
//   }
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct FrameTimeFigures {
    std::size_t samples = 0;
    double medianMs = 0;
    double p99Ms = 0;
    double maxMs = 0;
    double meanMs = 0;
};

class RunReport {
public:
    using SectionWriter = std::function<nlohmann::json()>;

    // Adds a section; returns an id for RemoveSection. A later section of the same name
    // replaces the earlier one in the report.
    static int AddSection(std::string name, SectionWriter writer);
    static void RemoveSection(int id);

    // One frame's simulation time in milliseconds (non-finite or negative samples are ignored).
    static void RecordFrame(double milliseconds);
    // One whole frame of a windowed run in milliseconds: the frame step, the UI drawn over it
    // and presenting it, so the rasterising a GL driver defers to the swap is counted too.
    static void RecordPresentedFrame(double milliseconds);
    // A batch of `steps` engine steps' simulation without drawing, timed together in
    // milliseconds: a browser's clock is too coarse (often 0.1 ms) to time one step alone, but
    // not a batch of them. Batches with no steps or an unusable time are ignored.
    static void RecordSimulationSteps(double milliseconds, int steps);
    // Forgets the recorded frames of every kind.
    static void ClearFrames();
    static std::size_t FrameCount() { return frames_.size(); }
    static FrameTimeFigures PresentedFigures() { return FiguresOf(presented_); }
    // Figures of one step without drawing: samples counts the steps; the median, 99th percentile
    // and maximum are those of the batches' per-step means, the mean is all their time over all
    // their steps.
    static FrameTimeFigures SimulationFigures();

    // The program's start; forgets an earlier first frame.
    static void MarkStart();
    // The first frame has been finished (presented, or stepped in a headless run); later calls
    // until the next MarkStart are ignored.
    static void MarkFirstFrame();
    // Milliseconds from MarkStart to MarkFirstFrame; none until both have happened.
    static std::optional<double> StartToFirstFrameMs();
    // The most resident memory the process has held so far, in MiB (0 where unknown).
    static double PeakRssMb();
    // Median and 99th percentile (nearest rank: the smallest sample with at least 99 percent of
    // all samples at or below it), maximum and mean of the recorded frames; all 0 without any.
    static FrameTimeFigures Figures() { return FiguresOf(frames_); }
    static FrameTimeFigures FiguresOf(const std::vector<double>& samples);
    // The nearest-rank percentile (0 < p <= 100) of `samples`; 0 for no samples. The median is the
    // mean of the two middle samples of an even count.
    static double Percentile(std::vector<double> samples, double p);
    static double Median(std::vector<double> samples);

    // The whole report: the run's own keys, then every section.
    static nlohmann::json Build(const std::string& scene, long long frames, double gameTime,
                                bool includesRendering);
    // Writes `report` to `path` (the folder must exist); false with a message on failure.
    static bool Write(const std::string& path, const nlohmann::json& report, std::string& error);

private:
    struct Section {
        int id;
        std::string name;
        SectionWriter writer;
    };
    static inline std::vector<Section> sections_;
    static inline std::vector<double> frames_;
    static inline std::vector<double> presented_;
    struct SimulationBatch {
        double perStepMs;
        int steps;
    };
    static inline std::vector<SimulationBatch> simulation_;
    static inline std::optional<std::chrono::steady_clock::time_point> start_;
    static inline std::optional<double> startToFirstFrameMs_;
    static inline int nextId_ = 1;
};

} // namespace Platform
