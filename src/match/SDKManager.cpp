/*
 * Brings up the analytics and social-network clients from an object kept across scene loads. Start
 * hands the social client two static callbacks: OnInitComplete takes its answer, and OnHideOrShow
 * turns its visibility reports into a time scale.
 */
#include "match/SDKManager.h"

#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/services/Analytics.h"
#include "platform/services/SocialClient.h"

void SDKManager::Awake() {
    gameObject().DontDestroyOnLoad();
}

void SDKManager::Start() {
    Platform::AnalyticsClient::Current().Initialize();
    Platform::SocialClient& social = Platform::SocialClient::Current();
    if (social.IsInitialized())
        social.ActivateApp();
    else
        // Plain functions, not bound to this object: the client may outlive any component.
        social.Initialize(&SDKManager::OnInitComplete, &SDKManager::OnHideOrShow);
}

void SDKManager::OnInitComplete() {
    Platform::SocialClient& social = Platform::SocialClient::Current();
    if (social.IsInitialized())
        social.ActivateApp();
}

void SDKManager::OnHideOrShow(bool shown) {
    // Sets the scale outright: it is 1 after a return, whatever it was before the hiding.
    Platform::Time::SetTimeScale(shown ? 1.0f : 0.0f);
}

TT_COMPONENT(SDKManager) {}
