#pragma once
// A small navigation scene built in code: flat ground boxes, obstacles and area volumes on a
// fresh engine with a navigation world.
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneLoader.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshComponents.h"
#include "platform/navigation/NavigationWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace NavTest {

using Platform::Vec3;

class NavScene {
public:
    NavScene() { engine.AddModule(world); }
    ~NavScene() { engine.RemoveModule(world); }

    // Flat walkable ground whose top lies at `top.y`, spanning [min, max] in x and z.
    Platform::GameObject* Ground(float minX, float minZ, float maxX, float maxZ, float topY = 0.0f) {
        auto* o = engine.scene().CreateObject("Ground");
        o->transform().SetLocalPosition({(minX + maxX) * 0.5f, topY, (minZ + maxZ) * 0.5f});
        auto* s = o->AddComponent<Platform::NavMeshSource>();
        s->size = Vec3{maxX - minX, 1.0f, maxZ - minZ};
        s->center = {0, -0.5f, 0};
        return o;
    }
    // A box obstacle standing on y = 0.
    Platform::GameObject* Wall(Vec3 centre, Vec3 size) {
        auto* o = engine.scene().CreateObject("Wall");
        o->transform().SetLocalPosition({centre.x, size.y * 0.5f, centre.z});
        auto* s = o->AddComponent<Platform::NavMeshSource>();
        s->size = size;
        s->role = Platform::NavSourceRole::Obstacle;
        return o;
    }
    // A box area volume from y = -1 to 1 over [min, max] in x and z.
    Platform::GameObject* AreaBox(float minX, float minZ, float maxX, float maxZ, const std::string& area) {
        auto* o = engine.scene().CreateObject("Volume");
        o->transform().SetLocalPosition({(minX + maxX) * 0.5f, 0, (minZ + maxZ) * 0.5f});
        auto* v = o->AddComponent<Platform::NavMeshAreaVolume>();
        v->size = Vec3{maxX - minX, 2.0f, maxZ - minZ};
        v->area.value = area;
        return o;
    }
    Platform::GameObject* AreaCylinder(Vec3 centre, float radius, const std::string& area) {
        auto* o = engine.scene().CreateObject("Volume");
        o->transform().SetLocalPosition(centre);
        auto* v = o->AddComponent<Platform::NavMeshAreaVolume>();
        v->shape = Platform::NavShape::Cylinder;
        v->radius = radius;
        v->height = 2.0f;
        v->area.value = area;
        return o;
    }

    // Agent radius 0.4 on cells of 0.2: the mesh keeps exactly two cells from every edge.
    static nlohmann::json Settings(nlohmann::json areas = nlohmann::json::array()) {
        return {{"navigation",
                 {{"agentRadius", 0.4},
                  {"agentHeight", 2.0},
                  {"agentClimb", 0.4},
                  {"cellSize", 0.2},
                  {"cellHeight", 0.1},
                  {"areas", areas}}}};
    }
    // Builds the mesh as a scene load does.
    bool Build(const nlohmann::json& settings = Settings()) {
        world.OnSceneSettings(settings);
        world.OnSceneLoaded();
        return world.HasMesh();
    }

    Platform::Engine engine;
    Platform::NavigationWorld world;
};

// Horizontal distance.
inline float Flat(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace NavTest
