/*
 * Implements the run-time side of declared component types: finding them by name or class,
 * checking and copying their fields, and calling their operations. The registry owns every
 * ComponentType through a unique_ptr, so pointers from the lookups stay valid when more types are
 * added. Lookups are linear and go in order of declaration.
 */
#include "platform/core/ComponentType.h"

#include "platform/core/GameObject.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

namespace Platform {

const FieldInfo* RecordType::FindField(std::string_view name) const {
    for (const FieldInfo& f : fields_)
        if (f.name == name)
            return &f;
    return nullptr;
}

ComponentType::ComponentType(std::string name, Factory factory, std::uint32_t hooks,
                             const std::type_info& cls)
    : RecordType(std::move(name)), factory_(factory), hooks_(hooks), cls_(&cls) {
    // The parameter `name` was moved from in the initialiser list, so the stored name is read
    // through this->name().
    const std::string& full = this->name();
    const std::size_t at = full.rfind("::");
    shortName_ = at == std::string::npos ? full : full.substr(at + 2);
}

const Component& ComponentType::Sample() const {
    // Built on first request, so declaring a type constructs no component.
    if (!sample_)
        sample_ = factory_();
    return *sample_;
}

bool ComponentType::HasOperation(std::string_view name) const {
    for (const Operation& op : operations_)
        if (op.name == name)
            return true;
    return false;
}

bool ComponentType::CallOperation(Component& target, std::string_view name) const {
    // The first operation of that name wins; a second one declared under it would not be reached.
    for (const Operation& op : operations_)
        if (op.name == name) {
            op.fn(target);
            return true;
        }
    return false;
}

bool ComponentType::RunChecks(const Component& component, DataCheck& check) const {
    for (const FieldInfo& f : fields()) {
        if (!f.required)
            continue;
        // Going through JSON lets one rule serve every field type: an unset reference shows as
        // null and an empty list as []. Values such as 0, false or "" pass.
        const nlohmann::json value = f.write(&component);
        if (value.is_null())
            return check.Fail(component, f.name, "expected a reference that is set, got null");
        if (value.is_array() && value.empty())
            return check.Fail(component, f.name, "expected at least one entry, got []");
    }
    // Declared checks run only once all required fields have passed, so they can rely on those
    // being filled.
    for (const CheckFn& fn : checks_)
        if (!fn(component, check))
            return false;
    return true;
}

// Both instances must be of this type, since the field copiers receive them as untyped pointers.
void ComponentType::CopyFields(const Component& source, Component& target, const CopyContext& ctx) const {
    for (const FieldInfo& f : fields())
        f.copy(&source, &target, ctx);
}

TypeRegistry& TypeRegistry::Instance() {
    // Created on first call, so it can be used during static initialisation in any source file.
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Add(std::unique_ptr<ComponentType> type) {
    // Only full names must be unique; types in different namespaces may share a short name.
    for (const auto& t : types_)
        if (t->name() == type->name()) {
            std::fprintf(stderr, "component type %s declared twice\n", type->name().c_str());
            std::abort();
        }
    types_.push_back(std::move(type));
}

const ComponentType* TypeRegistry::Find(std::string_view name) const {
    // Full names are tried first, so a type named just "Floor" is found even when
    // "Gameplay::MapBase::Floor" has the same short name.
    for (const auto& t : types_)
        if (t->name() == name)
            return t.get();
    const ComponentType* found = nullptr;
    for (const auto& t : types_)
        if (t->shortName() == name) {
            // The result looks the same as for an unknown name; IsAmbiguous tells the two apart.
            if (found)
                return nullptr; // ambiguous: the full name is needed
            found = t.get();
        }
    return found;
}

bool TypeRegistry::IsAmbiguous(std::string_view shortName) const {
    int n = 0;
    for (const auto& t : types_)
        if (t->shortName() == shortName)
            ++n;
    return n > 1;
}

const ComponentType* FindComponentTypeFor(const std::type_info& cls) {
    for (const auto& t : TypeRegistry::Instance().types())
        if (t->cls() == cls)
            return t.get();
    return nullptr;
}

int SendOperation(GameObject& target, std::string_view name) {
    int called = 0;
    // An operation may add components; walk by index and re-check each time.
    for (std::size_t i = 0; i < target.components().size(); ++i) {
        Component* c = target.components()[i].get();
        // type() is null for a component of an unregistered class, so it is tested before the
        // call.
        if (c->isActiveAndEnabled() && c->type() && c->type()->CallOperation(*c, name))
            ++called;
    }
    return called;
}

} // namespace Platform
