/*
 * Turns the JSON text of a scene into objects in two stages, so that faulty data is refused before
 * the engine's scene receives any object. Prepare or PrepareText parses the text, expands
 * templates into a tree of nodes, reads each field without a target, then builds the tree in a
 * scratch scene to run the component types' rules. Create replays the same tree into the engine's
 * scene: build, fill in fields, set active flags, all in one batch. The nodes point at JSON
 * values, file labels and id scopes that Impl owns, so those must outlive them. ReadValues serves
 * both checking and filling in, and checking_ tells it which.
 */
#include "platform/core/SceneLoader.h"

#include "platform/core/Assets.h"
#include "platform/core/ComponentType.h"
#include "platform/core/DataFile.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/JsonAhead.h"
#include "platform/core/Layers.h"
#include "platform/core/ModuleRegistry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace Platform {

using nlohmann::json;

// Keeps the first failure and ignores later ones. The false lets a caller write "return
// errors.Fail(...)"; an empty pointer is shown as "/".
bool SceneErrors::Fail(std::string_view pointer, std::string_view what) {
    if (message_.empty()) {
        message_ =
            ReadContext::OneLine(file_ + " " + (pointer.empty() ? std::string("/") : std::string(pointer)) +
                                 ": " + std::string(what));
    }
    return false;
}

// Names become part of a file path, and since neither '.' nor '/' is allowed, one like "../x" is
// refused before any path is built. The length must be 1 to 64.
bool SceneLoader::IsValidName(std::string_view name) {
    if (name.empty() || name.size() > 64)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

namespace {

struct Node;

// The scene has one scope and each expansion of a template gets its own, so two copies of a
// template can use the same ids without a clash. idPointers remembers where an id was first seen,
// for the message about a duplicate.
struct Scope {
    std::unordered_map<std::string, Node*> ids;
    std::unordered_map<std::string, std::string> idPointers;
};

// A value still to be read, pointing into its parsed document. The scope is that of the file that
// wrote the value: an "@id" in a scene's "set" is looked up among the scene's ids, even though the
// field belongs to a component from a template.
struct FieldValue {
    const FieldInfo* field;
    const json* value;
    const std::string* file;
    std::string pointer;
    Scope* scope;
};

struct CompNode {
    const ComponentType* type = nullptr;
    const std::string* file = nullptr;
    std::string pointer;
    bool enabled = true;
    // Read from front to back, so a later entry for the same field overrides an earlier one.
    std::vector<FieldValue> values;
    // The component made by the latest Build: first the one in the scratch scene, later the real
    // one.
    Component* created = nullptr;
};

// The initial values are what an object gets when neither it nor its template has the key.
struct Node {
    std::string name = "GameObject";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};
    std::vector<std::unique_ptr<CompNode>> comps;
    std::vector<std::unique_ptr<Node>> children;
    GameObject* created = nullptr;
};

struct Doc {
    std::string file;
    json root;
};

std::string LineColumn(const std::string& text, std::size_t byte) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// Bounds on what one scene may expand to through its templates, checked while expanding so that
// a chain or a fan of templates costs no more than the bound before it is refused.
constexpr std::size_t kMaxTemplateChain = 32;     // templates inside templates
constexpr std::size_t kMaxObjectDepth = 256;      // objects inside objects, templates included
constexpr std::size_t kMaxSceneObjects = 100000;  // objects of the scene and its prototypes
constexpr std::size_t kMaxSceneEntries = 1000000; // components and field values

// "Type.field" or "Child/Path:Type.field".
struct SetKey {
    std::string path, type, field;
};
// Splits at the first colon and the last dot, so a type name with dots stays whole:
// "Body/Arm:Game.Mover.speed" gives path "Body/Arm", type "Game.Mover" and field "speed". Without
// a colon the path stays empty, which means the object itself. An empty type or field is refused.
bool ParseSetKey(const std::string& key, SetKey& out) {
    std::string rest = key;
    const std::size_t colon = key.find(':');
    if (colon != std::string::npos) {
        out.path = key.substr(0, colon);
        rest = key.substr(colon + 1);
    }
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == rest.size())
        return false;
    out.type = rest.substr(0, dot);
    out.field = rest.substr(dot + 1);
    return true;
}

bool TypeMatches(const ComponentType& t, std::string_view name) {
    return t.name() == name || t.shortName() == name;
}

} // namespace

// Also the context handed to the field readers: they report failures at the location set last and
// come back here to resolve references.
struct SceneLoader::Impl : ReadContext {
    Engine* engine;
    std::string sceneFile;
    json settings = json::object();
    std::array<std::string, Layers::kCount> layerNames{"Default"};
    // Parsed files by label. A template used fifty times is parsed once, and the values in the
    // nodes point into these documents, so an entry must stay while the nodes do.
    std::map<std::string, std::unique_ptr<Doc>> docs;
    // Held by pointer, so a Scope stays at its address while nested expansions make this vector
    // grow.
    std::vector<std::unique_ptr<Scope>> scopes;
    std::vector<std::unique_ptr<Node>> roots;
    std::map<std::string, std::unique_ptr<Node>> prototypes;
    std::vector<std::string> prototypeOrder;
    // The templates being expanded right now, outermost first, for the chain limit and the search
    // for cycles.
    std::vector<std::string> templateStack;
    std::vector<std::unique_ptr<std::string>> otherFiles; // data files beside the scenes, named in messages
    std::string message;
    Scope* currentScope = nullptr;
    bool prepared = false;
    // Spent so far of the scene's bounds.
    std::size_t objectCount = 0;
    std::size_t entryCount = 0;
    std::size_t objectDepth = 0;

