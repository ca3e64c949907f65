#pragma once
// A small engine with the rendering module on the shared offscreen window; skips the test
// when no GL ES 3 context can be made.
#include "platform/app/Window.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderModule.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace RenderTest {

// Mesa unloads its GL driver when the shared window closes at exit and leaves a few hundred
// bytes behind that the leak checker can then no longer attribute. Taking one more reference
// to every loaded driver keeps it resident, so its memory stays reachable and only our own
// leaks are reported.
inline void KeepGlDriversLoaded() {
    static bool done = false;
    if (done)
        return;
    done = true;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string_view::npos)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

struct Pixel {
    int r, g, b;
};

class RenderGl : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = Platform::Window::Open();
        if (!window_)
            GTEST_SKIP() << "no GL ES 3.0 context: " << Platform::Window::LastError();
        KeepGlDriversLoaded();
        window_->SetSize(160, 120);
        window_->DrawableSize(width_, height_);
        Platform::Input::SetScreenSize({static_cast<float>(width_), static_cast<float>(height_)});
        engine_ = std::make_unique<Platform::Engine>();
        render_ = std::make_unique<Platform::RenderModule>();
        engine_->AddModule(*render_);
        engine_->SetRendering(true);
    }
    void TearDown() override {
        if (!engine_)
            return;
        engine_->scene().DestroyEverything();
        engine_->RemoveModule(*render_);
        render_.reset();
        engine_.reset();
    }

    Platform::GameObject* MakeCamera(Platform::Vec3 position, float fov = 60) {
        Platform::GameObject* o = engine_->scene().CreateObject("Camera");
        o->tag = "MainCamera";
        o->transform().SetPosition(position);
        auto* cam = o->AddComponent<Platform::Camera>();
        cam->fieldOfView = fov;
        cam->backgroundColor = {0, 1, 0, 1}; // pure green: easy to tell from the test colours
        return o;
    }
    Platform::MeshRenderer* MakeBox(Platform::Vec3 position, float size, Platform::RgbaF color, float lumin) {
        Platform::GameObject* o = engine_->scene().CreateObject("Box");
        o->transform().SetPosition(position);
        auto* r = o->AddComponent<Platform::MeshRenderer>();
        r->size = {size, size, size};
        r->color = color;
        r->lumin = lumin;
        return r;
    }
    // Renders one frame and reads it back (top row first).
    void Frame() {
        engine_->Tick(1.0f / 60.0f);
        render_->EndFrame();
        ASSERT_TRUE(render_->ReadPixels(width_, height_, pixels_));
    }
    // Pixel at a position given in 0..1 of the width and height, from the lower-left corner.
    Pixel At(float fx, float fy) const {
        const int x = std::min(width_ - 1, static_cast<int>(fx * static_cast<float>(width_)));
        const int y = std::min(height_ - 1, static_cast<int>(fy * static_cast<float>(height_)));
        const std::size_t i = (static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(width_) +
                               static_cast<std::size_t>(x)) *
                              4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }

    Platform::Window* window_ = nullptr;
    int width_ = 0, height_ = 0;
    std::unique_ptr<Platform::Engine> engine_;
    std::unique_ptr<Platform::RenderModule> render_;
    std::vector<std::uint8_t> pixels_;
};

} // namespace RenderTest
