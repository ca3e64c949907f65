#include "platform/core/SettingsStore.h"

#include "platform/core/Utf8.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/core/DataFile.h"

namespace Platform {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using IntMap = std::map<std::string, int, std::less<>>;
using StringMap = std::map<std::string, std::string, std::less<>>;

constexpr std::string_view kFormatName = "towertint-settings";
constexpr int kFormatVersion = 1;
// Prefix of a key or value stored as hex bytes.
constexpr std::string_view kBytesMarker = "~bytes:";

std::atomic<SettingsStore*> g_current{nullptr};
std::atomic<std::uint64_t> g_changes{0};
std::atomic<unsigned> g_temporaryCounter{0};

std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// One line on stderr, whatever the paths or reasons contain.
void Warn(std::string message) {
    for (char& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    message = "Towertint: " + message + "\n";
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fflush(stderr);
}

// Readable text stays as it is; anything else becomes the marker plus hex bytes. Text that already
// starts with the marker is hexed too, so decoding is never ambiguous.
std::string EncodeText(std::string_view raw) {
    // Valid UTF-8 is at least as strict as the JSON writer, so it can be written as a JSON string.
    if (Utf8::IsValid(raw) && !raw.starts_with(kBytesMarker))
        return std::string(raw);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(kBytesMarker.size() + raw.size() * 2, '\0');
    kBytesMarker.copy(out.data(), kBytesMarker.size());
    char* digit = out.data() + kBytesMarker.size();
    for (char ch : raw) {
        const auto byte = static_cast<unsigned char>(ch);
        *digit++ = kDigits[byte >> 4];
        *digit++ = kDigits[byte & 0x0F];
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool DecodeText(std::string_view stored, std::string& raw) {
    if (!stored.starts_with(kBytesMarker)) {
        raw.assign(stored);
        return true;
    }
    const std::string_view hex = stored.substr(kBytesMarker.size());
    if (hex.size() % 2 != 0)
        return false;
    raw.resize(hex.size() / 2);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const int high = HexValue(hex[2 * i]);
        const int low = HexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        raw[i] = static_cast<char>((high << 4) | low);
    }
    return true;
}

// FNV-1a 64 over the decoded entries, with lengths, so it checks what the store will actually
// hold and does not depend on how the JSON is laid out.
class Checksum {
public:
    void Byte(unsigned char b) {
        hash_ ^= b;
        hash_ *= 0x100000001B3ull;
    }
    void Bytes(std::string_view bytes) {
        for (char c : bytes)
            Byte(static_cast<unsigned char>(c));
    }
    void U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            Byte(static_cast<unsigned char>(v >> (8 * i)));
    }
    void Text(std::string_view text) {
        U64(text.size());
        Bytes(text);
    }
    std::string Hex() const {
        char buffer[17];
        std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash_));
        return buffer;
    }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

std::string ChecksumOf(const IntMap& ints, const StringMap& strings) {
    Checksum sum;
    for (const auto& [key, value] : ints) {
        sum.Byte('i');
        sum.Text(key);
        sum.U64(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
    }
    for (const auto& [key, value] : strings) {
        sum.Byte('s');
        sum.Text(key);
        sum.Text(value);
    }
    return sum.Hex();
}

// The file text, written out directly: both maps are already sorted and unique, so no JSON
// object is built (its keyed inserts would cost a search each). The layout is that of a JSON
// dump with an indent of 2.
std::string Serialize(const IntMap& ints, const StringMap& strings) {
    const auto quoted = [](std::string_view text) {
        return json(EncodeText(text)).dump(-1, ' ', false, json::error_handler_t::strict);
    };
    std::string out;
    out += "{\n  \"format\": " + json(kFormatName).dump() + ",\n";
    out += "  \"version\": " + std::to_string(kFormatVersion) + ",\n";
    out += "  \"checksum\": \"" + ChecksumOf(ints, strings) + "\",\n";
    out += "  \"ints\": {";
    bool first = true;
    for (const auto& [key, value] : ints) {
        out += first ? "\n    " : ",\n    ";
        out += quoted(key) + ": " + std::to_string(value);
        first = false;
    }
    out += ints.empty() ? "},\n" : "\n  },\n";
    out += "  \"strings\": {";
    first = true;
    for (const auto& [key, value] : strings) {
        out += first ? "\n    " : ",\n    ";
        out += quoted(key) + ": " + quoted(value);
        first = false;
    }
    out += strings.empty() ? "}\n" : "\n  }\n";
    out += "}\n";
    return out;
}

// Fills `ints` and `strings` from the file text, or says in `problem` why it cannot be used at
// all: only text that is not a JSON object. A file edited by hand is read whatever its checksum;
// an entry of the wrong kind is left out (its key keeps its default) with one warning each.
bool Parse(const std::string& text, const std::string& fileName, IntMap& ints, StringMap& strings,
           std::string& problem) {
    if (text.empty()) {
        problem = "the file is empty";
        return false;
    }
    if (DataFile::TooDeepAt(text) != std::string::npos) {
        problem =
            "not valid JSON: nested more than " + std::to_string(DataFile::kMaxJsonDepth) + " levels deep";
        return false;
    }
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        problem = std::string("not valid JSON: ") + e.what();
        return false;
    }
    if (!doc.is_object()) {
        problem = "not a JSON object";
        return false;
    }
    const auto skip = [&](const std::string& what) {
        Warn("settings file \"" + fileName + "\": " + what + "; that setting keeps its default");
    };
    const auto section = [&](const char* name) -> const json* {
        const auto it = doc.find(name);
        if (it == doc.end())
            return nullptr;
        if (!it->is_object()) {
            skip(std::string("\"") + name + "\" is not an object");
            return nullptr;
        }
        return &*it;
    };
    IntMap loadedInts;
    StringMap loadedStrings;
    std::string key;
    if (const json* intsJson = section("ints"))
        for (const auto& [storedKey, value] : intsJson->items()) {
            if (!DecodeText(storedKey, key) || key.empty()) {
                skip("a key in \"ints\" cannot be read");
                continue;
            }
            bool inRange = false;
            if (value.is_number_unsigned())
                inRange = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
            else if (value.is_number_integer())
                inRange = value.get<std::int64_t>() >= INT_MIN && value.get<std::int64_t>() <= INT_MAX;
            if (!inRange) {
                skip("\"ints\" entry \"" + key + "\" is not a whole number of int range");
                continue;
            }
            loadedInts.emplace(key, static_cast<int>(value.get<std::int64_t>()));
        }
    std::string decoded;
    if (const json* stringsJson = section("strings"))
        for (const auto& [storedKey, value] : stringsJson->items()) {
            if (!DecodeText(storedKey, key) || key.empty()) {
                skip("a key in \"strings\" cannot be read");
                continue;
            }
            if (!value.is_string() || !DecodeText(value.get_ref<const std::string&>(), decoded)) {
                skip("\"strings\" entry \"" + key + "\" is not a string");
                continue;
            }
            loadedStrings.emplace(key, decoded);
        }
    ints = std::move(loadedInts);
    strings = std::move(loadedStrings);
    return true;
}

fs::path FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::string TemporaryPrefix(const fs::path& file) {
    return file.filename().string() + ".tmp-";
}

// Removes "<file>.tmp-<pid>-<n>" files whose writer process no longer exists. Files of a live
// process (another game instance mid-save, or this process) are left alone.
void RemoveStaleTemporaries(const fs::path& file) {
    const std::string prefix = TemporaryPrefix(file);
    std::vector<fs::path> stale;
    std::error_code ec;
    fs::directory_iterator it(FolderOf(file), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        long long pid = 0;
        const auto [end, error] = std::from_chars(first, last, pid);
        if (error != std::errc() || end == last || *end != '-' || pid <= 0 || pid > INT_MAX)
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        stale.push_back(it->path());
    }
    for (const fs::path& path : stale)
        fs::remove(path, ec);
}

// Renames the unusable file to "<file>.damaged-<unix time>[-n]" so the player's data is not lost,
// and says so on stderr. Returns false when the file could not be moved.
bool MoveAside(const fs::path& file, const std::string& problem) {
    const std::string base =
        file.string() + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string aside = base;
    struct stat info {};
    for (int n = 1; ::lstat(aside.c_str(), &info) == 0 && n < 100000; ++n)
        aside = base + "-" + std::to_string(n);
    if (::rename(file.c_str(), aside.c_str()) == 0) {
        Warn("settings file \"" + file.string() + "\" cannot be used (" + problem + "); kept it as \"" +
             aside + "\" and started from defaults");
        return true;
    }
    const int moveError = errno;
    Warn("settings file \"" + file.string() + "\" cannot be used (" + problem +
         ") and could not be moved to \"" + aside + "\" (" + ErrnoText(moveError) +
         "); started from defaults");
    return false;
}

bool WriteAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t wrote = ::write(fd, data, left);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// Temporary file in the same folder, written and fsynced, renamed over the target, folder fsynced.
bool WriteFileAtomically(const fs::path& file, const std::string& text, std::string& problem) {
    const fs::path folder = FolderOf(file);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        problem = "cannot create folder \"" + folder.string() + "\": " + ec.message();
        return false;
    }
    const fs::path temporary =
        folder / (TemporaryPrefix(file) + std::to_string(static_cast<long long>(::getpid())) + "-" +
                  std::to_string(g_temporaryCounter.fetch_add(1)));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const std::string reason = ErrnoText(errno);
        problem = "cannot create \"" + temporary.string() + "\": " + reason;
        return false;
    }
    if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
        const std::string reason = ErrnoText(errno);
        problem = "cannot write \"" + temporary.string() + "\": " + reason;
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        const std::string reason = ErrnoText(errno);
        problem = "cannot write \"" + temporary.string() + "\": " + reason;
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        problem = "cannot replace the file: " + ErrnoText(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Makes the rename itself survive a power cut. Some file systems cannot sync a folder (EINVAL);
    // there the rename is as durable as it gets.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        problem = "saved, but cannot open the folder to flush it: " + ErrnoText(errno);
        return false;
    }
    const bool flushed = ::fsync(folderFd) == 0 || errno == EINVAL;
    const int flushError = errno;
    ::close(folderFd);
    if (!flushed) {
        problem = "saved, but cannot flush the folder: " + ErrnoText(flushError);
        return false;
    }
    return true;
}

} // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)), target_(file_) {
    if (!file_.empty())
        Load();
}

