/*
 * Stands in for a social network on the desktop: Initialize only stores the callbacks and the
 * frame number, and DeliverPending finishes the request in a later frame. Visibility changes take
 * a separate path, straight from the application event to the game's callback.
 */
#include "platform/services/SocialClient.h"

#include "platform/core/AppEvents.h"
#include "platform/core/Time.h"

namespace Platform {

namespace {
SocialClient* installedClient = nullptr;
} // namespace

SocialClient& SocialClient::Current() {
    if (installedClient)
        return *installedClient;
    static DesktopSocialClient desktop;
    return desktop;
}

void SocialClient::SetCurrent(SocialClient* client) {
    installedClient = client;
}

DesktopSocialClient::DesktopSocialClient() {
    // Made before this client, the application's callback outlives it (statics end in reverse).
    subscription_ = AppEvents::VisibilityChanged().Subscribe(this, &DesktopSocialClient::OnVisibilityChanged);
}

DesktopSocialClient::~DesktopSocialClient() {
    AppEvents::VisibilityChanged().Unsubscribe(subscription_);
}

void DesktopSocialClient::Initialize(std::function<void()> onInitComplete,
                                     std::function<void(bool)> onHideOrShow) {
    onInitComplete_ = std::move(onInitComplete);
    onHideOrShow_ = std::move(onHideOrShow);
    pending_ = true;
    requestFrame_ = Time::frameCount();
}

void DesktopSocialClient::DeliverPending() {
    // A request made in frame 100 is held while the count is still 100 and completes at the first
    // call in another frame.
    if (!pending_ || Time::frameCount() == requestFrame_)
        return;
    pending_ = false;
    // Once true this stays true, even if a later initialisation is made to fail.
    initialized_ = initialized_ || !failInitialization_;
    // A copy: the callback may initialise again or drop the callbacks.
    const std::function<void()> done = onInitComplete_;
    if (done)
        done();
}

void DesktopSocialClient::DropCallbacks() {
    onInitComplete_ = nullptr;
    onHideOrShow_ = nullptr;
    pending_ = false;
}

void DesktopSocialClient::OnVisibilityChanged(bool shown) {
    if (shown == shown_)
        return;
    // Updated even without a callback, so one registered later hears only of the next change.
    shown_ = shown;
    const std::function<void(bool)> report = onHideOrShow_;
    if (report)
        report(shown);
}

} // namespace Platform
