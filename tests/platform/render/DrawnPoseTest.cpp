// Drawing between physics steps: a walking character and what hangs under it are drawn at its
// pose interpolated between the start and the end of the latest physics step, so the drawn
// position moves on every frame at a steady rate whatever the display's rate, while the
// simulated pose (what game code reads) still stands still in frames without a step.
#include "platform/render/DrawnPose.h"
#include "platform/physics/PhysicsTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace PhysicsTest {
namespace {

class DrawnPose : public World {
protected:
    // A character walking along +x at `speed`, with a mesh object under it.
    void Walk(float speed) {
        leader = Character("Leader", {0, 0, 0});
        leader->GetComponent<Walker>()->velocity = {speed, 0, 0};
        mesh = Object("Mesh", {0, 1, 0}, "Default", &leader->transform());
    }
    Vec3 Drawn(const Transform& t) const {
        return DrawnShiftOf(t, Time::fixedStepFraction()).Apply(t.position());
    }

    GameObject* leader = nullptr;
    GameObject* mesh = nullptr;
};

TEST_F(DrawnPose, TheDrawnLeaderMovesOnEveryFrameAtASteadyRateAtEachDisplayRate) {
    for (const float fps : {60.0f, 50.0f, 144.0f}) {
        SCOPED_TRACE(std::to_string(fps) + " frames a second");
        Walk(6.5f);
        const float frame = 1.0f / fps;
        for (int i = 0; i < static_cast<int>(fps); ++i) // a second to get going
            engine.Tick(frame);
        std::vector<float> drawnSteps;
        int frozenSimulated = 0;
        float lastDrawn = Drawn(mesh->transform()).x, lastSimulated = mesh->transform().position().x;
        for (int i = 0; i < 2 * static_cast<int>(fps); ++i) {
            engine.Tick(frame);
            const float drawn = Drawn(mesh->transform()).x, simulated = mesh->transform().position().x;
            drawnSteps.push_back(drawn - lastDrawn);
            frozenSimulated += simulated == lastSimulated;
            lastDrawn = drawn;
            lastSimulated = simulated;
        }
        float mean = 0;
        for (float d : drawnSteps)
            mean += d;
        mean /= static_cast<float>(drawnSteps.size());
        EXPECT_NEAR(mean, 6.5f / fps, 0.02f * 6.5f / fps) << "the drawn leader keeps the walking speed";
        for (std::size_t i = 0; i < drawnSteps.size(); ++i)
            EXPECT_GT(drawnSteps[i], 0.5f * mean) << "frame " << i;
        if (fps > 50.0f) {
            EXPECT_GT(frozenSimulated, 0)
                << "frames without a physics step leave the simulated pose as it was";
        }
        // The mesh under the character is drawn with it, one unit above its drawn pose.
        const Vec3 body = Drawn(leader->transform()), child = Drawn(mesh->transform());
        EXPECT_NEAR(child.x - body.x, 0.0f, 1e-4f);
        EXPECT_NEAR(child.y - body.y, 1.0f, 1e-4f);
        Platform::Destroy(leader);
        engine.Tick(frame);
    }
}

TEST_F(DrawnPose, AMoveMadeByGameCodeIsDrawnAtOnceNotSlidTowards) {
    Walk(5.0f);
    for (int i = 0; i < 60; ++i)
        engine.Tick(1.0f / 60.0f);
    leader->transform().SetPosition({20, 0, 0});
    for (int i = 0; i < 3; ++i) {
        engine.Tick(1.0f / 60.0f);
        EXPECT_NEAR(Drawn(leader->transform()).x, leader->transform().position().x, 5.0f * 0.02f + 1e-4f)
            << "frame " << i << ": drawn within one step of where the character is";
    }
}

TEST_F(DrawnPose, ABodyAtRestOrLeftOutOfTheLatestStepIsDrawnWhereItIs) {
    Walk(0.0f);
    for (int i = 0; i < 10; ++i)
        engine.Tick(1.0f / 60.0f);
    EXPECT_TRUE(DrawnShiftOf(mesh->transform(), 0.5f).identity) << "at rest";
    GameObject* loose = Object("Loose", {3, 0, 0});
    EXPECT_TRUE(DrawnShiftOf(loose->transform(), 0.5f).identity) << "no body";
    leader->GetComponent<Walker>()->velocity = {5, 0, 0};
    for (int i = 0; i < 10; ++i)
        engine.Tick(1.0f / 60.0f);
    leader->GetComponent<Rigidbody>()->SetEnabled(false);
    for (int i = 0; i < 3; ++i)
        engine.Tick(1.0f / 60.0f);
    EXPECT_TRUE(DrawnShiftOf(mesh->transform(), 0.5f).identity) << "a disabled body is not stepped";
}

} // namespace
} // namespace PhysicsTest
