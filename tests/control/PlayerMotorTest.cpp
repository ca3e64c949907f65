// The player motor: the joystick's direction, normalised and turned by the camera's yaw, sent to
// the leader every frame while the motor is enabled; the facing override through SetRotation.
#include "contestants/CrowdTestScene.h"
#include "platform/ui/Joystick.h"
#include "ragdolls/PlayerRagdollController.h"

#include <gtest/gtest.h>

#include <cmath>

namespace CrowdTest {
namespace {

using Gameplay::Motors::PlayerMotor;
using Gameplay::RagdollBase::Controllers::PlayerRagdollController;

// A player whose motor reads an on-screen joystick.
struct Steering {
    CrowdScene scene;
    Player* player = nullptr;
    PlayerRagdoll* leader = nullptr;
    PlayerRagdollController* controller = nullptr;
    Platform::Joystick* stick = nullptr;
    PlayerMotor* motor = nullptr;

    Steering() {
        player = scene.AddContestant<Player, PlayerRagdoll>(0, 0);
        leader = static_cast<PlayerRagdoll*>(player->leaderRagdoll.Get());
        controller = leader->gameObject().AddComponent<PlayerRagdollController>();
        leader->playerRagdollController = controller;
        GameObject* ui = scene.engine.scene().CreateObject("JoystickCanvas");
        stick = ui->AddComponent<Platform::Joystick>();
        stick->useKeyboard = false;
        stick->useGamepad = false;
        motor = player->gameObject().AddComponent<PlayerMotor>();
        motor->joystick = stick;
        motor->playerRagdoll = leader;
        scene.Step(1);
    }
    Vec3 Sent(float h, float v, float yaw) {
        motor->cameraRotationY = yaw;
        stick->SetDriverInput({h, v});
        scene.Step(1);
        return controller->moveVector;
    }
};

TEST(PlayerMotorSteering, SendsTheStickDirectionTurnedByTheCameraYawAsAUnitVector) {
    const float d = 1.0f / std::sqrt(2.0f);
    struct Case {
        float h, v, yaw;
        Vec3 sent;
    };
    const Case cases[] = {
        {0, 0, 0, {0, 0, 0}},       // centred: the leader stops
        {1, 0, 0, {1, 0, 0}},       // right
        {0, 1, 0, {0, 0, 1}},       // up walks away from the viewer along +z
        {0, 1, 90, {1, 0, 0}},      // the view turned a quarter: up is +x
        {1, 0, 90, {0, 0, -1}},     // and right is -z
        {1, 1, 0, {d, 0, d}},       // diagonal
        {0.3f, 0, 0, {1, 0, 0}},    // half pushed moves as fast as fully pushed
        {0, -2e-5f, 0, {0, 0, -1}}, // the slightest deflection still gives a unit vector
        {0, 1, 180, {0, 0, -1}},    {-1, 0, -90, {0, 0, -1}},
    };
    Steering fx;
    for (const Case& k : cases) {
        const Vec3 got = fx.Sent(k.h, k.v, k.yaw);
        EXPECT_NEAR(got.x, k.sent.x, 1e-5f) << k.h << "," << k.v << " yaw " << k.yaw;
        EXPECT_EQ(got.y, 0.0f);
        EXPECT_NEAR(got.z, k.sent.z, 1e-5f) << k.h << "," << k.v << " yaw " << k.yaw;
        if (!(k.sent == Vec3::Zero())) {
            EXPECT_NEAR(got.Magnitude(), 1.0f, 1e-5f);
        }
    }
}

TEST(PlayerMotorSteering, SteersOnlyWhileEnabledAndSetRotationOverridesTheFacing) {
    Steering fx;
    fx.motor->SetEnabled(false);
    fx.stick->SetDriverInput({1, 0});
    fx.scene.Step(2);
    EXPECT_TRUE(fx.controller->moveVector == Vec3::Zero()) << "no steering before the match starts";
    fx.motor->SetEnabled(true);
    fx.scene.Step(1);
    EXPECT_TRUE(fx.controller->moveVector == Vec3(1, 0, 0));

    fx.motor->SetRotation({0, 0, -1});
    EXPECT_TRUE(fx.controller->overrideRotation);
    fx.scene.Step(1);
    EXPECT_TRUE(fx.controller->rotationVector == Vec3(0, 0, -1)) << "the movement no longer turns it";
    EXPECT_TRUE(fx.controller->moveVector == Vec3(1, 0, 0));
}

} // namespace
} // namespace CrowdTest
