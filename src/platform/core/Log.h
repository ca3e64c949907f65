#pragma once
// The program's messages: one line each on stderr, prefixed "towertint: " and, below the error
// level, with the level's name ("towertint: warning: ..."). Debug lines show only when verbose
// (--verbose). Tests may install a sink to read the lines instead.
#include <functional>
#include <string>

namespace Platform {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    static constexpr const char* kPrefix = "towertint: ";

    static void SetVerbose(bool on) { verbose_ = on; }
    static bool Verbose() { return verbose_; }

    // printf-style; the line ends with a newline of its own.
    [[gnu::format(printf, 1, 2)]] static void Debug(const char* format, ...);
    [[gnu::format(printf, 1, 2)]] static void Info(const char* format, ...);
    [[gnu::format(printf, 1, 2)]] static void Warning(const char* format, ...);
    [[gnu::format(printf, 1, 2)]] static void Error(const char* format, ...);
    static void Write(LogLevel level, const std::string& message);

    // The whole line as written (prefix included, no newline).
    static std::string Format(LogLevel level, const std::string& message);

    // Lines go to `sink` instead of stderr (none: back to stderr).
    using Sink = std::function<void(LogLevel, const std::string& line)>;
    static void SetSink(Sink sink);

private:
    static inline bool verbose_ = false;
};

} // namespace Platform
