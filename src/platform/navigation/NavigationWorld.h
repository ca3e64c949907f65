#pragma once
// The navigation facility: builds the scene's navigation mesh when a scene loads and answers
// the queries of NavMesh (see NavMesh.h). The mesh is built from the scene's NavMeshSource
// geometry, with the areas that NavMeshAreaVolume marks (see NavMeshComponents.h).
//
// Baked meshes: the build bakes each scene's mesh into assets/scenes/<Scene>.navmesh (the
// towertint_bake tool), with a hash of everything the mesh is built from (geometry, areas,
// settings, the builder's version). Loading takes the mesh from that file when its hash matches
// the scene as loaded; a stale or damaged file is never trusted: the mesh is built instead, with
// a message. Without a file the mesh is built, silently.
//
// Scene settings (every key optional):
//   "navigation": { "agentRadius": 0.5, "agentHeight": 2, "agentClimb": 0.4,
//                   "cellSize": 0.2, "cellHeight": 0.1, "areas": ["Not Building Trigger Area"] }
// The area list names the areas from index 2 on (0 "Walkable" and 1 "Not Walkable" are built
// in); at most 14 names.
#include "platform/core/DebugDraw.h"
#include "platform/core/EngineModule.h"
#include "platform/navigation/NavMesh.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class Scene;

struct NavSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    // Every area name by index: "Walkable", "Not Walkable", then the scene's own.
    std::vector<std::string> areas{"Walkable", "Not Walkable"};

    static constexpr int kMaxSceneAreas = 14;
};

class NavigationWorld : public EngineModule, public DebugLineSource {
public:
    explicit NavigationWorld(bool verbose = false);
    ~NavigationWorld() override;

    // The world among the current engine's modules; null when there is none.
    static NavigationWorld* Current();

    const char* ModuleName() const override { return "NavigationWorld"; }
    void ValidateSettings(const nlohmann::json& settings, SceneErrors& errors) override;
    void OnSceneSettings(const nlohmann::json& settings) override;
    void OnSceneLoaded() override;
    void CollectDebugLines(std::vector<DebugLine>& out) const override;

    // Builds the mesh again from the current engine's scene with the current settings.
    // False when nothing was built (no geometry, or the build yielded nothing).
    bool Rebuild();
    // Where the baked mesh of a scene lives (empty for a name that cannot name a file).
    static std::filesystem::path BakedPath(const std::string& sceneName);
    // Writes the current mesh as a baked file (to a temporary file, then moved over `path`).
    bool SaveBaked(const std::filesystem::path& path) const;
    bool HasMesh() const;
    // The current mesh was taken from its scene's baked file.
    bool meshFromBakedFile() const;
    int PolygonCount() const;
    const NavSettings& settings() const;
    // The area names of the scene whose settings were last checked (scene data checks its
    // volumes' area names against these).
    const std::vector<std::string>& checkedAreaNames() const { return checkedAreas_; }

    int AreaFromName(std::string_view name) const;
    bool SamplePosition(Vec3 point, float maxDistance, int areaMask, NavMeshHit& hit) const;
    NavMeshPathStatus CalculatePath(Vec3 from, Vec3 to, int areaMask, NavMeshPath& path) const;

    // Reads the "navigation" part of scene settings; false (with the error recorded) if bad.
    static bool ParseSettings(const nlohmann::json& settings, NavSettings& out, SceneErrors* errors);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::string> checkedAreas_;
};

} // namespace Platform
