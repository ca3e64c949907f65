// The program's options: both spellings of a value, values that are missing or out of bounds,
// and combinations that cannot work.
#include "platform/app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Platform::CommandLine;

namespace {
// Parses arguments that should be accepted and returns the filled CommandLine, so a test can check
// a field in the same expression. It uses EXPECT because gtest's ASSERT cannot stand in a function
// that returns a value; after a refusal the parser's text is reported and the caller's checks
// still run.
CommandLine Parsed(const std::vector<std::string>& args) {
    CommandLine c;
    std::string error;
    EXPECT_TRUE(c.Parse(args, error)) << error;
    return c;
}
} // namespace

TEST(CommandLine, ValuesComeAfterTheOptionOrAfterAnEqualsSign) {
    const CommandLine a =
        Parsed({"--frames", "30", "--dt", "0.02", "--scene", "Main", "--settings", "s.json"});
    const CommandLine b = Parsed({"--frames=30", "--dt=0.02", "--scene=Main", "--settings=s.json"});
    // One set of expectations covers both results, so the two spellings must fill the same fields.
    for (const CommandLine* c : {&a, &b}) {
        EXPECT_EQ(c->frames, 30);
        EXPECT_FLOAT_EQ(c->dt, 0.02f);
        EXPECT_EQ(c->scene, "Main");
        EXPECT_EQ(c->settingsFile, "s.json");
    }
    // A name that looks like an option can still be given after '='.
    EXPECT_EQ(Parsed({"--report=--odd.json"}).reportFile, "--odd.json");
    // The limit itself is accepted, while the refusal table below has 1000001, one past the
    // 0..1000000 in its messages.
    EXPECT_EQ(Parsed({"--frames", std::to_string(CommandLine::kMaxFrames)}).frames, CommandLine::kMaxFrames);
}

TEST(CommandLine, BadOptionsAreRefusedWithOneLine) {
    // The number rows fail in different ways: nan compares false with both bounds, 1e-30 is
    // positive but far below 0.0001, and the twenty-digit count does not fit in 64 bits. For
    // --settings, an absent value and an empty one have separate messages.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--screenshot", "--headless"}, "--screenshot: expected a value, got the option \"--headless\""},
        {{"--settings"}, "--settings: expected a value"},
        {{"--settings", ""}, "--settings: expected a path, got an empty one"},
        {{"--report="}, "--report: expected a path, got an empty one"},
        {{"--assets", ""}, "--assets: expected a path, got an empty one"},
        {{"--headless", "--screenshot", "x.png"},
         "--screenshot needs a window: it cannot be used with --headless"},
        {{"--dt", "0"}, "--dt: expected seconds in 0.0001..1, got \"0\""},
        {{"--dt", "1e-30"}, "--dt: expected seconds in 0.0001..1, got \"1e-30\""},
        {{"--dt", "0.00005"}, "--dt: expected seconds in 0.0001..1, got \"0.00005\""},
        {{"--dt", "nan"}, "--dt: expected seconds in 0.0001..1, got \"nan\""},
        {{"--dt="}, "--dt: expected seconds in 0.0001..1, got \"\""},
        {{"--frames", "1000001"}, "--frames: expected a whole number in 0..1000000, got \"1000001\""},
        {{"--frames", "-1"}, "--frames: expected a whole number in 0..1000000, got \"-1\""},
        {{"--frames", "99999999999999999999"},
         "--frames: expected a whole number in 0..1000000, got \"99999999999999999999\""},
        {{"--headless=yes"}, "--headless: takes no value, got \"yes\""},
        {{"--window", "10x10"}, "--window: expected WIDTHxHEIGHT of 64..16384, got \"10x10\""},
        {{"Main"}, "unknown option \"Main\""},
        {{"--sceen=Main"}, "unknown option \"--sceen=Main\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A new object for each row keeps options set by one row from affecting the next.
        CommandLine line;
        std::string error;
        EXPECT_FALSE(line.Parse(c.args, error));
        // Comparing the whole string also catches extra text around the message.
        EXPECT_EQ(error, c.message);
    }
}

TEST(CommandLine, HelpNamesEveryOptionTheControlsAndTheAssetsVariable) {
    const std::string help = CommandLine::Help();
    // A plain substring search that does not stop at a miss, so one run lists every missing word.
    for (const char* word : {"--scene",  "--headless",  "--frames",     "--dt",
                             "--seed",   "--autopilot", "--settings",   "--screenshot",
                             "--report", "--window",    "--fullscreen", "--verbose",
                             "--assets", "--help",      "--version",    "TOWERTINT_ASSETS",
                             "W A S D",  "Esc",         "F11",          "F3",
                             "F5",       "Enter",       "gamepad"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}
