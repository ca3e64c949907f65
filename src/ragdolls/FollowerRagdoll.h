#pragma once
// A character of a crowd other than its leader; also a neutral character waiting on a roof until
// a contestant captures the building. For now it carries what the roof crowd needs: its
// body, the point pickups fly to, its rigid body, and the contestant it was prepared for. The
// movement, the launch from the roof and the landing come with the crowd's own classes.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Rgba8.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

namespace Gameplay::ContestantBase {
class Contestant;
}

namespace Gameplay::RagdollBase {

class FollowerRagdoll : public Platform::Component {
public:
    Platform::Ref<Platform::MeshRenderer> meshRenderer;
    Platform::Ref<Platform::GameObject> ammoCollectPoint;
    Platform::Ref<Platform::Rigidbody> rb;

    // The contestant served; none while neutral.
    Platform::Ref<ContestantBase::Contestant> contestant;
    bool onAir = false;

    // Ties the character to its contestant and paints its body in `color`.
    void Prepare(ContestantBase::Contestant& owner, Platform::Rgba8 color);
};

} // namespace Gameplay::RagdollBase