    // The location has to be set before Fail, which words its message from it. The text is then
    // copied to `message`, the one that SceneLoader::error returns. The result is false, so
    // callers can return it directly.
    bool Error(const std::string* file, std::string pointer, std::string_view what) {
        SetLocation(file, std::move(pointer));
        Fail(what);
        message = ReadContext::error();
        return false;
    }

    // Unnamed slots are skipped, so an empty name gives -1 and not the first free layer.
    int LayerIndex(std::string_view name) const {
        for (int i = 0; i < Layers::kCount; ++i)
            if (!layerNames[static_cast<std::size_t>(i)].empty() &&
                layerNames[static_cast<std::size_t>(i)] == name)
                return i;
        return -1;
    }

    // ---- files ---------------------------------------------------------------------------
    Doc* LoadDoc(const std::string& label, const std::filesystem::path& path, const std::string* fromFile,
                 const std::string& fromPointer, const char* missingWhat) {
        if (auto it = docs.find(label); it != docs.end())
            return it->second.get();
        std::string text, problem;
        switch (DataFile::ReadText(path, DataFile::kMaxSceneBytes, text, problem)) {
        case DataFile::Outcome::Absent:
            Error(fromFile, fromPointer, missingWhat);
            return nullptr;
        case DataFile::Outcome::Refused:
            // The message starts with the label. Prepare uses that prefix to tell a file that was
            // refused from one that is absent.
            message = label + ": " + problem;
            return nullptr;
        case DataFile::Outcome::Read:
            break;
        }
        return ParseDoc(label, text, &path);
    }

