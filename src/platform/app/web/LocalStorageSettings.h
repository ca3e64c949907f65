#pragma once
// The settings store's text in the browser's local storage, under "towertint.settings" (the same
// JSON the desktop writes to settings.json). localStorage is synchronous: once Write returns true
// the browser holds the text, so an acknowledged change survives a reload and a closed tab. A
// text the store cannot use is moved to "towertint.settings.damaged" (or "...damaged-2", "-3", ...
// when that one is taken).
#include "platform/core/SettingsBackend.h"

namespace Platform {

class LocalStorageSettings : public SettingsBackend {
public:
    static constexpr const char* kKey = "towertint.settings";

    bool Read(std::string& text) override;
    bool Write(const std::string& text, std::string& problem) override;
    std::string SetAside() override;
    std::string Describe() const override;
};

} // namespace Platform
