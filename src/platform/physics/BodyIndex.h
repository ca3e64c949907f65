#pragma once
// The physics world's index from a game object to the body record on it (internal to the physics
// folder). Looked up for every level above a collider whenever a body comes or goes (bullets do,
// many times a match), so it is an open-addressed table with a multiplicative hash: a lookup is a
// multiply, a shift and a probe or two, where a general map divides by a prime first. The order
// of the entries means nothing; nobody walks them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {
class GameObject;
}

namespace Platform::PhysicsDetail {

struct BodySlot;

class BodyIndex {
public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }

    // The body record on `object`, or null.
    BodySlot* Find(const GameObject* object) const {
        if (count_ == 0)
            return nullptr;
        for (std::size_t i = Home(object);; i = (i + 1) & mask_) {
            const Entry& e = entries_[i];
            if (e.object == object)
                return e.body;
            if (!e.object)
                return nullptr;
        }
    }

    // Sets the record on `object` (replacing one there).
    void Set(const GameObject* object, BodySlot* body) {
        if (2 * (count_ + 1) > entries_.size())
            Grow();
        std::size_t i = Home(object);
        while (entries_[i].object && entries_[i].object != object)
            i = (i + 1) & mask_;
        if (!entries_[i].object)
            ++count_;
        entries_[i] = {object, body};
    }

    void Erase(const GameObject* object) {
        if (count_ == 0)
            return;
        std::size_t hole = Home(object);
        while (entries_[hole].object != object) {
            if (!entries_[hole].object)
                return;
            hole = (hole + 1) & mask_;
        }
        // Entries after the hole that could not sit at their home move back into it, so that
        // every entry stays reachable from its home without an empty place in between.
        for (std::size_t j = (hole + 1) & mask_; entries_[j].object; j = (j + 1) & mask_) {
            const std::size_t home = Home(entries_[j].object);
            // Whether home lies cyclically in (hole, j]: then the entry stays where it is.
            const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (!stays) {
                entries_[hole] = entries_[j];
                hole = j;
            }
        }
        entries_[hole] = {};
        --count_;
    }

private:
    struct Entry {
        const GameObject* object = nullptr;
        BodySlot* body = nullptr;
    };

    std::size_t Home(const GameObject* object) const {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(object) * 0x9E3779B97F4A7C15ull) >>
                                        shift_);
    }

    // Doubles the table (at least 64 places), keeping it at most half full.
    void Grow() {
        std::vector<Entry> old;
        old.swap(entries_);
        const std::size_t size = old.empty() ? 64 : 2 * old.size();
        entries_.assign(size, Entry{});
        mask_ = size - 1;
        shift_ = 64;
        for (std::size_t s = size; s > 1; s >>= 1)
            --shift_;
        count_ = 0;
        for (const Entry& e : old)
            if (e.object)
                Set(e.object, e.body);
    }

    std::vector<Entry> entries_;
    std::size_t count_ = 0;
    std::size_t mask_ = 0;
    unsigned shift_ = 64;
};

} // namespace Platform::PhysicsDetail
