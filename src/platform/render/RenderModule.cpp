/*
 * Turns the scene into GL draw calls once per frame and puts the UI on top. OnRender sets up GL on
 * the first frame that has a context, clears the screen, gathers visible meshes, shadows and
 * particles into a list of items, groups them into instanced batches and draws those, then any
 * debug lines. EndFrame must follow it: it flushes the 2D batch, waits for the GPU where needed
 * and publishes the counters that OnRender left pending. The view shift worked out in OnRender is
 * shared by culling, mesh drawing and line drawing, so it has to be set before any of them. GPU
 * meshes are built on first use and live until the module's GL state is destroyed.
 */
#include "platform/render/RenderModule.h"
#include "platform/animation/Animator.h"

#include "platform/core/DebugDraw.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/RunReport.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Draw2DRenderer.h"
#include "platform/render/DrawnPose.h"
#include "platform/render/GlProgram.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Screenshot.h"

#include "platform/render/Gl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace Platform {

namespace {
// The module constructed last takes this slot; a destructor clears it only if it still points to
// that module.
RenderModule* g_active = nullptr;
// Set by the window on the main thread, which may be opening it while the modules are made on
// another (a windowed start loads its scene meanwhile).
std::atomic<bool> g_contextReady{false};
// Longest wait for the previous frame: a lost or hung device never stalls the loop for good.
constexpr GLuint64 kFrameWaitLimitNs = 1'000'000'000;

// Locations 0 to 2 advance per vertex and 3 to 8 per instance, matching the pointers set in Mesh
// and DrawBatches. The cloth offset is scaled by aUv.x, so the edge at 0 stays fixed. Normals are
// divided by the squared length of each matrix column before the matrix is applied, which undoes
// non-uniform scaling: with scale 2 an axis normal becomes 1/4 and then 1/2, the inverse scale.
// The floor of 1e-8 prevents a division by zero when a scale is 0.
const char* kVertex3D = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
uniform mat4 uViewProj;
uniform float uTime;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
out vec2 vUv;
flat out vec4 vParams;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec3 p = aPos;
    vec3 n = aNormal;
    float wave = iParams.y;
    if (wave > 0.0) {
        // Cloth: a travelling wave away from the pole, growing with the distance from it.
        float ph = uTime * 5.0 + iParams.w - aUv.x * 6.0;
        p.z += sin(ph) * wave * aUv.x;
        float slope = (cos(ph) * -6.0 * aUv.x + sin(ph)) * wave;
        n = normalize(vec3(-slope * n.z, 0.0, n.z));
    }
    vec4 world = m * vec4(p, 1.0);
    vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    vNormal = mat3(m) * (n / max(s2, vec3(1e-8)));
    vWorld = world.xyz;
    vColor = iColor;
    vUv = aUv;
    vParams = iParams;
    gl_Position = uViewProj * world;
}
)";

// vParams.z above 0.5 takes the shadow path: no light or fog, and alpha falls with the square of
// vUv.y, so 0.5 leaves a quarter of it. Otherwise vParams.x moves the lit colour towards the plain
// one, 1 meaning unlit. Normals are turned round on back faces so that shapes drawn without
// culling are lit on both sides. Fog is squared too: halfway to the fog distance only a quarter of
// the fog colour is mixed in.
const char* kFragment3D = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
in vec2 vUv;
flat in vec4 vParams;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform vec4 uFog;
uniform float uAlphaBlend;
out vec4 fragColor;
void main() {
    vec4 base = vColor;
    if (vParams.z > 0.5) {
        fragColor = vec4(base.rgb, base.a * vUv.y * vUv.y);
        return;
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toCam = normalize(uCameraPos - vWorld);
    float ndl = max(dot(n, -uLightDir), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 lit = base.rgb * (ambient + uLightColor * ndl);
    float rim = pow(1.0 - max(dot(n, toCam), 0.0), 3.0);
    lit += rim * 0.10 * (base.rgb + vec3(0.3));
    vec3 c = mix(lit, base.rgb * 1.08, clamp(vParams.x, 0.0, 1.0));
    if (uFog.w > 0.0) {
        float f = clamp(length(uCameraPos - vWorld) * uFog.w, 0.0, 1.0);
        c = mix(c, uFog.rgb, f * f);
    }
    fragColor = vec4(c, uAlphaBlend > 0.5 ? base.a : 1.0);
}
)";

// Line vertices are already in world space, so this program needs no model matrix and no instance
// data.
const char* kVertexLines = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() { vColor = aColor; gl_Position = uViewProj * vec4(aPos, 1.0); }
)";
const char* kFragmentLines = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Maps the numeric codes held in a DrawState to GL factors. Codes 5 and 10 together give ordinary
// alpha blending, as the blob shadows use; an unknown code falls back to GL_ONE.
GLenum BlendFactor(int code) {
    switch (code) {
    case 0:
        return GL_ZERO;
    case 1:
        return GL_ONE;
    case 2:
        return GL_DST_COLOR;
    case 3:
        return GL_SRC_COLOR;
    case 4:
        return GL_ONE_MINUS_DST_COLOR;
    case 5:
        return GL_SRC_ALPHA;
    case 6:
        return GL_ONE_MINUS_SRC_COLOR;
    case 7:
        return GL_DST_ALPHA;
    case 8:
        return GL_ONE_MINUS_DST_ALPHA;
    case 9:
        return GL_SRC_ALPHA_SATURATE;
    case 10:
        return GL_ONE_MINUS_SRC_ALPHA;
    default:
        return GL_ONE;
    }
}

