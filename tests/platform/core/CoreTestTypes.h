#pragma once
// Components used by the engine core's tests: they record the calls they receive.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

#include <functional>
#include <string>
#include <vector>

namespace CoreTest {

// A shared log of "name:Hook" lines.
std::vector<std::string>& Log();

class Recorder : public Platform::Component {
public:
    std::string label = "r";
    int counter = 0;
    Platform::Ref<Recorder> other;
    Platform::Ref<Platform::GameObject> target;
    std::vector<int> values;

    std::function<void(Recorder&)> onAwake, onStart, onUpdate, onLate, onDestroyFn;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Poke() { ++counter; }
};

// A component that overrides nothing per frame.
class Quiet : public Platform::Component {
public:
    float speed = 1.5f;
};

} // namespace CoreTest
