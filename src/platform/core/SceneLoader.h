#pragma once
// Loads a scene file (assets/scenes/<Name>.json) and the templates it uses
// (assets/templates/<Name>.json). Loading is two-phase: Prepare reads and checks everything —
// JSON syntax, keys, component types and fields, value types and ranges, references, templates
// (missing, cyclic), ids (duplicate) and the settings of every module — without creating
// anything; Create then builds the objects, fills in their fields and wakes them in creation
// order. A refused scene gives exactly one message: "<file> <JSON pointer>: <what was expected>".
//
// Object entries: {"id", "name", "tag", "layer", "active", "template", "position", "rotation"
// (Euler degrees), "scale", "components": [{"type": "Ns::Type", "enabled": bool, <field>: value}],
// "children": [...], "set": {"Type.field": value, "Child/Path:Type.field": value}}.
// References: "@id", "@id/child/path", "@id:Type", "@id/child/path:Type"; ids are local to the
// file (a template's ids to each copy of it); "template:Name" names a template's prototype.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class Engine;

// Errors found while checking a scene's settings (handed to modules).
class SceneErrors {
public:
    explicit SceneErrors(std::string file) : file_(std::move(file)) {}
    // Records the first error at a JSON pointer inside the scene file; returns false.
    bool Fail(std::string_view pointer, std::string_view what);
    bool failed() const { return !message_.empty(); }
    const std::string& message() const { return message_; }

private:
    std::string file_;
    std::string message_;
};

class SceneLoader {
public:
    explicit SceneLoader(Engine& engine);
    ~SceneLoader();

    // Reads assets/scenes/<sceneName>.json and checks it whole.
    bool Prepare(const std::string& sceneName);
    // The same for scene data given as text (tests, tools); `fileLabel` names it in messages.
    bool PrepareText(const std::string& fileLabel, const std::string& text);
    const std::string& error() const;
    const nlohmann::json& settings() const;
    // Layers and the physics step of the prepared scene.
    void ApplySettings();
    // Builds the prepared scene's objects (after Prepare succeeded).
    void Create();

    static bool IsValidName(std::string_view name);
    // The scenes of the assets folder, by name, sorted.
    static std::vector<std::string> SceneNames();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Platform