std::unique_ptr<SettingsStore> SettingsStore::InBackend(std::unique_ptr<SettingsBackend> backend) {
    return std::unique_ptr<SettingsStore>(new SettingsStore(std::move(backend), BackendTag{}));
}

SettingsStore::SettingsStore(std::unique_ptr<SettingsBackend> backend, BackendTag)
    : backend_(std::move(backend)) {
    if (backend_)
        LoadFromBackend();
}

void SettingsStore::LoadFromBackend() {
    std::string text;
    std::string problem;
    if (!backend_->Read(text) || Parse(text, backend_->Describe(), ints_, strings_, problem))
        return;
    const std::string aside = backend_->SetAside();
    if (!aside.empty()) {
        Warn("settings in " + backend_->Describe() + " cannot be used (" + problem + "); kept them as " +
             aside + " and started from defaults");
        return;
    }
    Warn("settings in " + backend_->Describe() + " cannot be used (" + problem +
         ") and could not be set aside; started from defaults");
    diskUpToDate_ = false;
}

void SettingsStore::Load() {
    RemoveStaleTemporaries(target_);
    std::string problem;
    // A folder, device node, FIFO or socket at the path (or a link to one) is not ours to read,
    // move or replace: the store lives in memory and every save says why it cannot be kept.
    fs::path target;
    if (!DataFile::CheckOutputPath(file_, DataFile::Symlinks::Follow, target, problem)) {
        Warn("settings file \"" + file_.string() + "\" cannot be used (" + problem +
             "); settings are kept until the game closes");
        diskUpToDate_ = false;
        return;
    }
    target_ = target;
    std::string text;
    switch (DataFile::ReadText(target_, DataFile::kMaxSettingsBytes, text, problem)) {
    case DataFile::Outcome::Absent:
        return;
    case DataFile::Outcome::Read:
        if (Parse(text, file_.string(), ints_, strings_, problem))
            return;
        break;
    case DataFile::Outcome::Refused:
        break;
    }
    // If the move failed the unusable file is still there, so the next change must save even when
    // it sets a value the store already holds.
    if (!MoveAside(target_, problem))
        diskUpToDate_ = false;
}