// Packs the shape into the upper 16 bits and the variant into the lower 16; Mesh and DrawBatches
// unpack it with the same shift. Shape value 2 with variant 3 gives 0x20003. Variants keep only
// their low 16 bits, so 65536 shares a key with 0.
std::uint32_t MeshKey(MeshShape shape, int variant) {
    return static_cast<std::uint32_t>(shape) << 16 | static_cast<std::uint32_t>(variant & 0xFFFF);
}

// Copies the elements in stored order, so out needs room for the whole matrix. The vertex shader
// reads them as four columns.
void StoreMatrix(const Mat4& m, float* out) {
    std::copy(m.m.begin(), m.m.end(), out);
}

// Takes the longest of the three basis columns, so a bounding radius multiplied by it still
// encloses an unevenly scaled mesh: scales 1, 3 and 2 give 3. The root is taken once, after
// comparing squares.
float MaxScale(const Mat4& m) {
    float s = 0;
    for (int c = 0; c < 3; ++c)
        s = std::max(s, m.At(0, c) * m.At(0, c) + m.At(1, c) * m.At(1, c) + m.At(2, c) * m.At(2, c));
    return std::sqrt(s);
}

// Frustum planes (a, b, c, d) of a view-projection matrix, pointing inwards.
struct Frustum {
    // Two planes for each clip axis x, y and z: the fourth matrix row plus the axis row, then
    // minus it. A point inside the view gives a value of at least 0 for all six.
    float planes[6][4];
    explicit Frustum(const Mat4& vp) {
        for (int i = 0; i < 3; ++i)
            for (int sign = 0; sign < 2; ++sign) {
                float* p = planes[i * 2 + sign];
                const float s = sign == 0 ? 1.0f : -1.0f;
                for (int k = 0; k < 4; ++k)
                    p[k] = vp.At(3, k) + s * vp.At(i, k);
                // Normalising makes a plane's value a distance in world units, which Visible can
                // compare with a radius. A plane with a zero normal is left as it is, to avoid
                // dividing by zero.
                const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                if (len > 0)
                    for (int k = 0; k < 4; ++k)
                        p[k] /= len;
            }
    }
    // Rejects a sphere only when it lies wholly behind one plane: with radius 1, a distance of
    // -1.5 hides it and -0.5 does not. A sphere just outside a corner of the frustum can still
    // pass, which costs a draw but never drops something visible.
    bool Visible(Vec3 c, float r) const {
        for (const auto& p : planes)
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r)
                return false;
        return true;
    }
};
} // namespace

// Plain GL names with no destructor, so the struct can be copied into the map; Gl deletes them.
// The radius belongs to the unscaled mesh.
struct RenderModule::GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    float boundingRadius = 1;
};

