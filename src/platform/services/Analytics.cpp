/*
 * Records game events as JSON lines in a bounded local file. ProgressionEvent builds a line and
 * hands it to Emit, which holds it in pending_ until Initialize has run and afterwards writes it
 * straight away. Initialize writes its own line and then the held ones in a single batch. The
 * target path is worked out anew at each write, so a changed folder takes effect with the next
 * line. Nothing here takes a lock, so calls must not overlap between threads.
 */
#include "platform/services/Analytics.h"

#include "platform/core/Log.h"
#include "platform/core/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

namespace Platform {

namespace {
AnalyticsClient* installedClient = nullptr;

// Splits the milliseconds since 1970 into whole seconds and a remainder: 1777636800123 gives
// 1777636800 seconds and the suffix ".123Z".
std::string IsoTimeUtc(std::chrono::system_clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
    return buf;
}
} // namespace

const char* AnalyticsClient::StatusName(ProgressionStatus status) {
    switch (status) {
    case ProgressionStatus::Start:
        return "start";
    case ProgressionStatus::Complete:
        return "complete";
    case ProgressionStatus::Fail:
        return "fail";
    }
    return "start";
}

AnalyticsClient& AnalyticsClient::Current() {
    if (installedClient)
        return *installedClient;
    static LocalAnalyticsClient local;
    return local;
}

void AnalyticsClient::SetCurrent(AnalyticsClient* client) {
    installedClient = client;
}

LocalAnalyticsClient::LocalAnalyticsClient(std::filesystem::path folder) : folder_(std::move(folder)) {}

// A folder given to this client wins over the settings file's folder. A settings path without a
// folder part means the working directory, and an empty result tells Write to do nothing.
std::filesystem::path LocalAnalyticsClient::FilePath() const {
    std::filesystem::path folder = folder_;
    if (folder.empty()) {
        const std::filesystem::path& settings = SettingsStore::Current().Path();
        if (settings.empty())
            return {};
        folder = settings.parent_path();
        if (folder.empty())
            folder = ".";
    }
    return folder / kFileName;
}

std::string LocalAnalyticsClient::Line(std::string_view event, const char* status,
                                       std::string_view name) const {
    // The clock is read once so that "time" and "unixMs" describe the same instant.
    const auto now = std::chrono::system_clock::now();
    nlohmann::json j = nlohmann::json::object();
    j["event"] = std::string(event);
    if (status)
        j["status"] = status;
    // A line with a status carries its name even when that is empty; a line with neither leaves
    // the key out.
    if (status || !name.empty())
        j["name"] = std::string(name);
    j["time"] = IsoTimeUtc(now);
    j["unixMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void LocalAnalyticsClient::Emit(std::string line) {
    // recent_ gets a copy first, because the line is moved away below. Both queues drop their
    // oldest entries when over the limit.
    recent_.push_back(line);
    while (recent_.size() > kMaxRecent)
        recent_.pop_front();
    if (!initialized_) {
        pending_.push_back(std::move(line));
        while (pending_.size() > kMaxPending)
            pending_.pop_front();
        return;
    }
    Write({std::move(line)});
}

void LocalAnalyticsClient::Write(const std::vector<std::string>& lines) {
    const std::filesystem::path file = FilePath();
    if (file.empty() || lines.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Rotate a full file before appending, so a long-lived install never grows it without end.
    if (const std::uintmax_t size = std::filesystem::file_size(file, ec); !ec && size >= kMaxFileBytes) {
        // The size is checked before appending, so a file of 262143 bytes still takes the next
        // batch and is rotated at the write after it. If renaming fails the full file is deleted,
        // which keeps the bound at the cost of its lines.
        std::filesystem::rename(file, file.parent_path() / kPreviousFileName, ec);
        if (ec)
            std::filesystem::remove(file, ec);
    }
    std::ofstream out(file, std::ios::app | std::ios::binary);
    for (const std::string& l : lines)
        out << l << '\n';
    out.flush();
    // One warning per client: a folder that stays unwritable would otherwise repeat it with every
    // event.
    if (!out && !warned_) {
        warned_ = true;
        Log::Warning("could not write analytics events to %s", file.string().c_str());
    }
}

void LocalAnalyticsClient::Initialize() {
    if (initialized_)
        return;
    initialized_ = true;
    std::vector<std::string> lines;
    lines.push_back(Line("initialize", nullptr, {}));
    recent_.push_back(lines.back());
    while (recent_.size() > kMaxRecent)
        recent_.pop_front();
    // Held lines follow the "initialize" line although their times are earlier. They are not added
    // to recent_ here, since Emit already did that.
    for (std::string& l : pending_)
        lines.push_back(std::move(l));
    pending_.clear();
    Write(lines);
}

void LocalAnalyticsClient::ProgressionEvent(ProgressionStatus status, std::string_view name) {
    Emit(Line("progression", StatusName(status), name));
}

} // namespace Platform