bool SettingsStore::SaveLocked() {
    // Every change of a value comes here (and so do retries after a failed save, harmlessly).
    g_changes.fetch_add(1, std::memory_order_relaxed);
    if (backend_) {
        std::string problem;
        bool saved = false;
        try {
            saved = backend_->Write(Serialize(ints_, strings_), problem);
        } catch (const std::exception& e) {
            problem = e.what();
        }
        diskUpToDate_ = saved;
        if (!saved)
            Warn("could not save settings to " + backend_->Describe() + " (" + problem +
                 "); the change is kept until the game closes");
        return saved;
    }
    if (file_.empty()) {
        diskUpToDate_ = true;
        return true;
    }
    std::string problem;
    bool saved = false;
    try {
        fs::path target;
        if (DataFile::CheckOutputPath(file_, DataFile::Symlinks::Follow, target, problem)) {
            target_ = target;
            saved = WriteFileAtomically(target_, Serialize(ints_, strings_), problem);
        }
    } catch (const std::exception& e) {
        problem = e.what();
    }
    diskUpToDate_ = saved;
    if (!saved)
        Warn("could not save settings to \"" + file_.string() + "\" (" + problem +
             "); the change is kept until the game closes");
    return saved;
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto it = ints_.find(key);
    return it == ints_.end() ? defaultValue : it->second;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto it = strings_.find(key);
    return it == strings_.end() ? std::string(defaultValue) : it->second;
}

