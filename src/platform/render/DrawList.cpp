/*
 * Sorts the frame's items through an index list, then walks them in that order, copying instance
 * data and opening a new batch whenever mesh, queue or state changes. Each batch is therefore one
 * contiguous range of the instance array.
 */
#include "platform/render/DrawList.h"

#include "platform/render/Material.h"

#include <algorithm>
#include <numeric>

namespace Platform {

void BuildBatches(const std::vector<DrawItem>& items, std::vector<InstanceData>& instances,
                  std::vector<DrawBatch>& batches) {
    // Sorting indices avoids moving the large items, and the list keeps its memory between calls
    // on a thread.
    static thread_local std::vector<std::uint32_t> order;
    order.resize(items.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t ia, std::uint32_t ib) {
        const DrawItem& a = items[ia];
        const DrawItem& b = items[ib];
        if (a.queue != b.queue)
            return a.queue < b.queue;
        if (a.queue <= Material::kLastOpaqueQueue || a.queue >= Material::kFirstOverlayQueue) {
            if (a.state.Key() != b.state.Key())
                return a.state.Key() < b.state.Key();
            if (a.meshKey != b.meshKey)
                return a.meshKey < b.meshKey;
            if (a.depth != b.depth)
                return a.depth < b.depth;
        } else {
            // Depth outranks state and mesh here, since blending needs the farthest first. Mesh A
            // at 9, B at 5 and A at 3 thus make three batches.
            if (a.depth != b.depth)
                return a.depth > b.depth;
            if (a.state.Key() != b.state.Key())
                return a.state.Key() < b.state.Key();
            if (a.meshKey != b.meshKey)
                return a.meshKey < b.meshKey;
        }
        // std::sort is not stable; the index keeps equal items in submission order.
        return ia < ib;
    });
    instances.clear();
    batches.clear();
    instances.reserve(items.size());
    for (std::uint32_t i : order) {
        const DrawItem& it = items[i];
        if (batches.empty() || batches.back().meshKey != it.meshKey || batches.back().queue != it.queue ||
            !(batches.back().state == it.state)) {
            DrawBatch b;
            b.meshKey = it.meshKey;
            b.state = it.state;
            b.queue = it.queue;
            b.first = instances.size();
            batches.push_back(b);
        }
        instances.push_back(it.instance);
        ++batches.back().count;
    }
}

} // namespace Platform
