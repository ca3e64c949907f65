#pragma once
// The analytics client. Game code reaches it through AnalyticsClient::Current(). The desktop
// client (LocalAnalyticsClient) sends nothing anywhere: it appends one JSON object a line to the
// file "analytics.jsonl" in a local folder. A phone build installs its own client with SetCurrent.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

enum class ProgressionStatus { Start, Complete, Fail };

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    // status start / complete / fail and the progression's name (for example "MainLevel").
    virtual void ProgressionEvent(ProgressionStatus status, std::string_view name) = 0;

    // "start", "complete", "fail".
    static const char* StatusName(ProgressionStatus status);

    // The client in use (a process-wide LocalAnalyticsClient unless another was set).
    static AnalyticsClient& Current();
    // Installs a client (none: back to the process-wide local one). The caller keeps ownership.
    static void SetCurrent(AnalyticsClient* client);
};

// Lines look like
//   {"event":"initialize","time":"2026-05-01T12:00:00.123Z","unixMs":1777636800123}
//   {"event":"progression","name":"MainLevel","status":"start","time":"...","unixMs":...}
// Folder: the one set with SetFolder, otherwise the folder of the settings file
// (SettingsStore::Current(): the user data folder, or beside --settings FILE). With neither (an
// in-memory settings store) nothing is written; the lines are only kept in RecentLines().
// Events sent before Initialize are kept (the last kMaxPending of them) and written, in order, by
// Initialize. The file is bounded: once it holds kMaxFileBytes or more, it is renamed to
// "analytics.1.jsonl" (replacing the one before) and a fresh file is begun, so the two together
// never pass about twice that size. A write that fails loses its lines and prints one warning on stderr; the
// game goes on. Names are written as JSON strings (invalid UTF-8 bytes become U+FFFD); they never take part
// in a file path.
class LocalAnalyticsClient : public AnalyticsClient {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    static constexpr const char* kPreviousFileName = "analytics.1.jsonl";
    static constexpr std::uintmax_t kMaxFileBytes = 256 * 1024;
    static constexpr std::size_t kMaxPending = 256;
    static constexpr std::size_t kMaxRecent = 256;

    explicit LocalAnalyticsClient(std::filesystem::path folder = {});

    void Initialize() override;
    bool IsInitialized() const override { return initialized_; }
    void ProgressionEvent(ProgressionStatus status, std::string_view name) override;

    void SetFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
    // The file lines go to; empty when nothing is written.
    std::filesystem::path FilePath() const;
    std::size_t PendingCount() const { return pending_.size(); }
    // The latest lines, written or not.
    const std::deque<std::string>& RecentLines() const { return recent_; }

private:
    std::string Line(std::string_view event, const char* status, std::string_view name) const;
    void Emit(std::string line);
    void Write(const std::vector<std::string>& lines);

    std::filesystem::path folder_;
    std::deque<std::string> pending_;
    std::deque<std::string> recent_;
    bool initialized_ = false;
    bool warned_ = false;
};

} // namespace Platform