    // `file`: where the text was read from, when it may have been parsed ahead (JsonAhead).
    Doc* ParseDoc(const std::string& label, const std::string& text,
                  const std::filesystem::path* file = nullptr) {
        auto doc = std::make_unique<Doc>();
        doc->file = label;
        // Reading, copying and describing values walk them recursively, so nesting is bounded,
        // and refused before the parser builds anything of it.
        if (const std::size_t deep = DataFile::TooDeepAt(text); deep != std::string::npos) {
            message = label + ": malformed JSON at " + LineColumn(text, deep) + ": nested more than " +
                      std::to_string(DataFile::kMaxJsonDepth) + " levels deep";
            return nullptr;
        }
        try {
            if (!file || !JsonAhead::Take(*file, text, doc->root))
                doc->root = json::parse(text);
        } catch (const json::parse_error& e) {
            // Cuts off the library's own prefix, so the text starts at "syntax error".
            std::string what = e.what();
            const std::size_t at = what.find(": syntax error");
            what = at == std::string::npos ? what : what.substr(at + 2);
            // The parser counts bytes from 1 and LineColumn from 0, hence the subtraction; a count
            // of 0 is passed on as it is.
            message =
                label + ": malformed JSON at " + LineColumn(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + what;
            return nullptr;
        } catch (const json::exception& e) {
            // A number too large for a double (1e400): the parser says which.
            std::string what = e.what();
            // The library puts a bracketed exception tag first; what follows the bracket and space
            // is kept.
            const std::size_t at = what.find("] ");
            message = label + ": malformed JSON: " + (at == std::string::npos ? what : what.substr(at + 2));
            return nullptr;
        }
        Doc* raw = doc.get();
        docs[label] = std::move(doc);
        return raw;
    }

    // ---- settings -------------------------------------------------------------------------
    bool CheckSettings(const Doc& doc) {
        // Without a "settings" key the modules still run their checks, on the empty object that
        // `settings` starts as.
        const std::string* file = &doc.file;
        if (!doc.root.contains("settings"))
            return CheckModules(doc);
        const json& s = doc.root["settings"];
        if (!s.is_object())
            return Error(file, "/settings", "expected an object, got " + Describe(s));
        // Copied before the checks, because CheckModules and later ApplySettings read the copy and
        // not the document.
        settings = s;
        for (auto it = s.begin(); it != s.end(); ++it)
            if (!ModuleRegistry::IsSettingsKey(it.key()))
                return Error(file, "/settings/" + EscapePointerToken(it.key()),
                             "unknown key \"" + it.key() + "\" of the scene settings (expected " +
                                 ModuleRegistry::DescribeSettingsKeys() + ")");
        if (s.contains("fixedDeltaTime")) {
            const json& v = s["fixedDeltaTime"];
            // The type is tested first, since get<double> on a string would throw.
            if (!v.is_number() || !(v.get<double>() >= 0.001 && v.get<double>() <= 0.5))
                return Error(file, "/settings/fixedDeltaTime",
                             "expected a number in 0.001..0.5, got " + Describe(v));
        }
        if (s.contains("layers")) {
            const json& l = s["layers"];
            if (!l.is_array() || l.empty() || l.size() > Layers::kCount)
                return Error(file, "/settings/layers",
                             "expected an array of 1 to 32 layer names, got " + Describe(l));
            // Empties the list first, so the built-in "Default" neither stays behind nor counts as
            // a duplicate when the scene names that layer itself.
            layerNames = {};
            for (std::size_t i = 0; i < l.size(); ++i) {
                const std::string p = "/settings/layers/" + std::to_string(i);
                if (!l[i].is_string() || l[i].get_ref<const std::string&>().empty())
                    return Error(file, p, "expected a layer name, got " + Describe(l[i]));
                // Only names stored so far can match, so any hit is a repeat: ["A", "B", "A"]
                // fails at /settings/layers/2. A name's place in the array is its layer index.
                if (LayerIndex(l[i].get_ref<const std::string&>()) >= 0)
                    return Error(file, p, "duplicate layer name " + Describe(l[i]));
                layerNames[i] = l[i].get<std::string>();
            }
        }
        return CheckModules(doc);
    }

    bool CheckModules(const Doc& doc) {
        // Modules look layers up by name while checking, so make this scene's names current.
        Layers::Set(layerNames);
        // Shared by all modules, but the loop ends at the first module that reports a failure. The
        // layer names made current above reach beyond this loader, which is why Prepare puts the
        // former ones back when it fails.
        SceneErrors errors(doc.file);
        for (EngineModule* m : engine->modules()) {
            m->ValidateSettings(settings, errors);
            if (errors.failed()) {
                message = errors.message();
                return false;
            }
        }
        return true;
    }

    // ---- objects ---------------------------------------------------------------------------
    static constexpr const char* kObjectKeys[] = {"id",     "name",       "tag",      "layer",
                                                  "active", "template",   "position", "rotation",
                                                  "scale",  "components", "children", "set"};

    // Raises the depth for as long as one Expand call lasts, so each of its early returns lowers
    // it again.
    struct DepthStep {
        explicit DepthStep(std::size_t& depth) : depth_(depth) { ++depth_; }
        ~DepthStep() { --depth_; }
        std::size_t& depth_;
    };

    // Counts `n` more components or field values against the scene's bound.
    bool Spend(std::size_t n, const std::string* file, const std::string& pointer) {
        // The total is never lowered, so it covers the scene and its prototypes together.
        entryCount += n;
        if (entryCount <= kMaxSceneEntries)
            return true;
        return Error(file, pointer,
                     "the scene expands to more than " + std::to_string(kMaxSceneEntries) +
                         " components and field values");
    }

    // Builds the node of one object, or returns null once an error has been reported. The layers
    // go on in a fixed order: the template's node first, then this object's own keys over it, then
    // its components and children behind the template's. "set" comes last, so it can reach all of
    // them, including children added here.
    std::unique_ptr<Node> Expand(const json& j, const std::string* file, const std::string& pointer,
                                 Scope& scope) {
        // Counted before any work is done, so a fan of templates stops at the bound. An object
        // made from a template counts twice, once for itself and once for the template's root.
        if (++objectCount > kMaxSceneObjects) {
            Error(file, pointer,
                  "the scene expands to more than " + std::to_string(kMaxSceneObjects) + " objects");
            return nullptr;
        }
        // Unlike the object count, this falls again on the way out. A template's root sits one
        // level below the object that uses it, so such an object takes two of the 256 levels.
        if (objectDepth >= kMaxObjectDepth) {
            Error(file, pointer,
                  "objects nested more than " + std::to_string(kMaxObjectDepth) +
                      " deep (children and templates together)");
            return nullptr;
        }
        const DepthStep step(objectDepth);
        if (!j.is_object()) {
            Error(file, pointer, "expected an object, got " + Describe(j));
            return nullptr;
        }
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find_if(std::begin(kObjectKeys), std::end(kObjectKeys),
                             [&](const char* k) { return it.key() == k; }) == std::end(kObjectKeys)) {
                Error(file, pointer + "/" + EscapePointerToken(it.key()),
                      "unknown key \"" + it.key() + "\" of an object");
                return nullptr;
            }
        std::unique_ptr<Node> node;
        if (j.contains("template")) {
            node = ExpandTemplate(j["template"], file, pointer + "/template");
            if (!node)
                return nullptr;
        } else {
            node = std::make_unique<Node>();
        }
        if (j.contains("id")) {
            const json& id = j["id"];
            if (!id.is_string() || id.get_ref<const std::string&>().empty()) {
                Error(file, pointer + "/id", "expected a non-empty string, got " + Describe(id));
                return nullptr;
            }
            const std::string& s = id.get_ref<const std::string&>();
            if (auto it = scope.idPointers.find(s); it != scope.idPointers.end()) {
                Error(file, pointer + "/id", "duplicate id \"" + s + "\" (first at " + it->second + ")");
                return nullptr;
            }
            // References are looked up only after the file's whole tree stands, so a value may
            // name an id that appears further down.
            scope.ids[s] = node.get();
            scope.idPointers[s] = pointer;
            // The id serves as the name only if the object gives none and no template could have
            // brought one.
            if (!j.contains("name") && !j.contains("template"))
                node->name = s;
        }
        if (!ReadObjectKeys(j, file, pointer, *node))
            return nullptr;
        if (j.contains("components")) {
            const json& comps = j["components"];
            if (!comps.is_array()) {
                Error(file, pointer + "/components",
                      "expected an array of components, got " + Describe(comps));
                return nullptr;
            }
            for (std::size_t i = 0; i < comps.size(); ++i)
                if (!ExpandComponent(comps[i], file, pointer + "/components/" + std::to_string(i), scope,
                                     *node))
                    return nullptr;
        }
        if (j.contains("children")) {
            const json& kids = j["children"];
            if (!kids.is_array()) {
                Error(file, pointer + "/children", "expected an array of objects, got " + Describe(kids));
                return nullptr;
            }
            for (std::size_t i = 0; i < kids.size(); ++i) {
                auto child = Expand(kids[i], file, pointer + "/children/" + std::to_string(i), scope);
                if (!child)
                    return nullptr;
                node->children.push_back(std::move(child));
            }
        }
        if (j.contains("set") && !ApplySet(j["set"], file, pointer + "/set", scope, *node))
            return nullptr;
        return node;
    }

