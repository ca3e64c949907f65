#pragma once
// Weak reference to a game object or component. Reads as none once its target has been
// destroyed; game code tests "it no longer exists" with `if (!ref)`. Never owns its target.
#include "platform/core/Object.h"

#include <memory>
#include <type_traits>

namespace Platform {

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.ptr_), life_(other.life_) {}

    void Reset(T* target = nullptr) {
        ptr_ = target;
        if (target)
            life_ = static_cast<const Object*>(target)->Life();
        else
            life_.reset();
    }

    T* Get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // The pointer as it was set, alive or not; only for identity comparisons and remapping.
    T* Raw() const { return ptr_; }

    template <class U> bool operator==(const Ref<U>& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    template <class U> friend class Ref;
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> life_;
};

} // namespace Platform
