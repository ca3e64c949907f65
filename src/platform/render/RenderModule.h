#pragma once
// The rendering module (order 100; none in headless runs). Each rendered frame (step 8 of the
// frame, OnRender): clear to the main camera's background, draw every active MeshRenderer the
// camera sees (instanced by mesh and material state), the blob shadows, the particles, and the
// debug lines when the debug view (F3) is on. EndFrame, called by the window loop after the
// engine's frame, draws the Draw2D batch of the UI over it (with the debug overlay text) and
// leaves the frame ready to present.
// Every drawn frame's draw calls (3D batches, debug lines, UI segments) and instances are
// counted into the stats and tallied over the run for the run report's "render" section.
// GL is only touched once the window has declared a current context (SetContextReady).
#include "platform/core/CountTally.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/EngineModule.h"
#include "platform/core/Vec3.h"
#include "platform/render/DrawList.h"
#include "platform/render/GlProgramCache.h"
#include "platform/render/Mat4.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

class Draw2DRenderer;
struct DebugLine;

// Figures of the last drawn frame (all 0 before one has been drawn).
struct RenderStats {
    int drawCalls = 0;   // every glDraw* of the last frame: drawCalls3D + drawCalls2D
    int drawCalls3D = 0; // mesh batches (with blob shadows and particles) and debug lines
    int drawCalls2D = 0; // UI segments
    int instances = 0;   // mesh instances drawn
    int culled = 0;      // instances outside the view
    float frameMs = 0;   // time between the last two frames (window loop)
};

class RenderModule : public EngineModule {
public:
    RenderModule();
    ~RenderModule() override;

    // The module of the running program (null when none exists).
    static RenderModule* Active();
    // The window loop (or a test) declares that a GL ES 3 context is current on this thread.
    static void SetContextReady(bool ready);
    static bool ContextReady();

    const char* ModuleName() const override { return "Render"; }
    void OnRender() override;
    void EndFrame();

    // Reads the drawable's pixels (RGBA, top row first) of the current back buffer.
    bool ReadPixels(int width, int height, std::vector<std::uint8_t>& rgba) const;
    // Writes the current back buffer as a PNG; false on failure.
    bool SaveScreenshot(const std::string& path, int width, int height) const;

    bool debugView() const { return DebugDraw::ViewOn(); }
    void SetDebugView(bool on) { DebugDraw::SetViewOn(on); }
    const RenderStats& stats() const { return stats_; }
    // The drawn frames of this module's life so far (what the run report's section shows).
    const CountTally& drawCallTally() const { return tally_.drawCalls; }
    const CountTally& drawCall3DTally() const { return tally_.drawCalls3D; }
    const CountTally& drawCall2DTally() const { return tally_.drawCalls2D; }
    const CountTally& instanceTally() const { return tally_.instances; }
    void SetFrameTime(float ms) { stats_.frameMs = ms; }
    bool glReady() const { return glReady_; }
    Draw2DRenderer& draw2D() { return *draw2D_; }
    // The linked programs kept beside the settings between starts (GlProgramCache).
    static constexpr const char* kProgramCacheFileName = "programs.cache";
    const GlProgramCache& programCache() const { return programs_; }

private:
    bool EnsureGl();
    void CollectItems(const class Camera& cam);
    void DrawBatches(const class Camera& cam);
    void DrawDebugLines(const class Camera& cam);
    // The camera's view, moved with the drawn pose of the object it follows.
    Mat4 DrawnViewProjection(const class Camera& cam) const;
    void ThrottleFrames();
    struct GpuMesh;
    GpuMesh& Mesh(std::uint32_t key);

    struct Gl;
    std::unique_ptr<Gl> gl_;
    std::unique_ptr<Draw2DRenderer> draw2D_;
    std::vector<DrawItem> items_;
    std::vector<InstanceData> instances_;
    std::vector<DrawBatch> batches_;
    RenderStats stats_;
    struct Tallies {
        CountTally drawCalls, drawCalls3D, drawCalls2D, instances;
    } tally_;
    int reportSection_ = 0;
    std::vector<DebugLine> debugLines_;
    std::vector<float> debugLineVertices_;
    int pendingCalls3D_ = 0; // of the frame being drawn, until EndFrame
    int pendingInstances_ = 0;
    bool glReady_ = false;
    // How far the drawn view stands from the camera's Transform this frame.
    Vec3 eyeShift_{};
    bool glFailed_ = false;
    GlProgramCache programs_;
    int framesEnded_ = 0; // the cache file is written after the second frame, or at the end
};

} // namespace Platform