bool SettingsStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return ints_.find(key) != ints_.end() || strings_.find(key) != strings_.end();
}

bool SettingsStore::SetInt(std::string_view key, int value) {
    if (key.empty())
        return false;
    std::lock_guard lock(mutex_);
    const auto it = ints_.find(key);
    if (it == ints_.end()) {
        ints_.emplace(std::string(key), value);
    } else {
        if (it->second == value && diskUpToDate_)
            return true;
        it->second = value;
    }
    return SaveLocked();
}

bool SettingsStore::SetString(std::string_view key, std::string_view value) {
    if (key.empty())
        return false;
    std::lock_guard lock(mutex_);
    const auto it = strings_.find(key);
    if (it == strings_.end()) {
        strings_.emplace(std::string(key), std::string(value));
    } else {
        if (it->second == value && diskUpToDate_)
            return true;
        it->second.assign(value);
    }
    return SaveLocked();
}

bool SettingsStore::DeleteKey(std::string_view key) {
    if (key.empty())
        return false;
    std::lock_guard lock(mutex_);
    bool removed = false;
    if (const auto it = ints_.find(key); it != ints_.end()) {
        ints_.erase(it);
        removed = true;
    }
    if (const auto it = strings_.find(key); it != strings_.end()) {
        strings_.erase(it);
        removed = true;
    }
    if (!removed && diskUpToDate_)
        return true;
    return SaveLocked();
}

SettingsStore& SettingsStore::Current() {
    if (SettingsStore* store = g_current.load())
        return *store;
    static SettingsStore memoryOnly{std::filesystem::path{}};
    return memoryOnly;
}

void SettingsStore::SetCurrent(SettingsStore* store) {
    g_current.store(store);
    g_changes.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t SettingsStore::ChangeCount() {
    return g_changes.load(std::memory_order_relaxed);
}

} // namespace Platform
