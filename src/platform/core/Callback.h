#pragma once
// Multicast callback: subscribers are called synchronously in order of subscription.
// Changing the list from inside a call is safe: a subscriber added during a call is first
// called by the next call; a subscriber removed during a call is not called any more, even by
// the call in progress. Subscribing the same member function twice calls it twice;
// Unsubscribe(obj, &T::F) removes the last such subscription, like a delegate's "-=".
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>

namespace Platform {

template <class... Args> class Callback {
public:
    using Id = std::uint64_t;

    Id Subscribe(std::function<void(Args...)> fn) { return Add(std::move(fn), nullptr, {}); }

    template <class T> Id Subscribe(T* object, void (T::*method)(Args...)) {
        return Add([object, method](Args... a) { (object->*method)(a...); }, object, KeyOf(method));
    }

    void Unsubscribe(Id id) {
        for (auto& e : entries_)
            if (e.id == id && e.alive)
                Kill(e);
    }

    template <class T> void Unsubscribe(T* object, void (T::*method)(Args...)) {
        const MethodKey key = KeyOf(method);
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->alive && it->object == object && it->method == key) {
                Kill(*it);
                return;
            }
    }

    void Clear() {
        for (auto& e : entries_)
            if (e.alive)
                Kill(e);
    }

    std::size_t Count() const { return liveCount_; }
    bool Empty() const { return liveCount_ == 0; }

    void operator()(Args... args) { Call(args...); }
    void Call(Args... args) {
        const std::size_t n = entries_.size();
        ++depth_;
        for (std::size_t i = 0; i < n; ++i) {
            if (!entries_[i].alive)
                continue;
            // Entries live in a deque: subscribing during the call appends without moving them.
            entries_[i].fn(args...);
        }
        if (--depth_ == 0 && dead_ > 0)
            Compact();
    }

private:
    using MethodKey = std::array<unsigned char, 16>;
    struct Entry {
        Id id;
        std::function<void(Args...)> fn;
        const void* object;
        MethodKey method;
        bool alive;
    };

    template <class M> static MethodKey KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(MethodKey));
        MethodKey k{};
        std::memcpy(k.data(), &method, sizeof(M));
        return k;
    }

    Id Add(std::function<void(Args...)> fn, const void* object, MethodKey key) {
        const Id id = ++nextId_;
        entries_.push_back({id, std::move(fn), object, key, true});
        ++liveCount_;
        return id;
    }

    void Kill(Entry& e) {
        e.alive = false;
        --liveCount_;
        ++dead_;
        if (depth_ == 0)
            Compact();
    }

    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return !e.alive; });
        dead_ = 0;
    }

    std::deque<Entry> entries_;
    Id nextId_ = 0;
    std::size_t liveCount_ = 0;
    std::size_t dead_ = 0;
    int depth_ = 0;
};

} // namespace Platform
