// Rendering logic that needs no GL: projection, materials, meshes, batching, text decoding.
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Ref.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Font.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/core/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RenderTest {
using namespace Platform;

// Exercises the rendering code that works on plain data, with a scene only where one is needed.
// The scene tests use a fixture that owns an engine and sets a 200 x 100 screen before each test.
// Its teardown empties the scene and puts 1280 x 720 back, because the screen size lives in Input
// and outlasts the fixture. The batch tests hand made-up items to BuildBatches and recognise them
// in its output by the depth copied into an instance parameter. The material, mesh, batch and text
// tests need no engine and call the code directly.
class RenderScene : public ::testing::Test {
protected:
    void SetUp() override { Input::SetScreenSize({200, 100}); }
    void TearDown() override {
        // The scene is emptied while the engine member is still alive, so components go before the
        // engine's own destruction begins.
        engine_.scene().DestroyEverything();
        Input::SetScreenSize({1280, 720});
    }
    Engine engine_;
};

// Projects points with known answers, then sends each visible result back through
// ScreenPointToRay, so the two conversions must also agree with each other.
TEST_F(RenderScene, RenderWorldToScreenMatchesHandComputedPoints) {
    // fov 90 (tan 45° = 1), screen 200 x 100 (aspect 2).
    struct Case {
        Vec3 camPos;
        float yaw;
        Vec3 world;
        // x and y are pixels counted from the lower-left corner. z is the depth along the view
        // direction, not the straight-line distance: the point (-20, -10, 10) is about 24.5 away
        // but has z 10.
        Vec3 expected;
    };
    // NDC runs from -1 to 1 and is mapped to pixels. For the third case y_ndc = 5 / 10 = 0.5, so y
    // = (0.5 + 1) / 2 * 100 = 75; for the second x = (0.5 + 1) / 2 * 200 = 150.
    const Case cases[] = {
        {{0, 0, 0}, 0, {0, 0, 10}, {100, 50, 10}},
        {{0, 0, 0}, 0, {10, 0, 10}, {150, 50, 10}}, // x_ndc = 10 / 10 / aspect = 0.5
        {{0, 0, 0}, 0, {0, 5, 10}, {100, 75, 10}},  // y_ndc = 0.5
        {{0, 0, 0}, 0, {-20, -10, 10}, {0, 0, 10}}, // lower-left corner
        {{1, 2, 3}, 90, {11, 2, 3}, {100, 50, 10}}, // facing +x
        {{1, 2, 3}, 90, {11, 2, 13}, {50, 50, 10}}, // +z is to the left when facing +x
        {{0, 0, 0}, 0, {0, 0, -4}, {100, 50, -4}},  // behind: negative distance
    };
    GameObject* o = engine_.scene().CreateObject("Cam");
    Camera* cam = o->AddComponent<Camera>();
    cam->fieldOfView = 90;
    for (const Case& c : cases) {
        o->transform().SetPosition(c.camPos);
        o->transform().SetRotation(Quat::Euler(0, c.yaw, 0));
        const Vec3 s = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.expected.x, 1e-3) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(s.y, c.expected.y, 1e-3);
        EXPECT_NEAR(s.z, c.expected.z, 1e-3);
        // A screen point stands for a ray going forward, so a point behind the camera cannot be
        // recovered from it. The last case would come back at z = +4.
        if (c.expected.z > 0) {
            const Ray ray = cam->ScreenPointToRay(Vec2{s.x, s.y});
            // The ray has to start at the camera and have unit length for this to hold, because
            // the parameter is the full distance: about 14.14 for (10, 0, 10), not its depth of
            // 10.
            const Vec3 p = ray.GetPoint((c.world - c.camPos).Magnitude());
            EXPECT_NEAR(p.x, c.world.x, 1e-3);
            EXPECT_NEAR(p.y, c.world.y, 1e-3);
            EXPECT_NEAR(p.z, c.world.z, 1e-3);
        }
    }
}

// The untagged camera is created first, so creation order alone would give the wrong answer.
TEST_F(RenderScene, RenderMainCameraPrefersTheTaggedOne) {
    GameObject* a = engine_.scene().CreateObject("A");
    Camera* ca = a->AddComponent<Camera>();
    GameObject* b = engine_.scene().CreateObject("B");
    b->tag = "MainCamera";
    Camera* cb = b->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), cb);
    // A camera on an inactive object no longer counts, tag or not, and the untagged one takes
    // over.
    b->SetActive(false);
    EXPECT_EQ(Camera::Main(), ca);
}

