// The services module: delivers the social-network client's due callbacks on the main thread at
// the start of every frame, and makes the client forget the game's callbacks when the program's
// modules are torn down (the objects that gave them are gone by then).
#include "platform/services/ServicesModule.h"
#include "platform/core/EngineModule.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/services/SocialClient.h"

namespace Platform {

ServicesModule::~ServicesModule() {
    SocialClient::Current().DropCallbacks();
}

void ServicesModule::OnInput() {
    SocialClient::Current().DeliverPending();
}

TT_ENGINE_MODULE(Services, 20, [](const ModuleOptions&) -> std::unique_ptr<EngineModule> {
    return std::make_unique<ServicesModule>();
});

} // namespace Platform