    // Touches only what has a key in the data, so everything else keeps the value from the
    // template or the defaults of Node.
    bool ReadObjectKeys(const json& j, const std::string* file, const std::string& pointer, Node& node) {
        auto str = [&](const char* key, std::string& out) {
            if (!j.contains(key))
                return true;
            if (!j[key].is_string())
                return Error(file, pointer + "/" + key, "expected a string, got " + Describe(j[key]));
            out = j[key].get<std::string>();
            return true;
        };
        if (!str("name", node.name) || !str("tag", node.tag))
            return false;
        if (j.contains("layer")) {
            const json& l = j["layer"];
            // Anything but a string gives -1 too and ends in the same message as an unknown name.
            const int index = l.is_string() ? LayerIndex(l.get_ref<const std::string&>()) : -1;
            if (index < 0)
                return Error(file, pointer + "/layer",
                             "expected a layer name of the scene's settings, got " + Describe(l));
            node.layer = index;
        }
        if (j.contains("active")) {
            if (!j["active"].is_boolean())
                return Error(file, pointer + "/active", "expected a boolean, got " + Describe(j["active"]));
            node.active = j["active"].get<bool>();
        }
        const NumericRange any;
        for (const char* key : {"position", "scale"}) {
            if (!j.contains(key))
                continue;
            SetLocation(file, pointer + "/" + key);
            Vec3* out = std::string_view(key) == "position" ? &node.position : &node.scale;
            // The codec reports its failure to the ReadContext, so the text has to be copied to
            // `message` by hand here, as for the rotation below.
            if (!FieldCodec<Vec3>::Read(j[key], *this, out, any)) {
                message = ReadContext::error();
                return false;
            }
        }
        if (j.contains("rotation")) {
            SetLocation(file, pointer + "/rotation");
            if (!FieldCodec<Quat>::Read(j["rotation"], *this, &node.rotation, any)) {
                message = ReadContext::error();
                return false;
            }
        }
        return true;
    }

    // Checks the type and the field names but leaves the values unread, because they may refer to
    // objects that are not expanded yet. The component joins the node only after all its keys have
    // passed.
    bool ExpandComponent(const json& c, const std::string* file, const std::string& pointer, Scope& scope,
                         Node& node) {
        if (!c.is_object())
            return Error(file, pointer, "expected a component object, got " + Describe(c));
        if (!c.contains("type") || !c["type"].is_string())
            return Error(file, pointer + "/type", "expected a component type name");
        const std::string& typeName = c["type"].get_ref<const std::string&>();
        const ComponentType* type = TypeRegistry::Instance().Find(typeName);
        if (!type) {
            // A short name shared by several types gets a message of its own, as the cure is to
            // write the full name and not to look for a typing error.
            if (TypeRegistry::Instance().IsAmbiguous(typeName))
                return Error(file, pointer + "/type",
                             "component type \"" + typeName + "\" is ambiguous; use its full name");
            return Error(file, pointer + "/type", "unknown component type \"" + typeName + "\"");
        }
        auto comp = std::make_unique<CompNode>();
        comp->type = type;
        comp->file = file;
        comp->pointer = pointer;
        if (!Spend(1, file, pointer))
            return false;
        for (auto it = c.begin(); it != c.end(); ++it) {
            const std::string p = pointer + "/" + EscapePointerToken(it.key());
            if (it.key() == "type")
                continue;
            if (it.key() == "enabled") {
                if (!it.value().is_boolean())
                    return Error(file, p, "expected a boolean, got " + Describe(it.value()));
                comp->enabled = it.value().get<bool>();
                continue;
            }
            const FieldInfo* f = type->FindField(it.key());
            if (!f)
                return Error(file, p, "unknown field \"" + it.key() + "\" of " + type->name());
            // An array of 300 numbers costs 301. A single number costs 2, because size() of a
            // scalar is 1. Only the top level of a value is counted.
            if (!Spend(1 + it.value().size(), file, p))
                return false;
            // The address stays good because the document is kept in `docs` and its JSON is not
            // changed after parsing.
            comp->values.push_back({f, &it.value(), file, p, &scope});
        }
        node.comps.push_back(std::move(comp));
        return true;
    }

    // Overrides are appended and do not replace the earlier value: with speed 2 in the template
    // and 5 in the "set", 2 is read first and 5 after it. Both must therefore be readable. The new
    // entry carries the file and pointer of the "set", so a message about it leads there.
    bool ApplySet(const json& set, const std::string* file, const std::string& pointer, Scope& scope,
                  Node& node) {
        if (!set.is_object())
            return Error(file, pointer, "expected an object of \"Type.field\" keys, got " + Describe(set));
        for (auto it = set.begin(); it != set.end(); ++it) {
            const std::string p = pointer + "/" + EscapePointerToken(it.key());
            SetKey key;
            if (!ParseSetKey(it.key(), key))
                return Error(file, p, "expected a key \"Type.field\" or \"Child/Path:Type.field\"");
            // An empty path gives the node itself. Children are matched by the names they have
            // after their own expansion.
            Node* target = FindChild(node, key.path);
            if (!target)
                return Error(file, p, "no child \"" + key.path + "\" to set");
            CompNode* comp = nullptr;
            // The first match wins, so a second component of the same type on that object can't be
            // reached by a key.
            for (auto& c : target->comps)
                if (TypeMatches(*c->type, key.type)) {
                    comp = c.get();
                    break;
                }
            if (!comp)
                return Error(file, p, "no component \"" + key.type + "\" to set");
            // Taken before the field lookup, because it is a flag of the node that Build applies
            // and not a value for a reader.
            if (key.field == "enabled") {
                if (!it.value().is_boolean())
                    return Error(file, p, "expected a boolean, got " + Describe(it.value()));
                comp->enabled = it.value().get<bool>();
                continue;
            }
            const FieldInfo* f = comp->type->FindField(key.field);
            if (!f)
                return Error(file, p, "unknown field \"" + key.field + "\" of " + comp->type->name());
            if (!Spend(1 + it.value().size(), file, p))
                return false;
            comp->values.push_back({f, &it.value(), file, p, &scope});
        }
        return true;
    }

