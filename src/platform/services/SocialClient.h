#pragma once
// The social-network client. Game code reaches it through SocialClient::Current(). Its callbacks
// always arrive on the main thread between the game's calls: the services module delivers due
// callbacks at the start of every frame (input step). A phone build installs its own client.
#include "platform/core/Callback.h"

#include <cstdint>
#include <functional>

namespace Platform {

class SocialClient {
public:
    virtual ~SocialClient() = default;
    virtual bool IsInitialized() const = 0;
    // onInitComplete: called once the initialisation has ended (successfully or not; ask
    // IsInitialized). onHideOrShow(shown): the game's view was hidden (false) or shown again (true).
    virtual void Initialize(std::function<void()> onInitComplete, std::function<void(bool)> onHideOrShow) = 0;
    virtual void ActivateApp() = 0;
    // Delivers callbacks that are due (the services module calls it each frame on the main thread).
    virtual void DeliverPending() {}
    // Forgets the game's callbacks (the objects that gave them are going away).
    virtual void DropCallbacks() {}

    // The client in use (a process-wide DesktopSocialClient unless another was set).
    static SocialClient& Current();
    // Installs a client (none: back to the process-wide desktop one). The caller keeps ownership.
    static void SetCurrent(SocialClient* client);
};

// Desktop: there is no network to talk to. Initialisation completes on the frame after the
// request (from DeliverPending), and hiding or showing the window (AppEvents::VisibilityChanged,
// raised between frames) is reported at once to the game, once per change: a second "hidden" while
// hidden is not reported again. App activations are only counted.
class DesktopSocialClient : public SocialClient {
public:
    DesktopSocialClient();
    ~DesktopSocialClient() override;
    DesktopSocialClient(const DesktopSocialClient&) = delete;
    DesktopSocialClient& operator=(const DesktopSocialClient&) = delete;

    bool IsInitialized() const override { return initialized_; }
    void Initialize(std::function<void()> onInitComplete, std::function<void(bool)> onHideOrShow) override;
    void ActivateApp() override { ++activations_; }
    void DeliverPending() override;
    void DropCallbacks() override;

    // Makes the next initialisations end unsuccessfully (to exercise the game without the service).
    void SetFailInitialization(bool fail) { failInitialization_ = fail; }
    int ActivationCount() const { return activations_; }
    bool InitializationPending() const { return pending_; }
    bool Shown() const { return shown_; }

private:
    void OnVisibilityChanged(bool shown);

    std::function<void()> onInitComplete_;
    std::function<void(bool)> onHideOrShow_;
    Callback<bool>::Id subscription_ = 0;
    std::uint64_t requestFrame_ = 0;
    int activations_ = 0;
    bool initialized_ = false;
    bool pending_ = false;
    bool shown_ = true;
    bool failInitialization_ = false;
};

} // namespace Platform