// Renderers described alike draw with one common material until material() is called on one of
// them. That call gives the renderer a copy of its own, and drawnMaterial() follows it from then
// on.
TEST_F(RenderScene, RenderMaterialInstanceIsMadeOnFirstAccessOnly) {
    MeshRenderer* r1 = engine_.scene().CreateObject("A")->AddComponent<MeshRenderer>();
    MeshRenderer* r2 = engine_.scene().CreateObject("B")->AddComponent<MeshRenderer>();
    r1->color = r2->color = {0.2f, 0.4f, 0.6f, 1};
    const std::shared_ptr<Material> shared = r1->sharedMaterial();
    // Asking for the shared material must not create an instance, or merely reading it would split
    // the renderers apart.
    EXPECT_FALSE(r1->hasMaterialInstance());
    EXPECT_EQ(shared, r2->sharedMaterial()); // described alike: one shared material
    const std::shared_ptr<Material> own = r1->material();
    EXPECT_TRUE(r1->hasMaterialInstance());
    EXPECT_NE(own, shared);
    EXPECT_EQ(r1->material(), own); // the same instance on later accesses
    own->SetColor({1, 0, 0, 1});
    own->SetFloat("_Lumin", 0.4f);
    // Changes made through the instance must leave the shared material alone; otherwise r2, which
    // still draws with it, would turn red too.
    EXPECT_EQ(shared->color(), (RgbaF{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_EQ(shared->GetFloat("_Lumin"), 0.0f);
    EXPECT_EQ(r1->drawnMaterial(), own);
    EXPECT_EQ(r2->drawnMaterial(), shared);
    EXPECT_FALSE(r2->hasMaterialInstance());
}

TEST(RenderMaterial, RenderMaterialPropertiesKeywordsAndQueue) {
    Material m;
    // A new material starts out opaque: these are the same values the pixel test sets again to
    // turn a faded box back to solid red.
    EXPECT_EQ(m.GetInt("_SrcBlend"), 1);
    EXPECT_EQ(m.GetInt("_DstBlend"), 0);
    EXPECT_EQ(m.GetInt("z_Write"), 1);
    EXPECT_EQ(m.renderQueue(), 2000);
    // A property that was never set reads as zero instead of failing.
    EXPECT_EQ(m.GetFloat("_Unset"), 0.0f);
    m.SetInt("_SrcBlend", 5);
    m.SetInt("_DstBlend", 10);
    m.SetInt("z_Write", 0);
    m.EnableKeyword("_ALPHABLEND_ON");
    // Enabled twice on purpose: keywords behave as a set, so the count stays 1 and a single
    // DisableKeyword is enough to turn it off.
    m.EnableKeyword("_ALPHABLEND_ON");
    m.SetRenderQueue(3000);
    EXPECT_EQ(m.srcBlend(), 5);
    EXPECT_EQ(m.dstBlend(), 10);
    EXPECT_FALSE(m.zWrite());
    EXPECT_TRUE(m.alphaBlend());
    EXPECT_EQ(m.keywords().size(), 1u);
    EXPECT_TRUE(m.transparentQueue());
    m.SetFloat("_Lumin", 0.4f);
    EXPECT_FLOAT_EQ(m.lumin(), 0.4f);
    m.DisableKeyword("_ALPHABLEND_ON");
    EXPECT_FALSE(m.IsKeywordEnabled("_ALPHABLEND_ON"));
    EXPECT_FALSE(m.alphaBlend());
    EXPECT_EQ(m.GetFloat("z_Write"), 0.0f);
}

TEST(RenderMeshes, RenderEveryMeshWindsOutwards) {
    // Each triangle's winding agrees with its vertices' normals.
    for (MeshShape shape : {MeshShape::Box, MeshShape::Sphere, MeshShape::Capsule, MeshShape::Cylinder,
                            MeshShape::Plane, MeshShape::Flag, MeshShape::Blob}) {
        const MeshData m = BuildMesh(shape, 250);
        ASSERT_FALSE(m.indices.empty()) << MeshShapeName(shape);
        ASSERT_EQ(m.indices.size() % 3, 0u);
        int wrong = 0, checked = 0;
        for (std::size_t i = 0; i < m.indices.size(); i += 3) {
            const MeshVertex& a = m.vertices[m.indices[i]];
            const MeshVertex& b = m.vertices[m.indices[i + 1]];
            const MeshVertex& c = m.vertices[m.indices[i + 2]];
            const Vec3 pa{a.px, a.py, a.pz}, pb{b.px, b.py, b.pz}, pc{c.px, c.py, c.pz};
            // The cross product of two edges is perpendicular to the triangle and flips when the
            // vertex order flips, so its direction tells the winding.
            const Vec3 face = Vec3::Cross(pb - pa, pc - pa);
            // The length of the cross product is twice the area, so this drops triangles with an
            // area under 5e-7, whose direction would be mostly rounding noise.
            if (face.SqrMagnitude() < 1e-12f)
                continue; // degenerate (a pole)
            // The sum is left unnormalised because only the sign of the dot product is used.
            const Vec3 n{a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz};
            ++checked;
            if (Vec3::Dot(face, n) <= 0)
                ++wrong;
        }
        // Without this a mesh whose triangles were all skipped as degenerate would pass with zero
        // wrong ones.
        EXPECT_GT(checked, 0) << MeshShapeName(shape);
        EXPECT_EQ(wrong, 0) << MeshShapeName(shape);
    }
}

TEST(RenderMeshes, RenderMeshNamesAndSizes) {
    struct Case {
        const char* name;
        Vec3 size;
        MeshShape shape;
        Vec3 scale;
    };
    // Not every requested axis survives: the sphere takes 2 for all three axes, the plane's height
    // of 9 becomes 1, and so does the flag's depth of 9. An unknown name falls back to a box.
    const Case cases[] = {
        {"box", {1, 2, 3}, MeshShape::Box, {1, 2, 3}},
        {"sphere", {2, 5, 5}, MeshShape::Sphere, {2, 2, 2}},
        {"capsule", {0.5f, 2, 0.5f}, MeshShape::Capsule, {0.5f, 0.5f, 0.5f}},
        {"plane", {4, 9, 6}, MeshShape::Plane, {4, 1, 6}},
        {"flag", {2, 1, 9}, MeshShape::Flag, {2, 1, 1}},
        {"nonsense", {1, 1, 1}, MeshShape::Box, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        const MeshChoice m = ChooseMesh(MeshShapeFromName(c.name), c.size);
        EXPECT_EQ(m.shape, c.shape) << c.name;
        EXPECT_TRUE(m.scale.Identical(c.scale)) << c.name;
    }
    // Stretching the capsule by its scale would distort the round caps, so the proportion goes
    // into the variant instead, in hundredths: 2 / 0.5 = 4 diameters gives 400.
    EXPECT_EQ(ChooseMesh(MeshShape::Capsule, {0.5f, 2, 0.5f}).variant, 400); // height 4 diameters
}

// Makes an item with opaque blending unless told otherwise. Depth also serves as the item's label,
// so a test that checks order needs a different depth for each item.
DrawItem Item(std::uint32_t mesh, int queue, float depth, int src = 1, int dst = 0) {
    DrawItem d;
    d.meshKey = mesh;
    d.queue = queue;
    d.depth = depth;
    d.state.srcBlend = src;
    d.state.dstBlend = dst;
    d.instance.params[3] = depth; // marks the item in the output
    return d;
}

TEST(RenderBatches, RenderQueueOrderAndSorting) {
    const std::vector<DrawItem> items = {
        Item(1, 3000, 5, 5, 10), Item(1, 2000, 9),        Item(2, 2000, 1),        Item(1, 2000, 3),
        Item(1, 3000, 8, 5, 10), Item(2, 3000, 6, 5, 10), Item(1, 2450, 2, 5, 10),
    };
    std::vector<InstanceData> inst;
    std::vector<DrawBatch> batches;
    BuildBatches(items, inst, batches);
    // Opaque by mesh, front to back inside a batch; then queue 2450; then transparent strictly
    // back to front (8, 6, 5), the last two different meshes so separate batches.
    const std::vector<float> order = {3, 9, 1, 2, 8, 6, 5};
    // Stops the test on a size mismatch, since the loop below indexes inst by the expected order.
    ASSERT_EQ(inst.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(inst[i].params[3], order[i]) << i;
    // The batches by depth are {3, 9}, {1}, {2}, {8}, {6} and {5}. Mesh 1 leads although mesh 2
    // holds the nearest opaque item.
    ASSERT_EQ(batches.size(), 6u);
    EXPECT_EQ(batches[0].count, 2u);
    EXPECT_EQ(batches[3].queue, 3000);
}

TEST(RenderBatches, OverlayQueuesDrawAfterTransparentOnesBatchedLikeOpaqueOnes) {
    // Two meshes interleaved in depth: an overlay queue groups them into one batch each (front to
    // back), where a transparent queue would break them into one batch per item.
    const std::vector<DrawItem> items = {
        Item(1, 4000, 4), Item(2, 4000, 3), Item(1, 3000, 7, 5, 10),
        Item(1, 4000, 2), Item(2, 4000, 1), Item(1, 2000, 9),
    };
    std::vector<InstanceData> inst;
    std::vector<DrawBatch> batches;
    BuildBatches(items, inst, batches);
    // Queue 2000 gives 9 and queue 3000 gives 7; then queue 4000 gives 2, 4 for mesh 1 and 1, 3
    // for mesh 2. That makes four batches, the last two holding two items each.
    const std::vector<float> order = {9, 7, 2, 4, 1, 3};
    ASSERT_EQ(inst.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(inst[i].params[3], order[i]) << i;
    ASSERT_EQ(batches.size(), 4u);
    EXPECT_EQ(batches[2].queue, 4000);
    EXPECT_EQ(batches[2].count, 2u);
    EXPECT_EQ(batches[3].count, 2u);
}

TEST(RenderBatches, RenderBatchCountFollowsMeshesAndStatesNotObjects) {
    // 30 items and 3000 items must both end up as three batches, one for each mesh. The items are
    // pushed with the meshes interleaved, so the grouping has to come from BuildBatches.
    for (int crowd : {10, 1000}) {
        std::vector<DrawItem> items;
        for (int i = 0; i < crowd; ++i)
            for (std::uint32_t mesh = 0; mesh < 3; ++mesh)
                items.push_back(Item(mesh, 2000, static_cast<float>(i)));
        std::vector<InstanceData> inst;
        std::vector<DrawBatch> batches;
        BuildBatches(items, inst, batches);
        EXPECT_EQ(batches.size(), 3u) << crowd;
    }
}

TEST(RenderText, RenderUtf8DecodesMalformedBytesAsReplacement) {
    struct Case {
        std::string bytes;
        std::u32string expected;
    };
    const char32_t R = kReplacementChar;
    // A broken sequence becomes one replacement character, not one for each byte. In E2 82 x the
    // lead byte promises three bytes, but x cannot continue it, so the first two collapse into one
    // replacement and x is decoded as itself.
    const Case cases[] = {
        {"Hi", U"Hi"},
        {"\xc3\xa9", U"\u00e9"},
        {"\xe2\x82\xac", U"\u20ac"},
        {"\xf0\x9f\x8e\xa8", U"\U0001F3A8"},
        {"\xff", {R}},
        {"\x80x", {R, U'x'}},
        {"\xc3", {R}},             // truncated
        {"\xe2\x82x", {R, U'x'}},  // truncated, then a letter
        {"\xc0\xaf", {R}},         // overlong
        {"\xed\xa0\x80", {R}},     // surrogate
        {"\xf4\x90\x80\x80", {R}}, // past U+10FFFF
    };
    for (const Case& c : cases) {
        std::u32string got;
        // DecodeUtf8 moves i forward itself, so the loop has no step. It has to advance on bad
        // bytes too, or the loop would never end.
        for (std::size_t i = 0; i < c.bytes.size();)
            got += DecodeUtf8(c.bytes, i);
        EXPECT_EQ(got, c.expected) << c.bytes;
    }
}

TEST(RenderText, RenderFontMeasuresAndLaysOutGlyphs) {
    Font font;
    if (!font.LoadFirst(Font::DefaultPaths()))
        GTEST_SKIP() << "no DejaVu font installed";
    const float w1 = font.Measure("AB", 20);
    EXPECT_GT(w1, 0);
    // Text width grows in proportion to the font size, so doubling the size doubles the width.
    EXPECT_NEAR(font.Measure("AB", 40), 2 * w1, 1e-3);
    std::vector<GlyphQuad> quads;
    font.Layout("A \xff", {0, 0}, 20, quads);
    EXPECT_EQ(quads.size(), 2u); // the space has no bitmap; the bad byte draws a replacement glyph
}

// Settings made after AddComponent still count, because the particles are emitted on the first
// tick and not when the component is created.
TEST_F(RenderScene, RenderParticlesBurstOnTheFirstFrameWithTheColourSetAfterCreation) {
    GameObject* o = engine_.scene().CreateObject("Splash");
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->count = 12;
    ps->lifetime = 0.5f;
    ps->destroyWhenDone = true;
    ps->SetStartColor({1, 0, 1, 1});
    EXPECT_TRUE(ps->particles().empty());
    engine_.Tick(0.02f);
    ASSERT_EQ(ps->particles().size(), 12u);
    EXPECT_EQ(ps->particles()[0].color, (RgbaF{1, 0, 1, 1}));
    // The Ref turns false once the object is destroyed, whereas the plain pointer o would dangle.
    Ref<GameObject> ref(o);
    // 40 ticks of 0.02 s make 0.8 s, comfortably longer than the lifetime of 0.5 s.
    for (int i = 0; i < 40; ++i)
        engine_.Tick(0.02f);
    EXPECT_FALSE(ref); // destroyed once every particle had died
}

} // namespace RenderTest