    // Follows the path one name at a time, taking the first child of that name. For "Body/Arm",
    // the first turn finds "Body" and leaves "Arm"; the second finds "Arm" and leaves an empty
    // path, which ends the loop. A name without a match gives null.
    static Node* FindChild(Node& from, std::string_view path) {
        Node* at = &from;
        while (!path.empty()) {
            const std::size_t slash = path.find('/');
            const std::string_view part = path.substr(0, slash);
            Node* next = nullptr;
            for (auto& c : at->children)
                if (c->name == part) {
                    next = c.get();
                    break;
                }
            if (!next)
                return nullptr;
            at = next;
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        }
        return at;
    }

    // Loads the template, or takes it from `docs`, and checks its outer shape; the object under
    // "root" is left to Expand. The name is tested before it goes into a path.
    Doc* TemplateDoc(const std::string& name, const std::string* fromFile, const std::string& fromPointer) {
        if (!IsValidName(name)) {
            Error(fromFile, fromPointer,
                  "expected a template name of letters, digits, '_' or '-', got \"" + name + "\"");
            return nullptr;
        }
        const std::string label = "assets/templates/" + name + ".json";
        Doc* doc = LoadDoc(label, Assets::Path("templates/" + name + ".json"), fromFile, fromPointer,
                           ("missing template \"" + name + "\" (" + label + ")").c_str());
        if (!doc)
            return nullptr;
        if (!doc->root.is_object() || !doc->root.contains("root")) {
            Error(&doc->file, "", "expected an object with \"name\" and \"root\"");
            return nullptr;
        }
        for (auto it = doc->root.begin(); it != doc->root.end(); ++it)
            if (it.key() != "name" && it.key() != "root") {
                Error(&doc->file, "/" + EscapePointerToken(it.key()),
                      "unknown key \"" + it.key() + "\" of a template");
                return nullptr;
            }
        // The name is optional, but if present it must repeat the file's, which catches a file
        // that was copied and not renamed inside.
        if (doc->root.contains("name") &&
            (!doc->root["name"].is_string() || doc->root["name"].get_ref<const std::string&>() != name)) {
            Error(&doc->file, "/name", "expected \"" + name + "\", got " + Describe(doc->root["name"]));
            return nullptr;
        }
        return doc;
    }

    std::unique_ptr<Node> ExpandTemplate(const json& nameValue, const std::string* file,
                                         const std::string& pointer) {
        if (!nameValue.is_string()) {
            Error(file, pointer, "expected a template name, got " + Describe(nameValue));
            return nullptr;
        }
        const std::string& name = nameValue.get_ref<const std::string&>();
        if (templateStack.size() >= kMaxTemplateChain) {
            Error(file, pointer,
                  "templates nested more than " + std::to_string(kMaxTemplateChain) + " deep (" +
                      templateStack.front() + " -> ... -> " + templateStack.back() + " -> " + name + ")");
            return nullptr;
        }
        // Only templates still being expanded are on the stack, so using one twice side by side is
        // fine, while a -> b -> a is refused. The whole chain goes into the message.
        if (std::find(templateStack.begin(), templateStack.end(), name) != templateStack.end()) {
            std::string chain;
            for (const std::string& t : templateStack)
                chain += t + " -> ";
            Error(file, pointer, "template cycle " + chain + name);
            return nullptr;
        }
        Doc* doc = TemplateDoc(name, file, pointer);
        if (!doc)
            return nullptr;
        templateStack.push_back(name);
        // A fresh scope for every use, so the ids of one copy stay unknown to the other copies and
        // to the file using the template.
        scopes.push_back(std::make_unique<Scope>());
        auto node = Expand(doc->root["root"], &doc->file, "/root", *scopes.back());
        templateStack.pop_back();
        return node;
    }

    // ---- references -------------------------------------------------------------------------
    struct Target {
        Node* node = nullptr;
        std::string type; // after ':'
    };

    // Understands two forms. "template:Name:Type" leads to a prototype, and "@door/Hinge:Motor" to
    // the child "Hinge" of the object with the id "door", with "Motor" as the type. The type is
    // optional in both, and ids are looked up in the scope of the value being read. Callers word
    // the message for a reference that isn't found.
    bool FindTarget(std::string_view ref, Target& out) {
        if (ref.rfind("template:", 0) == 0) {
            std::string_view rest = ref.substr(9);
            const std::size_t colon = rest.find(':');
            const std::string name(rest.substr(0, colon));
            if (colon != std::string_view::npos)
                out.type = std::string(rest.substr(colon + 1));
            // The first mention of a template expands it here, in the middle of reading a value.
            out.node = Prototype(name);
            return out.node != nullptr;
        }
        if (ref.empty() || ref[0] != '@' || !currentScope)
            return false;
        std::string_view rest = ref.substr(1);
        const std::size_t colon = rest.find(':');
        if (colon != std::string_view::npos) {
            out.type = std::string(rest.substr(colon + 1));
            rest = rest.substr(0, colon);
        }
        const std::size_t slash = rest.find('/');
        const std::string id(rest.substr(0, slash));
        auto it = currentScope->ids.find(id);
        if (it == currentScope->ids.end())
            return false;
        out.node =
            slash == std::string_view::npos ? it->second : FindChild(*it->second, rest.substr(slash + 1));
        return out.node != nullptr;
    }

