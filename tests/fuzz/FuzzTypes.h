#pragma once
// Component types the scene fuzzers place in scene data: between them they declare a field of
// every kind scene data can hold (bounded and open ints and floats, strings, booleans, Vec2, Vec3
// with a per-channel range, rotations, both colour kinds, object and component references,
// arrays, nested records and operations), so mutated values reach every field reader.
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

#include <string>
#include <vector>

namespace Fuzz {

struct Mark {
    bool on = false;
    Platform::Rgba8 colour;
    std::vector<float> weights;
};

struct Slot {
    int index = 0;
    std::string name;
    Platform::Vec3 at{};
    Platform::Ref<Platform::GameObject> who;
    Mark mark;
    std::vector<Mark> marks;
};

} // namespace Fuzz

TT_RECORD(Fuzz::Mark) {
    type.Field("on", &Fuzz::Mark::on);
    type.Field("colour", &Fuzz::Mark::colour);
    type.Field("weights", &Fuzz::Mark::weights, 0.0f, 1.0f);
}

TT_RECORD(Fuzz::Slot) {
    type.Field("index", &Fuzz::Slot::index, 0, 3);
    type.Field("name", &Fuzz::Slot::name);
    type.Field("at", &Fuzz::Slot::at);
    type.Field("who", &Fuzz::Slot::who);
    type.Field("mark", &Fuzz::Slot::mark);
    type.Field("marks", &Fuzz::Slot::marks);
}

namespace Fuzz {

class Probe;

// Holds one field of each kind.
class Gauge : public Platform::Component {
public:
    int count = 1;
    int any = 0;
    int atLeastZero = 0;
    float ratio = 0.5f;
    float speed = 1.0f;
    float free = 0.0f;
    std::string label;
    bool flag = false;
    Platform::Vec2 offset{};
    Platform::Vec3 size{1, 1, 1};
    Platform::Vec3 point{};
    Platform::Quat turn{};
    Platform::Rgba8 tint;
    Platform::RgbaF glow;
    Platform::Ref<Platform::GameObject> target;
    Platform::Ref<Gauge> peer;
    Platform::Ref<Probe> probe;
    std::vector<int> counts;
    std::vector<std::string> names;
    std::vector<Platform::Vec3> points;
    std::vector<Platform::Ref<Platform::GameObject>> targets;
    std::vector<Platform::Ref<Gauge>> peers;
    Slot slot;
    std::vector<Slot> slots;
    Platform::OperationRef onPress;
    int presses = 0;

    void Press() { ++presses; }
};

// Acts on what scene data gave it once the scene runs: follows its references, calls its
// operation, copies the object it names (a template prototype or a live object) and may destroy
// its target, so copying and weak references meet the loaded data.
class Probe : public Platform::Component {
public:
    Platform::Ref<Platform::GameObject> spawn;
    Platform::Ref<Gauge> gauge;
    Platform::OperationRef onStart;
    bool destroyTarget = false;
    std::vector<Platform::Ref<Platform::Component>> anything;

    void Start() override;
    void Update() override;
    void Poke() {}
};

// Copies made by probes since the last reset; each input makes only a few.
int& CopiesMade();

} // namespace Fuzz