// Everything that needs a context sits here, apart from the module, so it can be created late and
// dropped as a whole. Locations start at -1, which GL ignores when a uniform is set.
struct RenderModule::Gl {
    GlProgram program, lines;
    GLint uViewProj = -1, uTime = -1, uLightDir = -1, uLightColor = -1, uAmbientSky = -1, uAmbientGround = -1,
          uCameraPos = -1, uFog = -1, uAlphaBlend = -1;
    GLint uLinesViewProj = -1;
    GLuint instanceBuffer = 0;
    GLuint lineVao = 0, lineVbo = 0;
    GLsync lastFrame = nullptr; // fence after the previous frame's draws
    std::unordered_map<std::uint32_t, GpuMesh> meshes;
    // These deletes need a current context. When there is none, ~RenderModule first empties the
    // map and zeroes the names, so this body finds nothing to delete. After a failed build in
    // EnsureGl the names are still 0 as well.
    ~Gl() {
        if (lastFrame)
            glDeleteSync(lastFrame);
        for (auto& [k, m] : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        if (instanceBuffer)
            glDeleteBuffers(1, &instanceBuffer);
        if (lineVao)
            glDeleteVertexArrays(1, &lineVao);
        if (lineVbo)
            glDeleteBuffers(1, &lineVbo);
    }
};

namespace {
nlohmann::json TallyJson(const CountTally& t) {
    return {{"median", t.median()}, {"max", t.max()}, {"mean", t.mean()}};
}
} // namespace

// Runs without a context, possibly while the window is still opening on another thread, so the GL
// objects wait for EnsureGl.
RenderModule::RenderModule() : draw2D_(std::make_unique<Draw2DRenderer>()) {
    g_active = this;
    Draw2D::SetCurrent(draw2D_.get());
    // The font's common glyphs are rasterised while the window opens and the scene loads.
    draw2D_->PrepareFont();
    // The lambda holds this and reads the tallies when it is called, so the destructor must remove
    // the section while they still exist.
    reportSection_ = RunReport::AddSection("render", [this] {
        return nlohmann::json{{"frames", tally_.drawCalls.frames()},
                              {"drawCalls", TallyJson(tally_.drawCalls)},
                              {"drawCalls3D", TallyJson(tally_.drawCalls3D)},
                              {"drawCalls2D", TallyJson(tally_.drawCalls2D)},
                              {"instances", TallyJson(tally_.instances)}};
    });
}

RenderModule::~RenderModule() {
    // A run that ended fewer than two frames has not reached the save in EndFrame.
    programs_.Save();
    RunReport::RemoveSection(reportSection_);
    // Another module may have made its own renderer current since; that one must stay in place.
    if (Draw2D::Current() == draw2D_.get())
        Draw2D::SetCurrent(nullptr);
    if (g_active == this)
        g_active = nullptr;
    if (!g_contextReady) {
        // The context is gone: the GL names went with it; only forget them.
        if (gl_)
            gl_->meshes.clear(), gl_->instanceBuffer = gl_->lineVao = gl_->lineVbo = 0,
                                 gl_->lastFrame = nullptr;
    }
}

RenderModule* RenderModule::Active() {
    return g_active;
}
// Relaxed order covers the flag alone. It does not publish other data written before the call, so
// nothing else should be handed between threads by relying on it.
void RenderModule::SetContextReady(bool ready) {
    g_contextReady.store(ready, std::memory_order_relaxed);
}
bool RenderModule::ContextReady() {
    return g_contextReady.load(std::memory_order_relaxed);
}

// OnRender calls this every frame. Without a context it returns false and tries again next frame;
// after a failed build glFailed_ makes the refusal permanent, so broken shaders are not compiled
// again each frame.
bool RenderModule::EnsureGl() {
    if (glReady_)
        return true;
    if (glFailed_ || !g_contextReady)
        return false;
    // Programs linked at an earlier start come from the file beside the settings, as the font's
    // glyphs do: a start after the first compiles none.
    programs_.Open(SettingsStore::Current().FileBeside(kProgramCacheFileName), GlProgramCache::DriverKey());
    draw2D_->SetProgramCache(&programs_);
    gl_ = std::make_unique<Gl>();
    // The cache has to be open by now, since both builds are given it. On failure gl_ is dropped
    // and glReady_ stays false, which is what makes OnRender and EndFrame skip their GL work.
    if (!gl_->program.Build(kVertex3D, kFragment3D, &programs_) ||
        !gl_->lines.Build(kVertexLines, kFragmentLines, &programs_)) {
        glFailed_ = true;
        gl_.reset();
        return false;
    }
    const GlProgram& p = gl_->program;
    gl_->uViewProj = p.Uniform("uViewProj");
    gl_->uTime = p.Uniform("uTime");
    gl_->uLightDir = p.Uniform("uLightDir");
    gl_->uLightColor = p.Uniform("uLightColor");
    gl_->uAmbientSky = p.Uniform("uAmbientSky");
    gl_->uAmbientGround = p.Uniform("uAmbientGround");
    gl_->uCameraPos = p.Uniform("uCameraPos");
    gl_->uFog = p.Uniform("uFog");
    gl_->uAlphaBlend = p.Uniform("uAlphaBlend");
    // Locations belong to one program, so the line program's matrix needs its own even though the
    // uniform has the same name.
    gl_->uLinesViewProj = gl_->lines.Uniform("uViewProj");
    glGenBuffers(1, &gl_->instanceBuffer);
    glGenVertexArrays(1, &gl_->lineVao);
    glGenBuffers(1, &gl_->lineVbo);
    // The vertex array records whichever buffer is bound when an attribute pointer is set, so
    // lineVbo must be bound before the pointer calls.
    glBindVertexArray(gl_->lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, gl_->lineVbo);
    glEnableVertexAttribArray(0);
    // Each line vertex is seven floats, 28 bytes: position at byte 0, colour at byte 12.
    // DrawDebugLines writes its vertices in this order.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(12));
    glBindVertexArray(0);
    glReady_ = true;
    return true;
}

// Builds and uploads a mesh the first time its key is asked for, so it needs gl_ and a current
// context. The returned reference stays valid when more meshes are added, because unordered_map
// does not move its elements.
RenderModule::GpuMesh& RenderModule::Mesh(std::uint32_t key) {
    auto it = gl_->meshes.find(key);
    if (it != gl_->meshes.end())
        return it->second;
    const MeshData data = BuildMesh(static_cast<MeshShape>(key >> 16), static_cast<int>(key & 0xFFFF));
    GpuMesh m;
    m.boundingRadius = data.boundingRadius;
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    // Bound before the rest because it records the attribute setup and the index buffer. Unbinding
    // the index buffer while this array is bound would remove it from the mesh.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The offsets 0, 12 and 24 require MeshVertex to begin with position, normal and texture
    // coordinates as tightly packed floats; a change to that struct has to be made here too.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(24));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)), data.indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, gl_->instanceBuffer);
    // Matrix columns, colour and params step once per instance instead of once per vertex. Their
    // pointers are left to DrawBatches, since they differ for each batch.
    for (GLuint loc = 3; loc <= 8; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    return gl_->meshes.emplace(key, m).first->second;
}

// Rebuilds the item list from three sources, which all pass through the add lambda for culling and
// packing. It may upload new meshes through Mesh, and it relies on eyeShift_ being set for this
// frame.
void RenderModule::CollectItems(const Camera& cam) {
    items_.clear();
    stats_.culled = 0;
    const Mat4 vp = DrawnViewProjection(cam);
    const Frustum frustum(vp);
    const Vec3 camPos = cam.transform().position() + eyeShift_;
    const Vec3 camFwd = cam.transform().forward();
    // Bodies are drawn between their last two physics steps (see DrawnPose.h).
    const float fraction = Time::fixedStepFraction();
    const auto add = [&](std::uint32_t meshKey, const Mat4& model, float radius, RgbaF color, DrawState state,
                         int queue, float lumin, float wave, float mode) {
        // The translation column serves as the centre of the bounding sphere, so the radius has to
        // be measured from the mesh's own origin.
        const Vec3 centre{model.At(0, 3), model.At(1, 3), model.At(2, 3)};
        if (!frustum.Visible(centre, radius * MaxScale(model))) {
            ++stats_.culled;
            return;
        }
        DrawItem item;
        item.meshKey = meshKey;
        item.state = state;
        item.queue = queue;
        // Distance along the view direction, not straight-line distance; it is negative for a
        // centre behind the eye.
        item.depth = Vec3::Dot(centre - camPos, camFwd);
        StoreMatrix(model, item.instance.model);
        item.instance.color[0] = color.r;
        item.instance.color[1] = color.g;
        item.instance.color[2] = color.b;
        item.instance.color[3] = color.a;
        item.instance.params[0] = lumin;
        item.instance.params[1] = wave;
        item.instance.params[2] = mode;
        // The wave phase comes from the position, so cloth at different places does not move in
        // step: a centre at x 10, z 0 starts 7 radians ahead of one at the origin.
        item.instance.params[3] = centre.x * 0.7f + centre.z * 0.3f;
        items_.push_back(item);
    };

    for (MeshRenderer* r : MeshRenderer::All()) {
        const MeshChoice& choice = r->meshChoice();
        const std::uint32_t key = MeshKey(choice.shape, choice.variant);
        const GpuMesh& mesh = Mesh(key);
        const Transform& t = r->transform();
        Mat4 model = DrawnShiftOf(t, fraction).Apply(Mat4::TRS(t.position(), t.rotation(), t.lossyScale()));
        // Applied between the object's transform and the mesh's own scale, so the offset turns and
        // scales with the object but not with choice.scale. With an object scale of 2, an offset
        // of 1 moves the mesh by 2.
        if (!r->offset.Identical(Vec3{}))
            model = model * Mat4::Translation(r->offset);
        model = model * Mat4::Scale(choice.scale);
        const Material& mat = *r->drawnMaterial();
        DrawState state{mat.srcBlend(), mat.dstBlend(), mat.zWrite(), mat.alphaBlend()};
        add(key, model, mesh.boundingRadius, mat.color(), state, mat.renderQueue(), mat.lumin(), mat.wave(),
            0);
    }

    const std::uint32_t blobKey = MeshKey(MeshShape::Blob, 0);
    const float blobRadius = Mesh(blobKey).boundingRadius;
    // Alpha blended and without depth writes, so a shadow never hides what is drawn after it.
    const DrawState shadowState{5, 10, false, true};
    for (BlobShadow* s : BlobShadow::All()) {
        Vec3 p = DrawnShiftOf(s->transform(), fraction).Apply(s->transform().position());
        // With useGroundY the shadow stays on the ground while its owner rises: owner at y 3,
        // groundY 0 and height 0.1 give 0.1. Otherwise it follows the owner, here at 3.1.
        p.y = s->useGroundY ? s->groundY + s->height : p.y + s->height;
        const Mat4 model = Mat4::TRS(p, Quat::Identity(), {s->radius * 2, 1, s->radius * 2});
        // The final 1 is the mode that selects the shadow path in the fragment shader.
        add(blobKey, model, blobRadius, {0.05f, 0.07f, 0.16f, s->opacity}, shadowState, 2450, 0, 0, 1);
    }

    const std::uint32_t cubeKey = MeshKey(MeshShape::Box, 0);
    const float cubeRadius = Mesh(cubeKey).boundingRadius;
    for (ParticleSystem* ps : ParticleSystem::All())
        for (const auto& p : ps->particles()) {
            // Share of life left, from 1 down to 0. The clamp keeps a particle past its life from
            // passing a negative number to the square root. Through that root the cube shrinks
            // slowly at first and fast at the end: with a quarter of its life left it still has
            // half its size.
            const float k = std::clamp(1.0f - p.age / p.life, 0.0f, 1.0f);
            const float sz = p.size * std::sqrt(k);
            // Turns radians into degrees: spin 2 at age 0.5 is 1 radian, about 57.3 degrees. The
            // second axis turns at 0.7 of that, which makes the cube tumble.
            const float ang = p.spin * p.age * 57.2957795f;
            const Mat4 model = Mat4::TRS(p.position, Quat::Euler(ang, ang * 0.7f, 0), {sz, sz, sz});
            add(cubeKey, model, cubeRadius, p.color, DrawState{}, Material::kOpaqueQueue, ps->lumin, 0, 0);
        }
}

Mat4 RenderModule::DrawnViewProjection(const Camera& cam) const {
    if (eyeShift_.Identical(Vec3{}))
        return cam.ViewProjection();
    return cam.ViewProjection() * Mat4::Translation(Vec3{} - eyeShift_);
}

// Expects CollectItems to have filled items_ for the same camera. Each batch is a range, first and
// count, within instances_ and becomes one instanced draw call.
void RenderModule::DrawBatches(const Camera& cam) {
    BuildBatches(items_, instances_, batches_);
    pendingInstances_ = static_cast<int>(instances_.size());
    const Gl& g = *gl_;
    glUseProgram(g.program.id());
    const Mat4 vp = DrawnViewProjection(cam);
    glUniformMatrix4fv(g.uViewProj, 1, GL_FALSE, vp.m.data());
    glUniform1f(g.uTime, Time::time());
    // Used when the scene has no main light. A Light's intensity is scaled by the same 0.72, so an
    // intensity of 1 is as strong as this default.
    Vec3 lightDir{0.35f, -0.85f, 0.45f};
    RgbaF lightColor{1.0f, 0.97f, 0.92f, 1}, ambient{0.58f, 0.60f, 0.66f, 1};
    float intensity = 0.72f;
    if (const Light* l = Light::Main()) {
        lightDir = l->transform().forward();
        lightColor = l->color;
        intensity = l->intensity * 0.72f;
        ambient = l->ambientColor;
    }
    lightDir = lightDir.Normalized();
    glUniform3f(g.uLightDir, lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(g.uLightColor, lightColor.r * intensity, lightColor.g * intensity, lightColor.b * intensity);
    glUniform3f(g.uAmbientSky, ambient.r, ambient.g, ambient.b);
    // Light from below is derived from the sky ambient, darker and slightly warmer because red
    // loses least: the default red of 0.58 becomes about 0.42.
    glUniform3f(g.uAmbientGround, ambient.r * 0.72f, ambient.g * 0.70f, ambient.b * 0.68f);
    const Vec3 cp = cam.transform().position() + eyeShift_;
    glUniform3f(g.uCameraPos, cp.x, cp.y, cp.z);
    const RgbaF bg = cam.backgroundColor;
    // The shader multiplies by the reciprocal, so a distance of 50 is passed as 0.02; 0 switches
    // fog off and avoids a division by zero. The fog takes the background colour, so far meshes
    // fade into the cleared screen.
    glUniform4f(g.uFog, bg.r, bg.g, bg.b, cam.fogDistance > 0 ? 1.0f / cam.fogDistance : 0.0f);

    glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
    // All batches share this single upload. Giving the buffer a new data store each frame lets
    // draws still queued keep using the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(InstanceData)),
                 instances_.data(), GL_STREAM_DRAW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // the world is left-handed; the view mirrors it into GL's frame
    int calls = 0;
    for (const DrawBatch& b : batches_) {
        // CollectItems has already asked for every key in the list, so this is only a lookup and
        // builds nothing in the middle of drawing.
        const GpuMesh& mesh = Mesh(b.meshKey);
        if (b.state.blended()) {
            glEnable(GL_BLEND);
            // Alpha gets its own factors so that the target stays opaque: a source alpha of 0.3
            // over 1 gives 0.3 + 0.7 = 1, whatever the colour factors are.
            glBlendFuncSeparate(BlendFactor(b.state.srcBlend), BlendFactor(b.state.dstBlend), GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glDepthMask(b.state.zWrite ? GL_TRUE : GL_FALSE);
        glUniform1f(g.uAlphaBlend, b.state.alphaBlend ? 1.0f : 0.0f);
        // Flags and planes are thin and can be seen from behind, so culling is off for them and
        // restored after the draw.
        const bool flatShape = (b.meshKey >> 16) == static_cast<std::uint32_t>(MeshShape::Flag) ||
                               (b.meshKey >> 16) == static_cast<std::uint32_t>(MeshShape::Plane);
        if (flatShape)
            glDisable(GL_CULL_FACE);
        const bool blob = (b.meshKey >> 16) == static_cast<std::uint32_t>(MeshShape::Blob);
        if (blob) {
            // Pulls the shadow slightly towards the viewer in depth, so that it does not flicker
            // against the ground it lies on.
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-1, -4);
        }
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
        // GL ES 3.0 has no first-instance argument for this draw, so the instance pointers are
        // moved to the batch's first entry instead. The matrix must be the first member of
        // InstanceData: its columns are read at 0, 16, 32 and 48 bytes from there.
        const std::size_t base = b.first * sizeof(InstanceData);
        for (GLuint i = 0; i < 4; ++i)
            glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(base + i * 16));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, params)));
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.count));
        ++calls;
        if (flatShape)
            glEnable(GL_CULL_FACE);
        if (blob)
            glDisable(GL_POLYGON_OFFSET_FILL);
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    pendingCalls3D_ += calls;
}