    Node* Prototype(const std::string& name) {
        // All references to a template share one prototype.
        if (auto it = prototypes.find(name); it != prototypes.end())
            return it->second.get();
        if (!IsValidName(name))
            return nullptr;
        // Expanded on its own, with a fresh id scope, as a dormant tree.
        const std::string keepMessage = message;
        const std::string keepPointer = pointer();
        const std::string* keepFile = &file();
        std::vector<std::string> keepStack;
        // The chain is set aside, since a reference is not nesting. A template may thus refer to
        // itself: its values are read only after it has been stored below, and the reference then
        // finds it there.
        keepStack.swap(templateStack);
        Doc* doc = TemplateDoc(name, keepFile, keepPointer);
        std::unique_ptr<Node> node;
        if (doc) {
            templateStack.push_back(name);
            scopes.push_back(std::make_unique<Scope>());
            node = Expand(doc->root["root"], &doc->file, "/root", *scopes.back());
        }
        templateStack.swap(keepStack);
        // Expanding moved the location, and the reader of the outer value may still report a
        // failure at its own place.
        SetLocation(keepFile, keepPointer);
        if (!node)
            return nullptr;
        Node* raw = node.get();
        prototypes[name] = std::move(node);
        // CheckAll walks this list by index and reads its size each turn, so a prototype added
        // while another is being read is checked as well.
        prototypeOrder.push_back(name);
        return raw;
    }

    // Only the object is wanted here, so a reference that goes on to name a component type is
    // refused.
    bool ResolveObject(std::string_view ref, GameObject** out) override {
        Target t;
        // If expanding a template has already failed, its more exact message is kept and not
        // covered by this general one.
        if (!FindTarget(ref, t) || !t.type.empty())
            return failed() ? false : Fail("unresolved reference \"" + std::string(ref) + "\"");
        if (out)
            *out = t.node->created;
        return true;
    }

    // With a type in the reference, a match that the field can't take is an error. Without one,
    // the components are tried in order and the first that fits is used.
    bool ResolveComponent(std::string_view ref, bool (*accept)(const Component&), Component** out) override {
        Target t;
        if (!FindTarget(ref, t))
            return failed() ? false : Fail("unresolved reference \"" + std::string(ref) + "\"");
        for (auto& c : t.node->comps) {
            if (!t.type.empty() && !TypeMatches(*c->type, t.type))
                continue;
            // Asked of the type's sample, because no component has been created while checking.
            if (!accept(c->type->Sample())) {
                if (!t.type.empty())
                    return Fail("reference \"" + std::string(ref) + "\" names a component of the wrong type");
                continue;
            }
            if (out)
                *out = c->created;
            return true;
        }
        return Fail("unresolved reference \"" + std::string(ref) + "\": no such component there");
    }

    // Without a type, one component on the object that offers the operation is enough.
    bool CheckOperation(std::string_view ref, std::string_view operation) override {
        Target t;
        if (!FindTarget(ref, t))
            return Fail("unresolved reference \"" + std::string(ref) + "\"");
        for (auto& c : t.node->comps)
            if ((t.type.empty() || TypeMatches(*c->type, t.type)) && c->type->HasOperation(operation))
                return true;
        return Fail("unknown operation \"" + std::string(operation) + "\" on \"" + std::string(ref) + "\"");
    }

    // ---- checking and creating ---------------------------------------------------------------
    bool ReadValues(Node& node, void* /*unused*/) {
        for (auto& c : node.comps)
            for (FieldValue& v : c->values) {
                SetLocation(v.file, v.pointer);
                currentScope = v.scope;
                // A null target makes the reader validate only. The location and scope are set per
                // value, because one component can hold values from a template and from the scene.
                if (!v.field->read(checking_ ? nullptr : c->created, *v.value, *this)) {
                    message = ReadContext::error();
                    return false;
                }
            }
        for (auto& k : node.children)
            if (!ReadValues(*k, nullptr))
                return false;
        return true;
    }

    // Reads everything without a component to write to, and so also discovers which prototypes the
    // scene needs; CheckRules relies on that list being complete.
    bool CheckAll() {
        checking_ = true;
        for (auto& r : roots)
            if (!ReadValues(*r, nullptr))
                return false;
        // Prototypes found while checking may name further prototypes.
        for (std::size_t i = 0; i < prototypeOrder.size(); ++i)
            if (!ReadValues(*prototypes[prototypeOrder[i]], nullptr))
                return false;
        return true;
    }

    // ---- rules over the loaded data ------------------------------------------------------------
    struct Trial final : DataCheck {
        Impl& loader;
        Scene& trialScene;
        // Leads from a component of the trial scene back to its node, so that a broken rule can be
        // reported at its place in the data.
        std::unordered_map<const Component*, const CompNode*> nodes;
        Trial(Impl& l, Scene& s) : loader(l), trialScene(s) {}

