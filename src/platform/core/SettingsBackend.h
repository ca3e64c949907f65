#pragma once
// Where a settings store keeps its text between runs when that is not a file of its own (the
// browser's local storage). The store calls these from its setters and its constructor, under
// its lock, with the same text the file backend would write (see SettingsStore for the layout).
#include <string>

namespace Platform {

class SettingsBackend {
public:
    virtual ~SettingsBackend() = default;
    // Reads the saved text into `text`; false when nothing has been saved yet.
    virtual bool Read(std::string& text) = 0;
    // Replaces the saved text as a whole. True only once the text is as durable as this backend
    // can make it; false with the reason in `problem`, the old text untouched.
    virtual bool Write(const std::string& text, std::string& problem) = 0;
    // Keeps a saved text the store cannot use somewhere else, so the player's data is not lost,
    // and removes it from where the store reads; returns where it went (empty: it could not).
    virtual std::string SetAside() = 0;
    // Names the place in messages, e.g. "local storage item \"towertint.settings\"".
    virtual std::string Describe() const = 0;
};

} // namespace Platform
