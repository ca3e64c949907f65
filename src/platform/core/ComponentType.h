#pragma once
// Declarations of component types and plain record types for scene data. Every component
// class declares its fields once (name, type, range; the default is the member's initial
// value); the declaration serves scene loading, copying objects and the debug view. Operations
// that scene data binds to (controls, animation events) are declared by name the same way.
//
//   TT_COMPONENT(Gameplay::MapBase::Floor) {
//       type.Field("coloredContestanIndex", &Floor::coloredContestanIndex, -1, 64);
//       type.Operation("OnAnimEnd", &Floor::OnAnimEnd);
//   }
#include "platform/core/Component.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace Platform {

class Object;
class ReadContext;
class Scene;

// Rules about a component's data that single fields cannot state: counts that must agree across
// objects, references that must be set, a template that must carry what its user needs. Checks
// run on a trial copy of the whole scene (every field read, references resolved within the copy,
// no hook called) before anything of the scene is created for real.
class DataCheck {
public:
    virtual ~DataCheck() = default;
    // Records the first fault, at the component's `field` (the JSON pointer where the data set it;
    // "field/3" for a place inside its value; an empty field names the component itself), as
    // "<file> <pointer>: <what>"; returns false.
    virtual bool Fail(const Component& component, std::string_view field, std::string_view what) = 0;
    // The same for a fault in a data file beside the scenes ("assets/nicknames/x.json").
    virtual bool FailInFile(const std::string& file, const std::string& pointer, std::string_view what) = 0;
    // The trial copy of the scene, for rules that look at other objects.
    virtual const Scene& scene() const = 0;
    template <class T> T* Find() const;
};

// Maps objects of a copied tree to their copies; anything outside the tree maps to itself.
class CopyContext {
public:
    virtual ~CopyContext() = default;
    virtual Object* Remap(Object* original) const = 0;
};

struct FieldInfo {
    std::string name;
    std::string typeName;
    // Reads `value` into the field of `object`; with a null object only checks it.
    std::function<bool(void* object, const nlohmann::json& value, ReadContext& ctx)> read;
    std::function<void(const void* source, void* target, const CopyContext& ctx)> copy;
    std::function<nlohmann::json(const void* object)> write;
    // Must hold something after loading: a reference that is set, a list that is not empty.
    bool required = false;
};

class RecordType {
public:
    explicit RecordType(std::string name) : name_(std::move(name)) {}
    virtual ~RecordType() = default;
    const std::string& name() const { return name_; }
    const std::vector<FieldInfo>& fields() const { return fields_; }
    const FieldInfo* FindField(std::string_view name) const;
    void AddField(FieldInfo f) { fields_.push_back(std::move(f)); }
    void MarkLastFieldRequired() {
        if (!fields_.empty())
            fields_.back().required = true;
    }

private:
    std::string name_;
    std::vector<FieldInfo> fields_;
};

class ComponentType : public RecordType {
public:
    using Factory = std::unique_ptr<Component> (*)();
    using OperationFn = std::function<void(Component&)>;
    using CheckFn = std::function<bool(const Component&, DataCheck&)>;

    ComponentType(std::string name, Factory factory, std::uint32_t hooks, const std::type_info& cls);
    const std::type_info& cls() const { return *cls_; }
    // Last "::" segment: "Floor" for "Gameplay::MapBase::Floor".
    const std::string& shortName() const { return shortName_; }
    std::uint32_t Hooks() const { return hooks_; }
    std::unique_ptr<Component> Create() const { return factory_(); }
    // A default-constructed instance for type tests and defaults (never attached to anything).
    const Component& Sample() const;

    void AddOperation(std::string name, OperationFn fn) {
        operations_.push_back({std::move(name), std::move(fn)});
    }
    bool HasOperation(std::string_view name) const;
    // Calls a declared operation; false when the type has none of that name.
    bool CallOperation(Component& target, std::string_view name) const;

    void AddCheck(CheckFn fn) { checks_.push_back(std::move(fn)); }
    // Runs the required-field rule and the declared checks on a loaded instance; false at the
    // first fault (recorded in `check`).
    bool RunChecks(const Component& component, DataCheck& check) const;

    // Copies every declared field from one instance to another of this type.
    void CopyFields(const Component& source, Component& target, const CopyContext& ctx) const;

private:
    struct Operation {
        std::string name;
        OperationFn fn;
    };
    std::string shortName_;
    Factory factory_;
    std::uint32_t hooks_;
    const std::type_info* cls_;
    std::vector<Operation> operations_;
    std::vector<CheckFn> checks_;
    mutable std::unique_ptr<Component> sample_;
};

class TypeRegistry {
public:
    static TypeRegistry& Instance();
    void Add(std::unique_ptr<ComponentType> type);
    // By full name, or by short name when that is unambiguous.
    const ComponentType* Find(std::string_view name) const;
    bool IsAmbiguous(std::string_view shortName) const;
    const std::vector<std::unique_ptr<ComponentType>>& types() const { return types_; }

private:
    std::vector<std::unique_ptr<ComponentType>> types_;
};

// Calls a declared operation on every component of the object that has one of that name
// (animation events, controls); returns how many were called.
int SendOperation(GameObject& target, std::string_view name);

} // namespace Platform
