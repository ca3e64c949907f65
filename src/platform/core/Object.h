#pragma once
// Base of everything a scene owns (game objects and components). Each object carries a life
// token that weak references (Ref<T>) watch: it flips when the object is really destroyed,
// at the end of the frame in which destruction was asked for.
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
    virtual ~Object() { life_->alive = false; }

    const std::shared_ptr<LifeToken>& Life() const { return life_; }
    // True between a Destroy request and the end of that frame.
    bool IsPendingDestroy() const { return pendingDestroy_; }

protected:
    friend class Scene;
    bool pendingDestroy_ = false;

private:
    std::shared_ptr<LifeToken> life_;
};

} // namespace Platform
