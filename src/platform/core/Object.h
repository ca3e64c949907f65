#pragma once
// Base of everything a scene owns (game objects and components). Each object carries a life
// token that weak references (Ref<T>) watch: it flips when the object is really destroyed,
// at the end of the frame in which destruction was asked for.
#include <cstdint>
#include <memory>

namespace Platform {

struct LifeToken {
    bool alive = true;
};

class Object {
public:
    Object() : life_(std::make_shared<LifeToken>()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() {
        life_->alive = false;
        ++destroyedSoFar_;
    }

    const std::shared_ptr<LifeToken>& Life() const { return life_; }
    // Objects (game objects and components) freed since the program started. While it reads the
    // same, every object alive at an earlier reading is still alive: a component holding plain
    // pointers to objects it checked through their Refs may skip checking them again.
    static std::uint64_t DestroyedSoFar() { return destroyedSoFar_; }
    // True between a Destroy request and the end of that frame.
    bool IsPendingDestroy() const { return pendingDestroy_; }

protected:
    friend class Scene;
    bool pendingDestroy_ = false;

private:
    std::shared_ptr<LifeToken> life_;
    static inline std::uint64_t destroyedSoFar_ = 0;
};

} // namespace Platform
