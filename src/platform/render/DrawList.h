#pragma once
// The frame's draw list: one item per visible mesh instance, sorted by render queue and then
// merged into instanced batches of the same mesh and material state, so the number of draw
// calls follows the number of distinct meshes and states, not the number of objects.
// Opaque queues (up to 2500) are grouped by state and mesh and drawn front to back within a
// batch; transparent queues are drawn strictly back to front, consecutive items of the same
// mesh and state sharing a batch. Overlay queues (4000 on) come last and batch like opaque ones.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {

struct InstanceData {
    float model[16];
    float color[4];
    float params[4]; // lumin, wave amplitude, mode (0 lit, 1 ground blob), wave phase
};

struct DrawState {
    int srcBlend = 1;
    int dstBlend = 0;
    bool zWrite = true;
    bool alphaBlend = false;
    bool blended() const { return !(srcBlend == 1 && dstBlend == 0); }
    std::uint32_t Key() const {
        return static_cast<std::uint32_t>(srcBlend & 0xFF) |
               static_cast<std::uint32_t>(dstBlend & 0xFF) << 8 | (zWrite ? 1u << 16 : 0u) |
               (alphaBlend ? 1u << 17 : 0u);
    }
    bool operator==(const DrawState& o) const { return Key() == o.Key(); }
};

struct DrawItem {
    std::uint32_t meshKey = 0;
    DrawState state;
    int queue = 2000;
    float depth = 0; // distance from the camera
    InstanceData instance{};
};

struct DrawBatch {
    std::uint32_t meshKey = 0;
    DrawState state;
    int queue = 2000;
    std::size_t first = 0; // into the sorted instance array
    std::size_t count = 0;
};

// Sorts `items` into draw order and fills the instance array and its batches.
void BuildBatches(const std::vector<DrawItem>& items, std::vector<InstanceData>& instances,
                  std::vector<DrawBatch>& batches);

} // namespace Platform
