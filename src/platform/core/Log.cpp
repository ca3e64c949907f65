/*
 * Formats printf-style messages and writes each as one line to stderr or an installed sink. The
 * level functions pass their arguments to WriteV, which builds the text and calls Write; Write
 * adds the prefix and outputs the line under a mutex shared with SetSink.
 */
#include "platform/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace Platform {

namespace {
Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}
// Lines may come from more than one thread (a start loads its scene beside the window opening):
// each is written whole, and the sink is not swapped while a line goes to it.
std::mutex& LineMutex() {
    static std::mutex m;
    return m;
}

const char* LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug: ";
    case LogLevel::Info:
        return "";
    case LogLevel::Warning:
        return "warning: ";
    case LogLevel::Error:
        return "";
    }
    return "";
}

void WriteV(LogLevel level, const char* format, va_list args) {
    // Checked here as well as in Write, so a hidden debug line costs no formatting.
    if (level == LogLevel::Debug && !Log::Verbose())
        return;
    // The arguments are walked twice, and a va_list cannot be reused after vsnprintf, hence the
    // copy. The first pass only measures: "x=%d" with 5 gives n = 3, so the buffer takes 4 chars
    // with the terminator and the string keeps 3.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0)
        return;
    std::vector<char> text(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    Log::Write(level, std::string(text.data(), static_cast<std::size_t>(n)));
}
} // namespace

std::string Log::Format(LogLevel level, const std::string& message) {
    return std::string(kPrefix) + LevelName(level) + message;
}

void Log::Write(LogLevel level, const std::string& message) {
    if (level == LogLevel::Debug && !verbose_)
        return;
    const std::string line = Format(level, message);
    const std::lock_guard lock(LineMutex());
    // The sink runs with the mutex held, and the mutex is not recursive, so a sink must not log or
    // call SetSink itself.
    if (const Sink& sink = CurrentSink()) {
        sink(level, line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

void Log::SetSink(Sink sink) {
    const std::lock_guard lock(LineMutex());
    CurrentSink() = std::move(sink);
}

#define TT_LOG_LEVEL(Name, Level)                                                                            \
    void Log::Name(const char* format, ...) {                                                                \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        WriteV(Level, format, args);                                                                         \
        va_end(args);                                                                                        \
    }
TT_LOG_LEVEL(Debug, LogLevel::Debug)
TT_LOG_LEVEL(Info, LogLevel::Info)
TT_LOG_LEVEL(Warning, LogLevel::Warning)
TT_LOG_LEVEL(Error, LogLevel::Error)
#undef TT_LOG_LEVEL

} // namespace Platform
