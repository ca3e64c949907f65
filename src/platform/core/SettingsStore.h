#pragma once
// The player's saved settings: ints and strings by key, kept in one JSON file.
//
// Every change is written to disk at once, durably and atomically: the whole store goes to a
// temporary file beside the target ("<file>.tmp-<pid>-<n>"), which is fsynced, renamed over the
// target, and then the folder is fsynced. A crash or kill at any moment leaves either the old file
// or the new one, never a mix. Temporary files left by a writer that died are removed on load.
//
// A file that is not a JSON object (empty, cut short, not JSON, larger than 32 MB) never stops the
// game: it is renamed aside to "<file>.damaged-<unix time>[-n]", the store starts from defaults,
// and one line on stderr names both paths. A JSON object edited by hand is read whatever its
// checksum; an entry of the wrong kind keeps its default with one warning. Something that is not a
// regular file at the path (a folder, device node, FIFO, or a link to one) is never read, moved or
// replaced: the store keeps its values in memory and says so. A symlink to a regular file is
// followed: saves update the file it points to.
//
// File layout (human-readable, keys sorted):
//   {
//     "format": "towertint-settings",
//     "version": 1,
//     "checksum": "<16 hex digits: FNV-1a 64 over the decoded entries>",
//     "ints": { "<key>": 42, ... },
//     "strings": { "<key>": "<value>", ... }
//   }
// Keys and string values that are valid UTF-8 are stored as they are. Byte strings that are not
// valid UTF-8, and strings that happen to start with the marker "~bytes:", are stored as
// "~bytes:" followed by the lowercase hex of every byte, so any byte string comes back exactly.
//
// Ints and strings are separate kinds: SetInt("x") and SetString("x") keep two values side by side,
// GetInt only sees ints and GetString only sees strings.
//
// All members are safe to call from several threads.
#include "platform/core/SettingsBackend.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace Platform {

class SettingsStore {
public:
    // Loads `file` if it exists. An empty path makes a store that lives in memory only: writes
    // succeed and nothing touches the disk.
    explicit SettingsStore(std::filesystem::path file);
    // A store that keeps the same text in `backend` instead of a file (the browser's storage),
    // with the same promises: a write is acknowledged only once the backend has it, and a saved
    // text that cannot be used is set aside (one line on stderr) and the store starts from defaults.
    static std::unique_ptr<SettingsStore> InBackend(std::unique_ptr<SettingsBackend> backend);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The file this store saves to; empty for an in-memory store or one with a backend.
    const std::filesystem::path& Path() const { return file_; }
    // A file of `name` in the same folder as that file, where a start keeps what later starts
    // reuse (the font's glyphs, linked GL programs); empty when the store has no file.
    std::filesystem::path FileBeside(const char* name) const {
        return file_.empty() ? std::filesystem::path() : file_.parent_path() / name;
    }

    int GetInt(std::string_view key, int defaultValue) const;
    std::string GetString(std::string_view key, std::string_view defaultValue) const;
    // True when the key holds an int or a string.
    bool HasKey(std::string_view key) const;

    // The setters and DeleteKey update memory first, then save. They return false when the key is
    // empty (refused, nothing changes) or when saving failed; in the latter case the new value is
    // still kept in memory for this session and a one-line warning goes to stderr. Setting a value
    // it already holds does not touch the disk unless an earlier save failed.
    bool SetInt(std::string_view key, int value);
    bool SetString(std::string_view key, std::string_view value);
    // Removes both the int and the string of that name. Deleting a key that is absent saves nothing
    // and returns true.
    bool DeleteKey(std::string_view key);

    // The store game code reads and writes. The app sets it at start-up (SDL's preference folder +
    // "settings.json", or --settings FILE) and clears it before destroying the store. With none
    // set, Current() is a process-wide in-memory store: settings work, but nothing is saved.
    static SettingsStore& Current();
    static void SetCurrent(SettingsStore* store);
    // A number that changes whenever a value of any store may have changed, or another store
    // became the current one: code that follows a setting (the sound switches) checks it each
    // frame instead of reading the setting itself.
    static std::uint64_t ChangeCount();

private:
    struct BackendTag {};
    SettingsStore(std::unique_ptr<SettingsBackend> backend, BackendTag);
    void Load();
    void LoadFromBackend();
    // Writes the whole store to disk; called with mutex_ held. On failure prints the warning.
    bool SaveLocked();

    std::filesystem::path file_;
    std::unique_ptr<SettingsBackend> backend_;
    // Where saves go: the file, or the regular file a symlink at that path points to.
    std::filesystem::path target_;
    mutable std::mutex mutex_;
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, std::string, std::less<>> strings_;
    // False after a failed save, until a save succeeds: the disk may be behind memory.
    bool diskUpToDate_ = true;
};

} // namespace Platform
