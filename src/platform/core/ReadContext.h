#pragma once
// What a field declaration needs while reading scene data: where it is (file and JSON pointer,
// for the one error message), and how to resolve references ("@id/child/path:Type",
// "template:Name"). The same calls serve checking (nothing exists yet: `out` is null) and
// filling in fields of created objects.
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace Platform {

class Component;
class ComponentType;
class GameObject;

class ReadContext {
public:
    virtual ~ReadContext() = default;

    bool checking() const { return checking_; }
    // Records the first error as "<file> <pointer>: <what>" and returns false.
    bool Fail(std::string_view what);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // Keeps the JSON pointer of the value being read; nest with PointerScope.
    const std::string& pointer() const { return pointer_; }
    const std::string& file() const { return *file_; }
    class PointerScope {
    public:
        PointerScope(ReadContext& ctx, std::string_view token);
        PointerScope(ReadContext& ctx, std::size_t index);
        ~PointerScope() { ctx_.pointer_.resize(size_); }

    private:
        ReadContext& ctx_;
        std::size_t size_;
    };

    // A reference string to an object. In checking mode `out` is null.
    virtual bool ResolveObject(std::string_view ref, GameObject** out) = 0;
    // A reference string to a component that `accept` takes (type test on a sample instance).
    virtual bool ResolveComponent(std::string_view ref, bool (*accept)(const Component&),
                                  Component** out) = 0;
    // Operation of a component by name (for controls bound in scene data).
    virtual bool CheckOperation(std::string_view ref, std::string_view operation) = 0;

    // "got ..." text for error messages: the value, shortened.
    static std::string Describe(const nlohmann::json& value);
    static std::string EscapePointerToken(std::string_view token);
    // Keeps a message on one line of a sane length: control characters (from keys, names or paths
    // in the data) are written as \n, \r, \t or \u00XX, and a message longer than
    // kMaxMessageBytes loses its middle ("...(N bytes cut)...").
    static std::string OneLine(std::string_view text);
    static constexpr std::size_t kMaxMessageBytes = 2048;

protected:
    static std::string Escape(std::string_view text);
    void SetLocation(const std::string* file, std::string pointer) {
        file_ = file;
        pointer_ = std::move(pointer);
    }

public:
    bool checking_ = true; // set by the loader between its two phases

private:
    const std::string* file_ = nullptr;
    std::string pointer_;
    std::string error_;
};

} // namespace Platform