// Drawn after the meshes with the depth test off, so lines show through whatever stands in front
// of them. The whole set costs one draw call, and none when nothing was collected.
void RenderModule::DrawDebugLines(const Camera& cam) {
    std::vector<DebugLine>& lines = debugLines_;
    lines.clear();
    DebugDraw::Collect(lines);
    if (lines.empty())
        return;
    // Kept as a member so that its memory is reused from frame to frame.
    std::vector<float>& v = debugLineVertices_;
    v.clear();
    for (const DebugLine& l : lines) {
        const RgbaF c = RgbaF::From(l.color);
        for (Vec3 p : {l.a, l.b})
            v.insert(v.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a});
    }
    glUseProgram(gl_->lines.id());
    const Mat4 vp = DrawnViewProjection(cam);
    glUniformMatrix4fv(gl_->uLinesViewProj, 1, GL_FALSE, vp.m.data());
    glBindVertexArray(gl_->lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, gl_->lineVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                 GL_STREAM_DRAW);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Two vertices per line: 3 lines fill 42 floats and draw 6 vertices.
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() * 2));
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    ++pendingCalls3D_;
}

void RenderModule::OnRender() {
    // Read before the GL check, so the key works even while nothing can be drawn.
    if (Input::KeyPressedThisFrame(Key::F3))
        DebugDraw::SetViewOn(!DebugDraw::ViewOn());
    if (!EnsureGl())
        return;
    const Vec2 screen = Input::ScreenSize();
    // A window reported as 0 by 0 is treated as 1 by 1.
    const int w = std::max(1, static_cast<int>(screen.x)), h = std::max(1, static_cast<int>(screen.y));
    draw2D_->SetScreenSize({static_cast<float>(w), static_cast<float>(h)});
    glViewport(0, 0, w, h);
    const Camera* cam = Camera::Main();
    const RgbaF bg = cam ? cam->backgroundColor : RgbaF{0.56f, 0.80f, 0.98f, 1};
    // glClear skips the depth buffer while depth writes are off, so the mask is switched on first,
    // whatever earlier draws left.
    glDepthMask(GL_TRUE);
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    pendingCalls3D_ = 0;
    pendingInstances_ = 0;
    // Without a camera the screen is still cleared, and EndFrame still draws the UI over it.
    if (!cam) {
        items_.clear();
        return;
    }
    {
        // Characters about to be drawn get the pose of this frame.
        const Frustum frustum(cam->ViewProjection());
        // Has to run before CollectItems so that the meshes pick up the new poses. The test uses
        // the camera's plain view because eyeShift_ still holds the previous frame's value here.
        Animator::PoseWhereSeen([&frustum](Vec3 c, float r) { return frustum.Visible(c, r); });
    }
    // A camera that follows an object is drawn where that object is drawn, at the same offset.
    eyeShift_ = {};
    if (const GameObject* followed = cam->drawnWith.Get()) {
        const Vec3 at = followed->transform().position();
        // The gap between the followed object's drawn and actual position: drawn at x 9.8 while
        // its Transform says 10, the eye moves by -0.2. Without it the object would jitter against
        // the camera between physics steps.
        eyeShift_ = DrawnShiftOf(followed->transform(), Time::fixedStepFraction()).Apply(at) - at;
    }
    CollectItems(*cam);
    DrawBatches(*cam);
    if (DebugDraw::ViewOn())
        DrawDebugLines(*cam);
}

