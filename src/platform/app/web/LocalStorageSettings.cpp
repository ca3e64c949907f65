/*
 * Keeps one settings text in a single item of the page's local storage: small JavaScript functions
 * make the storage calls and the class methods wrap them. Text crosses as UTF-8 C strings. A
 * JavaScript exception is caught, logged to the console and turned into a zero result, which the
 * methods pass on as false or an empty string.
 */
#include "platform/app/web/LocalStorageSettings.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

// Each returns 0 (or null) when the page has no usable storage (disabled, private mode, full).
// The text comes back in memory from malloc; the caller frees it.
EM_JS(char*, tt_storage_get, (const char* key), {
    try {
        var value = window.localStorage.getItem(UTF8ToString(key));
        if (value == null)
            return 0;
        // lengthBytesUTF8 leaves out the terminator, so the text {} needs 2 + 1 = 3 bytes.
        var size = lengthBytesUTF8(value) + 1;
        var text = _malloc(size);
        stringToUTF8(value, text, size);
        return text;
    } catch (e) {
        console.error("Towertint: cannot read local storage: " + e);
        return 0;
    }
});

EM_JS(int, tt_storage_set, (const char* key, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return 1;
    } catch (e) {
        console.error("Towertint: cannot write local storage: " + e);
        return 0;
    }
});

// Moves the item to the first free "<key>.damaged[-n]"; returns n (1 for the plain name), 0 on failure.
EM_JS(int, tt_storage_set_aside, (const char* key), {
    try {
        var storage = window.localStorage;
        var name = UTF8ToString(key);
        var value = storage.getItem(name);
        if (value == null)
            return 0;
        for (var n = 1; n < 1000; ++n) {
            var aside = name + ".damaged" + (n == 1 ? "" : "-" + n);
            if (storage.getItem(aside) == null) {
                // Copy first, remove second: if setItem throws because the storage is full, the
                // original item is still in place.
                storage.setItem(aside, value);
                storage.removeItem(name);
                return n;
            }
        }
        return 0;
    } catch (e) {
        console.error("Towertint: cannot set the damaged settings aside: " + e);
        return 0;
    }
});

} // namespace

namespace Platform {

bool LocalStorageSettings::Read(std::string& text) {
    char* value = tt_storage_get(kKey);
    // Null stands for a missing item as well as for a failed read; the console message is the one
    // difference.
    if (!value)
        return false;
    text = value;
    std::free(value);
    return true;
}

bool LocalStorageSettings::Write(const std::string& text, std::string& problem) {
    if (tt_storage_set(kKey, text.c_str()))
        return true;
    problem = "the browser refused it (storage full or turned off)";
    return false;
}

std::string LocalStorageSettings::SetAside() {
    const int n = tt_storage_set_aside(kKey);
    if (n == 0)
        return {};
    // Rebuilds the name tt_storage_set_aside chose, so both suffix rules must stay alike: n = 1
    // gives ".damaged", n = 3 gives ".damaged-3".
    std::string aside = std::string("local storage item \"") + kKey + ".damaged";
    if (n > 1)
        aside += "-" + std::to_string(n);
    return aside + "\"";
}

std::string LocalStorageSettings::Describe() const {
    return std::string("local storage item \"") + kKey + "\"";
}

} // namespace Platform