        const Scene& scene() const override { return trialScene; }
        bool Fail(const Component& component, std::string_view field, std::string_view what) override {
            const auto it = nodes.find(&component);
            if (it == nodes.end())
                return loader.Error(nullptr, "", what);
            const CompNode& c = *it->second;
            // The place the data last set the field (a "set" of the scene over its template's
            // value), or where it would stand in the component.
            const std::string* file = c.file;
            std::string pointer = c.pointer;
            if (!field.empty()) {
                // "field" or "field/0/...": a place inside the field's value.
                const std::string_view name = field.substr(0, field.find('/'));
                const std::string_view rest = field.substr(name.size());
                pointer += "/" + std::string(field);
                // Runs to the end on purpose, since the last entry is the value in force. For
                // "points/0/x" the name is "points" and "/0/x" is added to that entry's pointer.
                // If the data never set the field, the pointer built above stands.
                for (const FieldValue& v : c.values)
                    if (v.field->name == name) {
                        file = v.file;
                        pointer = v.pointer + std::string(rest);
                    }
            }
            return loader.Error(file, pointer, what);
        }
        // Error takes the file name by pointer, so a copy that outlives this call is kept.
        bool FailInFile(const std::string& file, const std::string& pointer, std::string_view what) override {
            loader.otherFiles.push_back(std::make_unique<std::string>(file));
            return loader.Error(loader.otherFiles.back().get(), pointer, what);
        }
        void Index(const Node& node) {
            for (const auto& c : node.comps)
                nodes[c->created] = c.get();
            for (const auto& k : node.children)
                Index(*k);
        }
        bool Run(const Node& node) {
            for (const auto& c : node.comps)
                if (!c->type->RunChecks(*c->created, *this))
                    return false;
            for (const auto& k : node.children)
                if (!Run(*k))
                    return false;
            return true;
        }
    };

    // Builds the whole scene once into a scene of its own that is never woken (no hook runs,
    // nothing reaches the engine's modules), fills in every field, runs the types' rules on the
    // result and throws it away.
    bool CheckRules() {
        Scene scratch(*engine);
        // This batch is not ended, so the components stay in its pending list and are not
        // activated. The scratch scene is freed on return, which leaves the nodes' `created`
        // pointers stale until Create builds again; nothing may use them in between.
        scratch.BeginBatch();
        for (const std::string& name : prototypeOrder)
            Build(scratch, *prototypes[name], nullptr, true);
        for (auto& r : roots)
            Build(scratch, *r, nullptr, false);
        // Switches ReadValues to writing into the scratch components. All trees are built by now,
        // so a reference finds its target wherever it stands.
        checking_ = false;
        bool ok = true;
        for (const std::string& name : prototypeOrder)
            ok = ok && ReadValues(*prototypes[name], nullptr);
        for (auto& r : roots)
            ok = ok && ReadValues(*r, nullptr);
        // Restored before the result is looked at, so a failure leaves the loader in checking mode
        // too.
        checking_ = true;
        if (!ok)
            return false;
        // All trees are indexed before the first rule runs, so a rule may report a component of
        // another object.
        Trial trial(*this, scratch);
        for (const std::string& name : prototypeOrder)
            trial.Index(*prototypes[name]);
        for (auto& r : roots)
            trial.Index(*r);
        for (const std::string& name : prototypeOrder)
            if (!trial.Run(*prototypes[name]))
                return false;
        for (auto& r : roots)
            if (!trial.Run(*r))
                return false;
        return true;
    }

    // Creates a parent before its children and leaves the fields unread, since their references
    // need the whole tree. It overwrites `created` in every node, so the same nodes serve the
    // scratch scene first and the real one later.
    void Build(Scene& scene, Node& node, Transform* parent, bool dormant) {
        GameObject* o =
            dormant ? scene.CreatePrototype(node.name, parent) : scene.CreateObject(node.name, parent);
        node.created = o;
        o->tag = node.tag;
        o->layer = node.layer;
        o->transform().SetLocalPosition(node.position);
        o->transform().SetLocalRotation(node.rotation);
        o->transform().SetLocalScale(node.scale);
        for (auto& c : node.comps) {
            c->created = o->AddComponent(*c->type);
            // Set while the batch is open, so a component disabled in the data gets its Awake but
            // no OnEnable when the batch ends.
            c->created->SetEnabled(c->enabled);
        }
        for (auto& k : node.children)
            Build(scene, *k, &o->transform(), dormant);
    }

    // Runs before the batch ends, so the components of an object hidden here get no Awake until
    // something shows it.
    void SetActiveFlags(Node& node) {
        if (!node.active)
            node.created->SetActive(false);
        for (auto& k : node.children)
            SetActiveFlags(*k);
    }

    bool PrepareDoc(Doc& doc) {
        if (!doc.root.is_object())
            return Error(&doc.file, "", "expected an object with \"scene\", \"settings\" and \"objects\"");
        for (auto it = doc.root.begin(); it != doc.root.end(); ++it)
            if (it.key() != "scene" && it.key() != "settings" && it.key() != "objects")
                return Error(&doc.file, "/" + EscapePointerToken(it.key()),
                             "unknown key \"" + it.key() + "\" of a scene");
        if (doc.root.contains("scene") && !doc.root["scene"].is_string())
            return Error(&doc.file, "/scene", "expected a string, got " + Describe(doc.root["scene"]));
        // Must come before the objects: their "layer" keys are looked up among the names set here.
        if (!CheckSettings(doc))
            return false;
        // A scene without objects is valid, and nothing is left to check.
        if (!doc.root.contains("objects"))
            return true;
        const json& objects = doc.root["objects"];
        if (!objects.is_array())
            return Error(&doc.file, "/objects", "expected an array of objects, got " + Describe(objects));
        // One scope for all top-level objects and their children, so an id must be unique within
        // the scene file.
        scopes.push_back(std::make_unique<Scope>());
        Scope& sceneScope = *scopes.back();
        for (std::size_t i = 0; i < objects.size(); ++i) {
            auto node = Expand(objects[i], &doc.file, "/objects/" + std::to_string(i), sceneScope);
            if (!node)
                return false;
            roots.push_back(std::move(node));
        }
        // The order matters: CheckRules builds the prototypes that CheckAll has found and fills in
        // values already known to be readable.
        return CheckAll() && CheckRules();
    }
};

