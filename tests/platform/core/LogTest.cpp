// The program's messages: one prefix, the level's name below errors, debug lines only when verbose.
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Platform::Log;
using Platform::LogLevel;

namespace {
// Collects the log's lines while it lives. The sink keeps a pointer to this object, so the object
// must stay where it was built.
struct Capture {
    std::vector<std::string> lines;
    Capture() {
        Log::SetSink([this](LogLevel, const std::string& line) { lines.push_back(line); });
    }
    ~Capture() {
        // The sink must go before the vector it writes to, and verbose is reset because both
        // settings are shared with later tests.
        Log::SetSink({});
        Log::SetVerbose(false);
    }
};
} // namespace

TEST(Log, EveryLevelHasTheOnePrefixAndDebugNeedsVerbose) {
    Capture c;
    Log::SetVerbose(false);
    Log::Debug("hidden %d", 1);
    Log::Info("scene %s loaded", "Main");
    Log::Warning("could not write %s", "/tmp/x");
    Log::Error("no display available (%s)", "why");
    Log::SetVerbose(true);
    Log::Debug("navigation: %d polygons", 12);
    // Five messages give four lines, as the first debug message came before verbose was on. Info
    // and error lines carry the bare prefix without a level name.
    const std::vector<std::string> expected{
        "towertint: scene Main loaded",
        "towertint: warning: could not write /tmp/x",
        "towertint: no display available (why)",
        "towertint: debug: navigation: 12 polygons",
    };
    EXPECT_EQ(c.lines, expected);
}

TEST(Log, LongMessagesAreNotCut) {
    Capture c;
    // Long enough to show up a formatting buffer of a fixed, modest size.
    const std::string path(5000, 'p');
    Log::Warning("could not write %s", path.c_str());
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0], "towertint: warning: could not write " + path);
}
