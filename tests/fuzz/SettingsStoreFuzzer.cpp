// Fuzzes the player's settings store.
//
//   fuzz_settings_file  the input is the content of the settings file the game finds at start:
//                       the store must start (from it, or from defaults with the file kept aside),
//                       take a few writes, and a store opened afterwards must read them back along
//                       with every entry of the right kind it kept from the file.
//   fuzz_settings_ops   the input is a sequence of operations (set, delete, read, restart, damage
//                       the file and restart) on a handful of awkward keys and byte-string values,
//                       checked after each step against a plain model of what the store holds.
//
// Long session (from the repository root, after `cmake --build --preset fuzz`):
//   build/fuzz/tests/fuzz/fuzz_settings_ops -max_total_time=3600 -timeout=10 \
//       build/fuzz/tests/fuzz/work/fuzz_settings_ops tests/fuzz/corpus/fuzz_settings_ops
// (the same for fuzz_settings_file); add -jobs=8 -workers=8 to use more cores.
#include "FuzzFolder.h"

#include "platform/core/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#ifndef TT_FUZZ_MODE
#define TT_FUZZ_MODE 0
#endif

namespace {

namespace fs = std::filesystem;
using Platform::SettingsStore;

fs::path g_dir;
fs::path g_file;

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "settings store fault: %s\n", what);
        std::abort();
    }
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ClearFolder() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(g_dir, ec))
        fs::remove_all(entry.path(), ec);
}

bool HasFileStartingWith(const std::string& prefix) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(g_dir, ec))
        if (entry.path().filename().string().starts_with(prefix))
            return true;
    return false;
}

// Opens a store with its one-line warning about a damaged file silenced (it would fill the log at
// every input); TT_FUZZ_VERBOSE=1 keeps it, and shows a sanitizer report that fires inside.
std::unique_ptr<SettingsStore> OpenQuietly() {
    static const bool verbose = std::getenv("TT_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        return std::make_unique<SettingsStore>(g_file);
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 2);
    auto store = std::make_unique<SettingsStore>(g_file);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(null);
    return store;
}

void RemoveFolder() {
    std::error_code ec;
    fs::remove_all(g_dir, ec);
}

// Reads the input from the front.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    int Int() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | Byte();
        return static_cast<int>(v);
    }
    std::string Bytes() {
        const std::size_t n = std::min<std::size_t>(Byte(), size_ - std::min(at_, size_));
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void FileMode(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    WriteFile(g_file, text);
    // Entries the store should keep from the file when it accepts it.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    {
        const std::unique_ptr<SettingsStore> opened = OpenQuietly();
        SettingsStore& store = *opened;
        const bool accepted = fs::exists(g_file);
        Require(accepted != HasFileStartingWith("settings.json.damaged-"),
                "an unusable file is kept aside, a usable one stays");
        Require(store.SetInt("fuzz.int", 7), "saving an int");
        Require(store.SetString("fuzz.string", "seven"), "saving a string");
        Require(!store.SetInt("", 1), "an empty key is refused");
        SettingsStore reopened(g_file);
        Require(reopened.GetInt("fuzz.int", 0) == 7, "int read back");
        Require(reopened.GetString("fuzz.string", "") == "seven", "string read back");
        if (accepted && doc.is_object()) {
            for (const char* kind : {"ints", "strings"}) {
                const auto entries = doc.find(kind);
                if (entries == doc.end() || !entries->is_object())
                    continue;
                // An entry of the right kind is kept; one of the wrong kind keeps its default
                // alone, so it is not looked at here.
                for (const auto& [key, value] : entries->items()) {
                    if (key.empty() || key.starts_with("~bytes:") || key.starts_with("fuzz."))
                        continue;
                    if (std::string_view(kind) == "ints") {
                        if (!value.is_number_integer() ||
                            (value.is_number_unsigned() ? value.get<std::uint64_t>() > INT_MAX
                                                        : value.get<std::int64_t>() < INT_MIN ||
                                                              value.get<std::int64_t>() > INT_MAX))
                            continue;
                        Require(reopened.GetInt(key, 0) == value.get<int>() && store.HasKey(key),
                                "an int of the accepted file is kept");
                    } else {
                        if (!value.is_string() || value.get_ref<const std::string&>().starts_with("~bytes:"))
                            continue;
                        Require(reopened.GetString(key, "?") == value.get<std::string>() && store.HasKey(key),
                                "a string of the accepted file is kept");
                    }
                }
            }
        }
    }
    ClearFolder();
}

const std::string kKeys[] = {"volume",
                             "a",
                             "~bytes:61",
                             "~bytes:",
                             std::string("nul\0key", 7),
                             "\xe5\xa1\x94",
                             "\xff\xfe",
                             "multi\nline \"quoted\""};

void OpsMode(const std::uint8_t* data, std::size_t size) {
    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
    auto store = std::make_unique<SettingsStore>(g_file);
    const auto check = [&](const std::string& key) {
        const auto i = ints.find(key);
        const auto s = strings.find(key);
        Require(store->GetInt(key, -12345) == (i == ints.end() ? -12345 : i->second), "int matches");
        Require(store->GetString(key, "<none>") == (s == strings.end() ? "<none>" : s->second),
                "string matches");
        Require(store->HasKey(key) == (i != ints.end() || s != strings.end()), "HasKey matches");
    };
    Reader in(data, size);
    for (int step = 0; step < 48 && !in.empty(); ++step) {
        const std::uint8_t op = in.Byte();
        const std::string& key = kKeys[(op >> 4) % std::size(kKeys)];
        switch (op % 8) {
        case 0: {
            const int v = in.Int();
            Require(store->SetInt(key, v), "SetInt saves");
            ints[key] = v;
            break;
        }
        case 1: {
            const std::string v = in.Bytes();
            Require(store->SetString(key, v), "SetString saves");
            strings[key] = v;
            break;
        }
        case 2:
            Require(store->DeleteKey(key), "DeleteKey saves");
            ints.erase(key);
            strings.erase(key);
            break;
        case 3:
            Require(!store->SetInt("", 1) && !store->SetString("", "x") && !store->DeleteKey(""),
                    "the empty key is refused");
            break;
        case 4:
        case 5:
            store.reset();
            store = std::make_unique<SettingsStore>(g_file);
            Require(!HasFileStartingWith("settings.json.damaged-"), "a file the store wrote is usable");
            break;
        case 6: {
            // Damage the file (cut before its closing brace, or garbage) and restart.
            store.reset();
            const std::string text = ReadFile(g_file);
            if (text.size() >= 2) {
                const std::size_t cut = in.Byte() % (text.size() - 1);
                WriteFile(g_file, text.substr(0, cut));
            } else {
                WriteFile(g_file, in.Bytes() + "\x01");
            }
            store = OpenQuietly();
            if (fs::exists(g_file) || HasFileStartingWith("settings.json.damaged-")) {
                Require(!fs::exists(g_file), "the damaged file is moved aside");
                ints.clear();
                strings.clear();
            }
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(g_dir, ec))
                if (entry.path().filename().string().starts_with("settings.json.damaged-"))
                    fs::remove(entry.path(), ec);
            break;
        }
        default:
            break;
        }
        for (const std::string& k : kKeys)
            check(k);
    }
    store.reset();
    ClearFolder();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Each save is fsynced; a memory-backed folder keeps the fuzzer fast.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    g_dir = Fuzz::MakeScratchFolder(base, "tt-fuzz-settings-");
    g_file = g_dir / "settings.json";
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (TT_FUZZ_MODE == 0)
        FileMode(data, size);
    else
        OpsMode(data, size);
    return 0;
}
