// Files parsed ahead on the side: the loader gets the very document it would have parsed, only
// for the text it has just read, once, and nothing from a set that was stopped.
#include "platform/core/JsonAhead.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Platform::JsonAhead;

// A scratch folder of the test's own with three files.
struct Files {
    fs::path dir = fs::temp_directory_path() / ("towertint-jsonahead-" + std::to_string(::getpid()));
    std::string scene = R"({"scene":"S","objects":[{"id":"a","position":[1,2,3]}]})";
    std::string bad = R"({"scene": )";
    std::string changed = R"({"v":1})";
    Files() {
        fs::create_directories(dir);
        Write("scene.json", scene);
        Write("bad.json", bad);
        Write("changed.json", changed);
    }
    ~Files() {
        JsonAhead::Stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Write(const char* name, const std::string& text) const { std::ofstream(dir / name) << text; }
    fs::path operator/(const char* name) const { return dir / name; }
};

void WaitForHelper() {
    for (int wait = 0; wait < 1000000 && !JsonAhead::Finished(); ++wait)
        std::this_thread::yield();
    ASSERT_TRUE(JsonAhead::Finished());
}

TEST(JsonAhead, GivesTheDocumentOfTheTextJustReadOnceAndNothingForOtherText) {
    Files f;
    JsonAhead::Start({f / "scene.json", f / "bad.json", f / "changed.json"});
    WaitForHelper();
    f.Write("changed.json", R"({"v":2})"); // changed after the helper read it

    struct Case {
        const char* what;
        fs::path file;
        std::string text;
        bool taken;
    };
    const Case cases[] = {
        {"a file parsed ahead, as read now", f / "scene.json", f.scene, true},
        {"the same file again: taken already", f / "scene.json", f.scene, false},
        {"a file that does not parse: left to the loader", f / "bad.json", f.bad, false},
        {"a file changed since: the loader parses the new text", f / "changed.json", R"({"v":2})", false},
        {"a file not in the set", f / "other.json", f.scene, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json doc;
        EXPECT_EQ(JsonAhead::Take(c.file, c.text, doc), c.taken);
        if (c.taken) {
            EXPECT_EQ(doc, nlohmann::json::parse(c.text));
        }
    }
    EXPECT_EQ(JsonAhead::TakenCount(), 1);

    JsonAhead::Stop();
    nlohmann::json doc;
    JsonAhead::Start({f / "scene.json"});
    JsonAhead::Stop(); // stopped before the loader asked: nothing is handed out
    EXPECT_FALSE(JsonAhead::Take(f / "scene.json", f.scene, doc));
}

} // namespace
