#pragma once
// Debug lines for the window's debug view (F3): modules that can show their inner state
// (physics colliders, navigation mesh) register as sources; the renderer collects the lines
// only while the view is on. Whether the view is on is kept here too, so that debugging aids
// of the game (keys that change the match) can work only while it is.
#include "platform/core/Rgba8.h"
#include "platform/core/Vec3.h"

#include <algorithm>
#include <vector>

namespace Platform {

struct DebugLine {
    Vec3 a, b;
    Rgba8 color;
};

class DebugLineSource;

class DebugDraw {
public:
    static void Add(const DebugLineSource* s) {
        if (std::find(Sources().begin(), Sources().end(), s) == Sources().end())
            Sources().push_back(s);
    }
    static void Remove(const DebugLineSource* s) { std::erase(Sources(), s); }
    static void Collect(std::vector<DebugLine>& out);

    // The debug view: off at start, toggled by the renderer on F3.
    static bool ViewOn() { return viewOn_; }
    static void SetViewOn(bool on) { viewOn_ = on; }

private:
    static inline bool viewOn_ = false;
    static std::vector<const DebugLineSource*>& Sources() {
        static std::vector<const DebugLineSource*> sources;
        return sources;
    }
};

class DebugLineSource {
public:
    virtual ~DebugLineSource() { DebugDraw::Remove(this); }
    // Appends this source's lines to `out`.
    virtual void CollectDebugLines(std::vector<DebugLine>& out) const = 0;
};

inline void DebugDraw::Collect(std::vector<DebugLine>& out) {
    for (const DebugLineSource* s : Sources())
        s->CollectDebugLines(out);
}

} // namespace Platform
