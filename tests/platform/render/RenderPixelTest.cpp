// Rendered pixels of small scenes on the offscreen driver.
#include "RenderGlFixture.h"

#include "platform/core/DebugDraw.h"
#include "platform/core/RunReport.h"
#include "platform/render/Draw2D.h"
#include "platform/render/Draw2DRenderer.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <filesystem>
#include <functional>
#include <set>

namespace RenderTest {
using namespace Platform;

// Renders small scenes through the engine on the offscreen window and checks the pixels or draw
// counters that come back. A test places a camera and boxes, queues any 2D drawing and calls
// Frame, which ticks the engine, ends the frame and reads back the pixels; At has nothing to look
// up before that. The green background separates covered pixels from empty ones, and boxes with
// lumin 1 are expected in their plain colour, which permits tight bounds. 2D draws last for one
// frame, so they are queued before the Frame that should show them.
TEST_F(RenderGl, RenderLitBoxCoversItsProjectedArea) {
    MakeCamera({0, 0, -5});
    MakeBox({0, 0, 0}, 2, {1, 0, 0, 1}, 1.0f);
    Frame();
    // The front face (distance 4) spans ±1 / (4 · tan 30°) = ±0.433 of the half height.
    const Pixel centre = At(0.5f, 0.5f);
    EXPECT_GT(centre.r, 240);
    EXPECT_LT(centre.g, 15);
    EXPECT_LT(centre.b, 15);
    // 0.38 of the half height is inside the 0.433 edge and the 0.48 sampled next is outside it, so
    // the edge is pinned between the two.
    const Pixel insideTop = At(0.5f, 0.5f + 0.5f * 0.38f);
    EXPECT_GT(insideTop.r, 240);
    const Pixel outsideTop = At(0.5f, 0.5f + 0.5f * 0.48f);
    EXPECT_LT(outsideTop.r, 15);
    EXPECT_GT(outsideTop.g, 240);
    const Pixel corner = At(0.02f, 0.02f);
    EXPECT_LT(corner.r, 15);
    EXPECT_GT(corner.g, 240);
}

TEST_F(RenderGl, RenderShadedBoxIsLitBrighterOnTheSunSide) {
    GameObject* cam = MakeCamera({0, 4, -6});
    cam->transform().LookAt({0, 0, 0});
    MakeBox({0, 0, 0}, 2, {0.8f, 0.8f, 0.8f, 1}, 0.0f);
    Frame();
    // Default sun from above: the top face is brighter than the front face, both not black.
    const Pixel top = At(0.5f, 0.62f);
    // Seen from (0, 4, -6), the front face spans heights of about 0.33 to 0.54 and the top face
    // about 0.54 to 0.66, so 0.40 and 0.62 each land on the intended face.
    const Pixel front = At(0.5f, 0.40f);
    EXPECT_GT(top.r, front.r);
    EXPECT_GT(front.r, 60);
}

TEST_F(RenderGl, RenderFadedMaterialBlendsWithWhatIsBehind) {
    MakeCamera({0, 0, -5});
    MakeBox({0, 0, 4}, 6, {0, 0, 1, 1}, 1.0f); // opaque blue wall behind
    MeshRenderer* front = MakeBox({0, 0, 0}, 2, {1, 0, 0, 1}, 1.0f);
    const std::shared_ptr<Material>& m = front->material();
    // These factors weigh the red by its alpha and the wall by the rest: 0.3 * 255 is about 77 red
    // and 0.7 * 255 about 179 blue.
    m->SetInt("_SrcBlend", 5);
    m->SetInt("_DstBlend", 10);
    m->SetInt("z_Write", 0);
    m->EnableKeyword("_ALPHABLEND_ON");
    // Blending reads what is already in the frame, so the box has to be drawn after the wall; the
    // higher queue ensures that.
    m->SetRenderQueue(3000);
    m->SetColor({1, 0, 0, 0.3f});
    Frame();
    const Pixel p = At(0.5f, 0.5f);
    EXPECT_NEAR(p.r, 0.3 * 255, 8);
    EXPECT_LT(p.g, 10);
    EXPECT_NEAR(p.b, 0.7 * 255, 8);
    // Faded in again: opaque red.
    m->SetColor({1, 0, 0, 1});
    // The material instance keeps its state between frames, so each setting made for the fade is
    // put back here.
    m->SetInt("_SrcBlend", 1);
    m->SetInt("_DstBlend", 0);
    m->SetInt("z_Write", 1);
    m->DisableKeyword("_ALPHABLEND_ON");
    m->SetRenderQueue(2000);
    Frame();
    const Pixel q = At(0.5f, 0.5f);
    EXPECT_GT(q.r, 240);
    EXPECT_LT(q.b, 15);
}

TEST_F(RenderGl, RenderTransparentQueueDrawsAfterOpaqueEvenWhenNearer) {
    MakeCamera({0, 0, -5});
    // A half-transparent box nearer than an opaque one: drawn after it, so it blends.
    MeshRenderer* glass = MakeBox({0, 0, -1}, 1, {1, 0, 0, 0.5f}, 1.0f);
    // The material name alone is enough to get blending and the later queue; no factors are set by
    // hand.
    glass->materialName = "Transparent";
    // The wall is created after the glass, so creation order cannot produce the result. If the
    // glass were drawn first, it would mix with the green background, not the blue.
    MakeBox({0, 0, 2}, 4, {0, 0, 1, 1}, 1.0f);
    Frame();
    const Pixel p = At(0.5f, 0.5f);
    EXPECT_NEAR(p.r, 128, 8);
    EXPECT_NEAR(p.b, 128, 8);
}

TEST_F(RenderGl, RenderDrawCallsDoNotGrowWithTheCrowd) {
    MakeCamera({0, 8, -20})->transform().LookAt({0, 0, 0});
    // Lays boxes out in rows of ten, one unit apart, and cycles through seven colours.
    const auto addCrowd = [&](int n) {
        for (int i = 0; i < n; ++i) {
            MeshRenderer* r = MakeBox({static_cast<float>(i % 10) - 5, 0, static_cast<float>(i / 10)}, 0.4f,
                                      {static_cast<float>(i % 7) / 7.0f, 0.5f, 0.5f, 1}, 0);
            r->material(); // own instances, each with its own colour
        }
    };
    addCrowd(10);
    Frame();
    const int few = render_->stats().drawCalls3D;
    addCrowd(90);
    Frame();
    // The second call starts again at i = 0, so its first ten boxes sit on the earlier ten. They
    // still count, which gives 10 + 90 = 100 instances in the same number of calls.
    EXPECT_EQ(render_->stats().drawCalls3D, few);
    EXPECT_EQ(render_->stats().instances, 100);
}

namespace {
// Supplies the single line that the debug view needs before it has any line call to make.
struct OneDebugLine : DebugLineSource {
    void CollectDebugLines(std::vector<DebugLine>& out) const override {
        out.push_back({{-1, 0, 0}, {1, 0, 0}, {255, 255, 255, 255}});
    }
};
} // namespace

TEST_F(RenderGl, RenderDrawCallsCountEveryDrawOfTheFrameAndStartAgainEachFrame) {
    MakeCamera({0, 0, -10});
    // Three opaque boxes of one material share one instanced call; a transparent box is a
    // batch of its own; a box behind the camera is culled and costs nothing.
    GameObject* opaque[3];
    for (int i = 0; i < 3; ++i)
        opaque[i] = &MakeBox({static_cast<float>(i) - 1, 0, 0}, 0.5f, {1, 0, 0, 1}, 1)->gameObject();
    MeshRenderer* glass = MakeBox({0, 1, 0}, 0.5f, {0, 0, 1, 0.5f}, 1);
    glass->materialName = "Transparent";
    MakeBox({0, 0, -20}, 0.5f, {1, 1, 1, 1}, 1);
    OneDebugLine debugLines;
    // Only a pointer is handed over, so the source is removed again before this local goes out of
    // scope.
    DebugDraw::Add(&debugLines);
    Draw2D& ui = *Draw2D::Current();

    // The steps run in order and scene changes carry over: a box hidden in one step stays hidden
    // in the later ones. Each change runs just before its frame is drawn.
    struct Step {
        const char* what;
        std::function<void()> change;
        int calls3D, calls2D, instances;
    };
    // In the first step three opaque boxes and the glass make 2 calls and 4 instances. In the
    // second the clip splits the rectangles into before, inside and after, hence 3 calls; the clip
    // with nothing in it adds none.
    const Step steps[] = {
        {"meshes only", [] {}, 2, 0, 4},
        {"UI: a rect, a clipped rect, a rect after the clip, an empty clip",
         [&] {
             ui.FillRect({0, 0, 10, 10}, {1, 1, 1, 1});
             ui.PushClip({0, 0, 40, 40});
             ui.FillRect({0, 0, 20, 20}, {1, 1, 1, 1});
             ui.PopClip();
             ui.FillRect({50, 50, 10, 10}, {1, 1, 1, 1});
             ui.PushClip({0, 0, 5, 5});
             ui.PopClip();
         },
         2, 3, 4},
        {"the UI was not drawn again", [] {}, 2, 0, 4},
        {"the debug view: one call for all its lines, one for its figures' text",
         [&] { render_->SetDebugView(true); }, 3, 1, 4},
        {"the transparent box hidden, debug view off",
         [&] {
             render_->SetDebugView(false);
             glass->gameObject().SetActive(false);
         },
         1, 0, 3},
        {"nothing left to draw",
         [&] {
             for (GameObject* o : opaque)
                 o->SetActive(false);
         },
         0, 0, 0},
    };
    for (const Step& step : steps) {
        step.change();
        Frame();
        const RenderStats& st = render_->stats();
        EXPECT_EQ(st.drawCalls3D, step.calls3D) << step.what;
        EXPECT_EQ(st.drawCalls2D, step.calls2D) << step.what;
        EXPECT_EQ(st.drawCalls, step.calls3D + step.calls2D) << step.what;
        EXPECT_EQ(st.instances, step.instances) << step.what;
    }
    DebugDraw::Remove(&debugLines);

    // The run report's section tallies the frames drawn: 2, 5, 2, 4, 1, 0 calls.
    const nlohmann::json report = RunReport::Build("Test", 6, 0.1, true);
    // A const json must not be indexed with a missing key, so the test stops here if the section
    // is absent.
    ASSERT_TRUE(report.contains("render"));
    const nlohmann::json& r = report["render"];
    EXPECT_EQ(r["frames"], 6);
    // Sorted, the calls are 0, 1, 2, 2, 4, 5; the two middle values are both 2. They add up to 14,
    // which gives the mean below.
    EXPECT_DOUBLE_EQ(r["drawCalls"]["median"].get<double>(), 2);
    EXPECT_EQ(r["drawCalls"]["max"], 5);
    EXPECT_DOUBLE_EQ(r["drawCalls"]["mean"].get<double>(), 14.0 / 6.0);
    EXPECT_EQ(r["drawCalls2D"]["max"], 3);
    EXPECT_EQ(r["instances"]["max"], 4);
}

TEST_F(RenderGl, RenderTextWithInvalidUtf8DoesNotFault) {
    MakeCamera({0, 0, -5});
    Draw2D* d = Draw2D::Current();
    ASSERT_NE(d, nullptr);
    // The explicit length of 7 keeps the zero byte and the text after it, which a plain literal
    // would cut off.
    const std::string bad[] = {"\xff\xfe",
                               "ab\xc3",
                               "\xe2\x82",
                               "\xed\xa0\x80",
                               "\xf4\x90\x80\x80",
                               "\xc0\xaf",
                               std::string("nul\0mid", 7),
                               "ok \xe2\x82\xac"};
    for (const std::string& s : bad) {
        const Vec2 m = d->MeasureText(s, 24);
        EXPECT_GE(m.x, 0);
        d->DrawText(s, {0, 0, 160, 40}, 24, {1, 1, 1, 1}, TextAlign::Center);
    }
    // Queued after the text, whose box overlaps it, so the red lies on top. It spans 10 to 60 by
    // 10 to 40 from the lower-left corner, which puts its middle at (35, 25).
    d->FillRect({10, 10, 50, 30}, {1, 0, 0, 1}, 8);
    d->DrawIcon("crown", {60, 60, 40, 30}, {1, 0.8f, 0, 1});
    d->DrawIcon("no-such-icon", {60, 60, 40, 30}, {1, 0.8f, 0, 1});
    d->PopClip(); // unbalanced: ignored
    Frame();
    // The rounded rectangle was drawn over the scene: its middle is red.
    const Pixel p = At(35.0f / static_cast<float>(width_), 25.0f / static_cast<float>(height_));
    EXPECT_GT(p.r, 240);
    EXPECT_LT(p.g, 15);
}

TEST_F(RenderGl, RenderClipLimitsLaterDraws) {
    MakeCamera({0, 0, -5});
    Draw2D* d = Draw2D::Current();
    d->PushClip({0, 0, 40, 120});
    d->FillRect({0, 0, 160, 120}, {1, 0, 0, 1});
    // The clip is popped before the frame is rendered, so the limit has to be stored with the
    // rectangle when it is queued. It covers 40 of 160 pixels: x = 0.1 is inside and 0.8 outside.
    d->PopClip();
    Frame();
    EXPECT_GT(At(0.1f, 0.5f).r, 240);
    EXPECT_LT(At(0.8f, 0.5f).r, 15);
}

TEST_F(RenderGl, RenderScreenshotWritesANonBlankPng) {
    MakeCamera({0, 0, -5});
    MakeBox({0, 0, 0}, 2, {1, 0.5f, 0, 1}, 0.2f);
    engine_->Tick(1.0f / 60.0f);
    render_->EndFrame();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "towertint_render_test.png";
    // Removes a file left by an earlier run, which could otherwise pass for a fresh screenshot.
    std::filesystem::remove(file);
    ASSERT_TRUE(render_->SaveScreenshot(file.string(), width_, height_));
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels fixes the stride at four bytes a pixel whatever the file holds; n only
    // reports the file's own count.
    unsigned char* img = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, width_);
    EXPECT_EQ(h, height_);
    // Each colour is packed into one integer, so a blank picture would leave exactly one entry in
    // the set.
    std::set<std::uint32_t> colours;
    for (int i = 0; i < w * h; ++i)
        colours.insert(static_cast<std::uint32_t>(img[i * 4]) << 16 |
                       static_cast<std::uint32_t>(img[i * 4 + 1]) << 8 | img[i * 4 + 2]);
    stbi_image_free(img);
    EXPECT_GE(colours.size(), 2u); // the background and the box at least
    std::filesystem::remove(file);
}

} // namespace RenderTest
