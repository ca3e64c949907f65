#pragma once
// The engine: the live scene, time, routines, delayed calls, modules and scene loading.
// One engine exists at a time (Engine::Current()); tests make their own.
//
// One frame, Tick(dt), always in this order:
//   1. input (modules' OnInput);
//   2. physics steps for the accumulated scaled time: for each step the components' FixedUpdate,
//      then the modules' OnPhysicsStep (the physics world steps and reports triggers/collisions);
//   3. Start of components that have not had theirs;
//   4. Update;
//   5. routine resumptions, then delayed calls (and due delayed destructions);
//   6. LateUpdate;
//   7. destructions, then a requested scene load;
//   8. rendering (modules' OnRender; windowed runs only).
#include "platform/core/Callback.h"
#include "platform/core/EngineModule.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current() { return *current_; }
    static Engine* TryCurrent() { return current_; }

    Scene& scene() { return *scene_; }
    RoutineScheduler& routines() { return routines_; }

    void Tick(float dt);
    // Whether Tick runs step 8 itself (off by default: the window loop calls Render after its
    // ticks; render tests and benches turn it on).
    void SetRendering(bool on) { rendering_ = on; }
    // Step 8 alone, once: the window ticks with rendering off and calls this after, to time a
    // frame's simulation apart from its drawing.
    void Render();
    // Physics steps per frame at the most; the rest of a long frame is dropped so a stall
    // never makes the game jump.
    void SetMaxPhysicsStepsPerFrame(int n) { maxPhysicsSteps_ = n < 1 ? 1 : n; }

    void AddModule(EngineModule& module);
    void RemoveModule(EngineModule& module);
    const std::vector<EngineModule*>& modules() const { return modules_; }

    // Scene loading. LoadSceneNow loads at once (start-up, tests); LoadScene and ReloadScene
    // take effect at the end of the frame. Bad scene data is refused before anything is
    // destroyed or created; the message is kept in lastLoadError() and raised on onLoadFailed.
    bool LoadSceneNow(const std::string& name);
    void LoadScene(const std::string& name) { requestedScene_ = name; }
    void ReloadScene() { requestedScene_ = sceneName_; }
    const std::string& sceneName() const { return sceneName_; }
    const std::string& lastLoadError() const { return lastLoadError_; }
    Callback<const std::string&> onLoadFailed;
    // The scene's "settings" object as loaded (empty object before any load).
    const nlohmann::json& sceneSettings() const;

    // Copies an object tree (see Instantiate).
    GameObject* Copy(const GameObject& original, Transform* parent, const Vec3* position,
                     const Quat* rotation);
    // Calls fn after `seconds` of game time unless `owner` is destroyed first.
    void InvokeLater(Component& owner, std::function<void()> fn, float seconds);

private:
    void RunDelayedCalls();
    void FinishSceneLoad();

    static inline Engine* current_ = nullptr;
    Engine* previous_ = nullptr;
    RoutineScheduler routines_;
    std::unique_ptr<Scene> scene_;
    std::vector<EngineModule*> modules_;
    struct DelayedCall {
        std::shared_ptr<LifeToken> owner;
        std::function<void()> fn;
        double due;
        std::uint64_t frame;
    };
    std::vector<DelayedCall> delayedCalls_;
    std::unique_ptr<nlohmann::json> settings_;
    std::string sceneName_;
    std::optional<std::string> requestedScene_;
    std::string lastLoadError_;
    double physicsAccumulator_ = 0;
    int maxPhysicsSteps_ = 8;
    bool rendering_ = false;
};

// Scene loading for game code: the current engine's loads, by name.
class SceneManager {
public:
    static void LoadScene(const std::string& name) { Engine::Current().LoadScene(name); }
    static void ReloadCurrentScene() { Engine::Current().ReloadScene(); }
    static const std::string& CurrentSceneName() { return Engine::Current().sceneName(); }
};

} // namespace Platform
