#pragma once
// Starts the outside services once per launch: the analytics client and the social-network
// client. Lives on an object that survives scene loads, and pauses game time while the
// social-network client hides the game's view.
#include "platform/core/Component.h"

class SDKManager : public Platform::Component {
public:
    // Keeps its own object alive across scene loads.
    void Awake() override;
    // Initialises analytics, then starts the social-network client (or reports an activation when
    // it is already running).
    void Start() override;

    // The social-network client finished initialising: an activation is reported only when it
    // succeeded; a failure is left alone (no retry).
    static void OnInitComplete();
    // The game's view was hidden (false) or shown again (true): game time stops while hidden.
    static void OnHideOrShow(bool shown);
};
