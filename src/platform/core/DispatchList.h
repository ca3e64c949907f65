#pragma once
// The components that get one kind of per-frame call (Update, LateUpdate or FixedUpdate): only
// those that are active, enabled and started, kept in creation order. The frame loop walks it
// without looking at the components themselves; a component leaving the list is blanked in
// place and the blanks are swept out between passes, and one joining during a pass waits for
// the pass to end.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace Platform {

class Component;

class DispatchList {
public:
    struct Entry {
        Component* component;
        std::uint64_t order; // creation order, ascending
    };

    void Reserve(std::size_t n) { entries_.reserve(n); }

    void Add(Component* c, std::uint64_t order) {
        if (passing_) {
            pending_.push_back({c, order});
            return;
        }
        Insert({c, order});
    }

    void Remove(Component* c, std::uint64_t order) {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), order,
                                   [](const Entry& e, std::uint64_t o) { return e.order < o; });
        if (it != entries_.end() && it->order == order && it->component == c) {
            it->component = nullptr;
            blanks_ = true;
        }
        std::erase_if(pending_, [&](const Entry& e) { return e.component == c; });
    }

    // Calls f(component) for every listed component, in creation order.
    template <class F> void ForEach(F&& f) {
        passing_ = true;
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i)
            if (Component* c = entries_[i].component)
                f(c);
        passing_ = false;
        if (blanks_) {
            std::erase_if(entries_, [](const Entry& e) { return e.component == nullptr; });
            blanks_ = false;
        }
        if (!pending_.empty()) {
            for (const Entry& e : pending_)
                Insert(e);
            pending_.clear();
        }
    }

    std::size_t size() const { return entries_.size(); }

private:
    void Insert(Entry e) {
        if (entries_.empty() || entries_.back().order < e.order) {
            entries_.push_back(e);
            return;
        }
        auto it = std::lower_bound(entries_.begin(), entries_.end(), e.order,
                                   [](const Entry& x, std::uint64_t o) { return x.order < o; });
        if (it != entries_.end() && it->order == e.order) {
            it->component = e.component; // re-listed in its old place
            return;
        }
        entries_.insert(it, e);
    }

    std::vector<Entry> entries_;
    std::vector<Entry> pending_;
    bool passing_ = false;
    bool blanks_ = false;
};

} // namespace Platform