void RenderModule::EndFrame() {
    // Nothing can be drawn, so the queued 2D work is discarded rather than left to pile up. The
    // tallies are not touched, so such frames do not count in the report.
    if (!glReady_) {
        draw2D_->Clear();
        stats_.drawCalls = stats_.drawCalls3D = stats_.drawCalls2D = stats_.instances = 0;
        pendingCalls3D_ = pendingInstances_ = 0;
        return;
    }
    // The text is queued before the flush, so its figures are those of the previous frame; this
    // frame's 2D count is not known yet.
    if (DebugDraw::ViewOn()) {
        char text[160];
        std::size_t objects = 0;
        if (Engine* e = Engine::TryCurrent())
            objects = e->scene().ObjectCount();
        std::snprintf(text, sizeof text, "%.2f ms  draws %d  instances %d  objects %zu", stats_.frameMs,
                      stats_.drawCalls, stats_.instances, objects);
        // The box fits its text, and the text (made smaller if need be) fits a narrow window.
        const Vec2 s = draw2D_->ScreenSize();
        // The 32 is an 8 pixel margin and 8 of padding on each side. In a window 400 wide the room
        // is 368; a text 460 wide is shrunk by 0.8 to size 12.8, and the box ends at 392.
        const float room = std::max(24.0f, s.x - 32.0f);
        float px = 16.0f;
        float width = draw2D_->MeasureText(text, px).x;
        if (width > room) {
            px *= room / width;
            width = room;
        }
        const Rect2D box{8, s.y - 34, width + 16, 26};
        draw2D_->FillRect(box, {0, 0, 0, 0.45f}, 6);
        draw2D_->DrawText(text, {box.x + 8, box.y, box.w - 16, box.h}, px, {1, 1, 1, 1}, TextAlign::Left);
    }
    const int calls2D = draw2D_->Flush();
    // Out of the first frame's way; a run of one frame writes it at its end.
    if (++framesEnded_ == 2)
        programs_.Save();
    // Comes after the flush so that the new fence covers the UI draws too.
    ThrottleFrames();
    stats_.drawCalls3D = pendingCalls3D_;
    stats_.drawCalls2D = calls2D;
    stats_.drawCalls = pendingCalls3D_ + calls2D;
    stats_.instances = pendingInstances_;
    // Cleared so that an EndFrame with no OnRender before it does not count the same 3D draws
    // twice.
    pendingCalls3D_ = pendingInstances_ = 0;
    tally_.drawCalls.Add(stats_.drawCalls);
    tally_.drawCalls3D.Add(stats_.drawCalls3D);
    tally_.drawCalls2D.Add(stats_.drawCalls2D);
    tally_.instances.Add(stats_.instances);
}