SceneLoader::SceneLoader(Engine& engine) : impl_(std::make_unique<Impl>()) {
    impl_->engine = &engine;
}
SceneLoader::~SceneLoader() = default;

const std::string& SceneLoader::error() const {
    return impl_->message;
}
const nlohmann::json& SceneLoader::settings() const {
    return impl_->settings;
}

// Errors go to `ec`, so a missing folder gives an empty list and no exception. The sort is needed
// because a directory is listed in no particular order.
std::vector<std::string> SceneLoader::SceneNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(Assets::Path("scenes"), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::path& p = it->path();
        // Files whose names Prepare would refuse are left out.
        if (p.extension() == ".json" && IsValidName(p.stem().string()) && it->is_regular_file(ec))
            names.push_back(p.stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Checks everything and creates nothing; on success the caller can go on to ApplySettings and
// Create. A failure leaves a one-line message in error().
bool SceneLoader::Prepare(const std::string& sceneName) {
    const std::string label = "assets/scenes/" + sceneName + ".json";
    if (!IsValidName(sceneName)) {
        impl_->message =
            ReadContext::OneLine("scene name \"" + sceneName + "\": expected letters, digits, '_' or '-'");
        return false;
    }
    impl_->sceneFile = label;
    const std::filesystem::path path = Assets::Path("scenes/" + sceneName + ".json");
    Doc* doc = impl_->LoadDoc(label, path, nullptr, "", "cannot read the scene file");
    if (!doc) {
        if (impl_->message.rfind(label, 0) != 0) {
            // No such file: say where it was looked for and which scenes there are.
            std::string there;
            for (const std::string& name : SceneNames())
                there += (there.empty() ? "" : ", ") + name;
            impl_->message =
                label + ": no such scene (looked for " + path.string() + "; " +
                (there.empty() ? std::string("that folder holds no scenes") : "scenes there: " + there) + ")";
        }
        impl_->message = ReadContext::OneLine(impl_->message);
        return false;
    }
    // Taken before PrepareDoc, which makes the new scene's layer names current while it checks.
    const std::array<std::string, Layers::kCount> keep = [] {
        std::array<std::string, Layers::kCount> a;
        for (int i = 0; i < Layers::kCount; ++i)
            a[static_cast<std::size_t>(i)] = Layers::LayerToName(i);
        return a;
    }();
    impl_->prepared = impl_->PrepareDoc(*doc);
    if (!impl_->prepared) {
        Layers::Set(keep); // the running scene keeps its layers
        impl_->message = ReadContext::OneLine(impl_->message);
    }
    return impl_->prepared;
}

// Like Prepare for text already in memory. No path is given to ParseDoc, so the text is parsed on
// the spot, but templates it names are still read from the assets folder.
bool SceneLoader::PrepareText(const std::string& fileLabel, const std::string& text) {
    impl_->sceneFile = fileLabel;
    Doc* doc = impl_->ParseDoc(fileLabel, text);
    impl_->prepared = doc && impl_->PrepareDoc(*doc);
    if (!impl_->prepared)
        impl_->message = ReadContext::OneLine(impl_->message);
    return impl_->prepared;
}

// The value was checked against 0.001..0.5 while preparing, so it is taken as it is. A scene
// without it leaves the current step alone, while a scene without layers sets the list with only
// "Default" named.
void SceneLoader::ApplySettings() {
    Layers::Set(impl_->layerNames);
    if (impl_->settings.contains("fixedDeltaTime"))
        Time::SetFixedDeltaTime(impl_->settings["fixedDeltaTime"].get<float>());
}

// Does nothing unless the last Prepare succeeded. Each step goes over all trees before the next
// begins: references can be filled in only when every object exists, and the hooks wait for the
// end of the batch, so an Awake finds all fields set.
void SceneLoader::Create() {
    if (!impl_->prepared)
        return;
    Scene& scene = impl_->engine->scene();
    scene.BeginBatch();
    for (const std::string& name : impl_->prototypeOrder)
        impl_->Build(scene, *impl_->prototypes[name], nullptr, true);
    for (auto& r : impl_->roots)
        impl_->Build(scene, *r, nullptr, false);
    // From here ReadValues writes into the new components. Its result is not looked at, because
    // CheckRules has read the same values into components before.
    impl_->checking_ = false;
    for (const std::string& name : impl_->prototypeOrder)
        impl_->ReadValues(*impl_->prototypes[name], nullptr);
    for (auto& r : impl_->roots)
        impl_->ReadValues(*r, nullptr);
    for (const std::string& name : impl_->prototypeOrder)
        impl_->SetActiveFlags(*impl_->prototypes[name]);
    for (auto& r : impl_->roots)
        impl_->SetActiveFlags(*r);
    // If the caller has a batch of its own open, the hooks wait until that one ends.
    scene.EndBatch();
}

} // namespace Platform