void RenderModule::ThrottleFrames() {
    // A driver that does not hold the swap back (a software rasteriser on an offscreen surface)
    // lets the loop queue frame after frame, each with its own colour buffer, so memory grows
    // without bound and frame times show only the submitting. Waiting for the previous frame
    // to be finished keeps at most one frame in flight while the next one is simulated.
    if constexpr (kGlHostPacesFrames)
        return;
    if (gl_->lastFrame) {
        // The flush bit makes sure the fence has been sent to the GPU, as waiting on an unsent one
        // could use up the full limit of one second. The result is not checked: after a timeout
        // the loop simply carries on.
        glClientWaitSync(gl_->lastFrame, GL_SYNC_FLUSH_COMMANDS_BIT, kFrameWaitLimitNs);
        glDeleteSync(gl_->lastFrame);
    }
    // Set after the wait, so it marks the frame just submitted and is waited for at the end of the
    // next one.
    gl_->lastFrame = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// Must be called before the buffers are swapped, with the context current. Sizes of 0 or less and
// a module without GL give false and leave rgba unchanged.
bool RenderModule::ReadPixels(int width, int height, std::vector<std::uint8_t>& rgba) const {
    if (!glReady_ || width <= 0 || height <= 0)
        return false;
    rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    // Rows without padding, as the buffer size and the row arithmetic below assume.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows start at the bottom; images start at the top.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Swaps rows in pairs from the outside in: for height 5, rows 0 and 4, then 1 and 3, while row
    // 2 stays where it is.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.data(), tmp.data() + row, b);
    }
    return glGetError() == GL_NO_ERROR;
}

bool RenderModule::SaveScreenshot(const std::string& path, int width, int height) const {
    std::vector<std::uint8_t> rgba;
    if (!ReadPixels(width, height, rgba))
        return false;
    // Alpha is the fourth byte of each pixel; setting it to 255 keeps the image opaque whatever
    // blending left in the buffer.
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return WritePng(path, width, height, rgba);
}

namespace {
// Returning null for a headless run means no module exists, so Active gives null there and callers
// have to check for it.
std::unique_ptr<EngineModule> MakeRenderModule(const ModuleOptions& options) {
    if (options.headless)
        return nullptr;
    return std::make_unique<RenderModule>();
}
} // namespace
TT_ENGINE_MODULE(Render, 100, MakeRenderModule);

} // namespace Platform
