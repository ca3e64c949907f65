/*
 * Checks SettingsStore through its public calls and through the real files it leaves on disk. The
 * fixture gives its tests a fresh temporary folder, and a restart is played by building a second
 * store on the same path, so whatever that store returns must have come from the file. Damage,
 * failed saves and killed writers are staged with plain file and process calls, and the store's
 * complaints are read by capturing stderr around the constructor or a setter. The change count and
 * the current store are shared by the whole process, so tests that touch them compare against a
 * starting value or put the state back.
 */
#include "platform/core/SettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using Platform::SettingsStore;

// Reads in binary so that NULs and line endings arrive unchanged. A file that cannot be opened
// gives an empty string, the same as an empty file, so existence has to be checked separately
// where it matters.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole content. The length comes from the string and not from a terminator, so bytes
// after an embedded NUL are written too. The stream closes on return, so a store built next sees
// the full file.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Names in `folder` that start with `prefix`, sorted.
std::vector<std::string> NamesStartingWith(const fs::path& folder, const std::string& prefix) {
    // The prefix decides what is caught: "settings.json" also matches the settings file itself,
    // while "settings.json." matches just its temporary and set-aside companions. The iterator
    // throws if the folder is missing or is not a directory.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Counts newline characters, so text without a final newline has its last line left out. Tests use
// it as the number of warnings, which relies on each warning being one terminated line.
std::size_t CountLines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A pid that belonged to a process that has already exited and been reaped.
pid_t DeadPid() {
    const pid_t pid = fork();
    // The child leaves through _exit so that it runs no exit handlers and does not flush output
    // buffers copied from the test process.
    if (pid == 0)
        _exit(0);
    // Without this wait the child would stay a zombie, and its pid would still count as existing.
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

// Every byte value once, in order.
std::string AllBytes() {
    // The counter is an int because a char could not reach 256 to end the loop.
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// A megabyte mixing plain text, escapes, multi-byte UTF-8 and NULs.
std::string LongMixedText() {
    // The NUL is appended as its own string because building from a literal stops at the first
    // NUL. One chunk is 25 bytes: 17 of ASCII, 3 and 4 for the two multi-byte characters, and 1
    // for the NUL.
    const std::string chunk =
        std::string("tower \"tint\" \\ \n\t\xe5\xa1\x94\xf0\x9f\x8e\xaf") + std::string(1, '\0');
    // Whole chunks are added until the size reaches 1048576, so the text is never cut inside a
    // character. With 25-byte chunks that takes 41944 of them, or 1048600 bytes.
    std::string text;
    while (text.size() < (1u << 20))
        text += chunk;
    return text;
}

// Owns a unique folder per test. Files made under dir_ need no cleanup of their own, and tests
// cannot see each other's leftovers.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, which is why the template is a
        // modifiable string ending in them.
        std::string folder = (fs::temp_directory_path() / "towertint-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        // Set only once the folder exists. If the assertion above fails, dir_ stays empty and
        // TearDown has no path to delete.
        dir_ = folder;
        file_ = dir_ / "settings.json";
    }
    void TearDown() override {
        // The error_code overload does not throw on a file system error, so a failed cleanup does
        // not turn into a test failure.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    fs::path file_;
};

// One key and value that must survive a round trip. The name is for failure messages only, since
// the key or value may be unprintable.
struct StringCase {
    const char* name;
    std::string key;
    std::string value;
};

std::vector<StringCase> StringCases() {
    // Strings with embedded NULs are given an explicit length, for example 12 for "before", NUL
    // and "after". The marker cases check that text which merely looks encoded is not decoded:
    // "~bytes:00" must come back as those nine characters, not as one NUL byte. Hex 61 is the
    // letter a, so the keys "~bytes:61" and "a" would collide if a literal key were mistaken for
    // an encoded one.
    return {
        {"empty", "s.empty", ""},
        {"plain", "s.plain", "Player One"},
        {"quotes", "s.quotes", "say \"hi\" and 'bye'"},
        {"backslashes", "s.backslashes", "C:\\towers\\\\tint\\"},
        {"newlines and tabs", "s.newlines", "a\nb\r\nc\td\n"},
        {"embedded NUL", "s.nul", std::string("before\0after", 12)},
        {"only NULs", "s.nuls", std::string(4, '\0')},
        {"control characters", "s.control", "\x01\x1f\x7f\x1b[0m"},
        {"accented", "s.accented", "h\xc3\xa9llo w\xc3\xb6rld"},
        {"CJK", "s.cjk", "\xe5\xa1\x94\xe3\x81\xae\xe8\x89\xb2"},
        {"emoji", "s.emoji", "\xf0\x9f\x8e\xaf\xf0\x9f\x8f\xb0"},
        {"invalid bytes ff fe", "s.fffe", "\xff\xfe"},
        {"cut-off sequence", "s.c3", "\xc3"},
        {"overlong slash", "s.overlong", "\xc0\xaf"},
        {"lone surrogate", "s.surrogate", "\xed\xa0\x80"},
        {"past U+10FFFF", "s.toohigh", "\xf4\x90\x80\x80"},
        {"invalid inside text", "s.mixed", "ok\xffok\xc3"},
        {"looks like hex marker", "s.marker", "~bytes:00"},
        {"marker with bad hex", "s.markerbad", "~bytes:zz"},
        {"bare marker", "s.markerbare", "~bytes:"},
        // Unusual keys.
        {"key with spaces and quotes", "a \"quoted\" key", "v1"},
        {"key with newline", "multi\nline", "v2"},
        {"key with NUL", std::string("nul\0key", 7), "v3"},
        {"CJK key", "\xe5\xa1\x94", "v4"},
        {"invalid-byte key", "\xff", "v5"},
        {"key that is an encoded form of another", "~bytes:61", "v6"},
        {"key that the encoded form decodes to", "a", "v7"},
        // Long values last, so the earlier saves stay small.
        {"every byte", "s.allbytes", AllBytes()},
        {"1 MB mixed", "s.long", LongMixedText()},
        {"1 MB invalid", "s.longinvalid", std::string(1u << 20, '\xfe')},
    };
}

// All the keys live in one store together, so this also shows that no key overwrites another. The
// writing store is destroyed before the first reading store is built.
TEST_F(SettingsStoreTest, StringsComeBackExactlyAfterRestart) {
    const auto cases = StringCases();
    {
        SettingsStore store(file_);
        for (const auto& c : cases)
            ASSERT_TRUE(store.SetString(c.key, c.value)) << c.name;
    }
    // Twice: the second time checks that what was loaded is saved back unchanged.
    for (int restart = 0; restart < 2; ++restart) {
        SettingsStore store(file_);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(store.HasKey(c.key));
            // The sizes are compared first to give a readable number on failure. The content is
            // compared through a bool so that a mismatch does not print a megabyte of text.
            const std::string got = store.GetString(c.key, "<default>");
            EXPECT_EQ(got.size(), c.value.size());
            EXPECT_TRUE(got == c.value);
        }
        // Writes a changed value (absent to 0, then 0 to 1) to force a save, because setting an
        // unchanged value would leave the file alone. The save after the first reload is what the
        // second pass reads.
        ASSERT_TRUE(store.SetInt("restart", restart));
    }
}

TEST_F(SettingsStoreTest, IntsComeBackAfterRestart) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"min", INT_MIN}, {"max", INT_MAX}, {"zero", 0}, {"minus one", -1}, {"one", 1}, {"big", 1 << 30},
    };
    {
        SettingsStore store(file_);
        for (const auto& [key, value] : cases)
            ASSERT_TRUE(store.SetInt(key, value));
    }
    SettingsStore store(file_);
    // The default 12345 is not among the stored values, so a lost key cannot pass as a match.
    for (const auto& [key, value] : cases)
        EXPECT_EQ(store.GetInt(key, 12345), value) << key;
}

TEST_F(SettingsStoreTest, AbsentKeysGiveDefaultsAndReadsNeverCreateTheFile) {
    SettingsStore store(file_);
    EXPECT_EQ(store.GetInt("volume", 7), 7);
    // Asking again with another default shows that the first default was not remembered as a
    // value.
    EXPECT_EQ(store.GetInt("volume", INT_MIN), INT_MIN);
    EXPECT_EQ(store.GetString("name", "Guest"), "Guest");
    EXPECT_EQ(store.GetString("name", ""), "");
    EXPECT_FALSE(store.HasKey("volume"));
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_EQ(store.Path(), file_);
}

// Ints and strings are separate maps under one set of names: a lookup of the wrong kind gives the
// default and converts nothing, so the string "12" does not read as an int. HasKey and DeleteKey,
// by contrast, cover both kinds at once.
TEST_F(SettingsStoreTest, IntsAndStringsOfTheSameNameAreSeparate) {
    {
        SettingsStore store(file_);
        ASSERT_TRUE(store.SetInt("only int", 5));
        ASSERT_TRUE(store.SetString("only string", "12"));
        ASSERT_TRUE(store.SetInt("both", 1));
        ASSERT_TRUE(store.SetString("both", "one"));
    }
    SettingsStore store(file_);
    EXPECT_EQ(store.GetInt("only int", -1), 5);
    EXPECT_EQ(store.GetString("only int", "d"), "d");
    EXPECT_EQ(store.GetInt("only string", -1), -1);
    EXPECT_EQ(store.GetString("only string", "d"), "12");
    EXPECT_EQ(store.GetInt("both", -1), 1);
    EXPECT_EQ(store.GetString("both", "d"), "one");

    ASSERT_TRUE(store.DeleteKey("both"));
    EXPECT_FALSE(store.HasKey("both"));
    SettingsStore reloaded(file_);
    EXPECT_FALSE(reloaded.HasKey("both"));
    EXPECT_TRUE(reloaded.HasKey("only int"));
    EXPECT_TRUE(reloaded.HasKey("only string"));
}

TEST(SettingsStoreChanges, TheChangeCountMovesOnChangesAndNotOnReadsOrRepeats) {
    // An empty path keeps the store in memory, so no fixture folder is needed.
    SettingsStore store{fs::path{}};
    // The count is static and other tests move it as well, so only differences from this point
    // mean anything.
    const std::uint64_t start = SettingsStore::ChangeCount();
    store.GetInt("musicEnabled", 1);
    EXPECT_EQ(SettingsStore::ChangeCount(), start) << "reading changes nothing";
    store.SetInt("musicEnabled", 0);
    const std::uint64_t afterSet = SettingsStore::ChangeCount();
    EXPECT_NE(afterSet, start);
    store.SetInt("musicEnabled", 0);
    EXPECT_EQ(SettingsStore::ChangeCount(), afterSet) << "the same value again is no change";
    store.DeleteKey("musicEnabled");
    EXPECT_NE(SettingsStore::ChangeCount(), afterSet);
    const std::uint64_t beforeSwitch = SettingsStore::ChangeCount();
    // The store is a local, and SetCurrent keeps a pointer to it, so the current store must be
    // reset before this scope ends.
    SettingsStore::SetCurrent(&store);
    SettingsStore::SetCurrent(nullptr);
    EXPECT_NE(SettingsStore::ChangeCount(), beforeSwitch) << "another current store may hold other values";
}

// The empty key is rejected by the setters and by DeleteKey, reads treat it as absent, and a
// refused write does not create the file.
TEST_F(SettingsStoreTest, EmptyKeyIsRefused) {
    SettingsStore store(file_);
    EXPECT_FALSE(store.SetInt("", 1));
    EXPECT_FALSE(store.SetString("", "x"));
    EXPECT_FALSE(store.DeleteKey(""));
    EXPECT_FALSE(store.HasKey(""));
    EXPECT_EQ(store.GetInt("", 3), 3);
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(SettingsStoreTest, FileIsVersionedJsonWithReadableText) {
    SettingsStore store(file_);
    ASSERT_TRUE(store.SetString("name", "J\xc3\xb6rg \xe5\xa1\x94"));
    ASSERT_TRUE(store.SetString("raw", "\xff"));
    ASSERT_TRUE(store.SetInt("volume", 7));

    const std::string text = ReadFile(file_);
    EXPECT_NE(text.find("J\xc3\xb6rg \xe5\xa1\x94"), std::string::npos) << "valid UTF-8 is stored as it is";
    const auto doc = nlohmann::json::parse(text);
    EXPECT_EQ(doc.at("version"), 1);
    EXPECT_EQ(doc.at("ints").at("volume"), 7);
    EXPECT_EQ(doc.at("strings").at("name"), "J\xc3\xb6rg \xe5\xa1\x94");
    // A string that is not valid UTF-8 cannot be stored as JSON text directly, so it is kept as a
    // marker followed by lower-case hex: the single byte 0xff becomes "~bytes:ff".
    EXPECT_EQ(doc.at("strings").at("raw"), "~bytes:ff");
}

TEST_F(SettingsStoreTest, SettingTheSameValueAgainDoesNotRewriteTheFile) {
    SettingsStore store(file_);
    ASSERT_TRUE(store.SetInt("volume", 3));
    ASSERT_TRUE(store.SetString("name", "A"));
    struct stat before {};
    ASSERT_EQ(stat(file_.c_str(), &before), 0);
    ASSERT_TRUE(store.SetInt("volume", 3));
    ASSERT_TRUE(store.SetString("name", "A"));
    // Deleting a key that does not exist succeeds without a save while the disk matches memory.
    // The failed-save test covers the opposite case, where the same call tries to write again.
    ASSERT_TRUE(store.DeleteKey("never set"));
    struct stat after {};
    ASSERT_EQ(stat(file_.c_str(), &after), 0);
    // Each save renames a new file into place, so an untouched file keeps its inode.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(SettingsStoreTest, CreatesMissingFolders) {
    // Neither "a" nor "b" exists, so the save has to create more than one level.
    const fs::path nested = dir_ / "a" / "b" / "settings.json";
    {
        SettingsStore store(nested);
        ASSERT_TRUE(store.SetInt("volume", 4));
    }
    EXPECT_EQ(SettingsStore(nested).GetInt("volume", 0), 4);
}

// How a case prepares the settings file before the store loads it.
struct DamageCase {
    const char* name;
    std::function<void(const fs::path& file)> damage;
};

// A file the store wrote, with volume 5 and name "value-one".
std::string GoodFileText(const fs::path& scratch) {
    {
        SettingsStore store(scratch);
        store.SetInt("volume", 5);
        store.SetString("name", "value-one");
    }
    std::string text = ReadFile(scratch);
    fs::remove(scratch);
    return text;
}

// Changes the first match only. A missing match is a test failure, since an edit that changed
// nothing would let its case pass without testing anything. EXPECT is used because a fatal ASSERT
// cannot appear in a function that returns a value.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Covers content that does not parse, and valid JSON whose top level is not an object. An empty
// file counts as damaged, unlike an absent one, which is simply a store with no settings yet.
TEST_F(SettingsStoreTest, DamagedFileIsKeptAsideAndStoreStartsFromDefaults) {
    const std::string good = GoodFileText(dir_ / "good.json");
    const std::vector<DamageCase> cases = {
        {"empty file", [](const fs::path& f) { WriteFile(f, ""); }},
        {"truncated to half", [&](const fs::path& f) { WriteFile(f, good.substr(0, good.size() / 2)); }},
        {"last brace lost", [&](const fs::path& f) { WriteFile(f, good.substr(0, good.rfind('}'))); }},
        {"garbage bytes",
         [](const fs::path& f) { WriteFile(f, std::string("\x00\xff\x13garbage\x80", 11)); }},
        {"JSON array", [](const fs::path& f) { WriteFile(f, "[1, 2, 3]\n"); }},
        {"a number", [](const fs::path& f) { WriteFile(f, "3\n"); }},
        {"nested past the bound", [](const fs::path& f) { WriteFile(f, std::string(100000, '[')); }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case means the search for set-aside files starts from none, so finding
        // exactly one proves this load made it.
        const fs::path folder = dir_ / c.name;
        fs::create_directory(folder);
        const fs::path file = folder / "settings.json";
        c.damage(file);
        const bool wasFolder = fs::is_directory(file);
        const std::string original = wasFolder ? "" : ReadFile(file);

        // The warning is printed by the constructor, so the capture has to surround it. Captures
        // cannot be nested, and each one must be collected before the next begins.
        testing::internal::CaptureStderr();
        SettingsStore store(file);
        const std::string warning = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(store.HasKey("volume"));
        EXPECT_FALSE(store.HasKey("name"));
        EXPECT_EQ(store.GetInt("volume", 99), 99);

        const auto aside = NamesStartingWith(folder, "settings.json.damaged-");
        ASSERT_EQ(aside.size(), 1u);
        // The damaged file is moved and not copied, which leaves the path free for the next save.
        EXPECT_FALSE(fs::exists(file));
        if (wasFolder) {
            EXPECT_EQ(ReadFile(folder / aside[0] / "inside.txt"), "kept");
        } else {
            EXPECT_TRUE(ReadFile(folder / aside[0]) == original);
        }

        // One line has to name both the settings path and the new location, so that a reader of
        // the log can find the old data.
        EXPECT_EQ(CountLines(warning), 1u) << warning;
        EXPECT_NE(warning.find(file.string()), std::string::npos) << warning;
        EXPECT_NE(warning.find((folder / aside[0]).string()), std::string::npos) << warning;

        // After the first save the path holds a good file again: loading it is silent and no
        // second copy is set aside.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(store.SetInt("after", 1));
        SettingsStore reloaded(file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(reloaded.GetInt("after", 0), 1);
        EXPECT_EQ(NamesStartingWith(folder, "settings.json.damaged-").size(), 1u);
    }
}

// A JSON object edited by hand is read: the checksum, format and version do not matter, and an
// entry of the wrong kind keeps its default alone, with one warning, while the others are read.
TEST_F(SettingsStoreTest, HandEditedFileIsReadEntryByEntry) {
    const std::string good = GoodFileText(dir_ / "good.json");
    struct Edit {
        std::string name;
        std::string text;
        int volume;        // -1: absent
        std::string name2; // "?": absent
        // Lines expected on stderr while loading. An unusable section counts once, not once per
        // entry in it.
        std::size_t warnings;
    };
    // Removes one top-level key by parsing and writing the document again, which leaves the
    // remaining entries with the same values.
    auto without = [&](const char* key) {
        auto doc = nlohmann::json::parse(good);
        doc.erase(key);
        return doc.dump(2);
    };
    // The large int is 4294967301, which is 2^32 + 5. Cut down to 32 bits it would be 5, the value
    // it replaced, so expecting it to be absent tells rejection from silent wrapping. "~bytes:4"
    // has an odd number of hex digits and cannot be decoded. A top-level "volume" lies outside the
    // "ints" section, so it is ignored without a warning.
    const std::vector<Edit> cases = {
        {"value changed by hand", Replace(good, "value-one", "value-two"), 5, "value-two", 0},
        {"key added by hand", Replace(good, "\"volume\": 5", "\"volume\": 5, \"tutorialDone\": 1"), 5,
         "value-one", 0},
        {"checksum missing", without("checksum"), 5, "value-one", 0},
        {"format and version missing", without("format"), 5, "value-one", 0},
        {"newer version", Replace(good, "\"version\": 1", "\"version\": 2"), 5, "value-one", 0},
        {"only a strings object", R"({"strings": {"name": "Bo"}})", -1, "Bo", 0},
        {"JSON of another shape", "{\"volume\": 3}\n", -1, "?", 0},
        {"int too large", Replace(good, "\"volume\": 5", "\"volume\": 4294967301"), -1, "value-one", 1},
        {"int became text", Replace(good, "\"volume\": 5", "\"volume\": \"5\""), -1, "value-one", 1},
        {"bad hex after marker", Replace(good, "\"value-one\"", "\"~bytes:4\""), 5, "?", 1},
        {"strings not an object", R"({"ints": {"volume": 5}, "strings": ["name"]})", 5, "?", 1},
    };
    for (const Edit& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / c.name;
        fs::create_directory(folder);
        const fs::path file = folder / "settings.json";
        WriteFile(file, c.text);
        testing::internal::CaptureStderr();
        SettingsStore store(file);
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_EQ(store.GetInt("volume", -1), c.volume);
        EXPECT_EQ(store.GetString("name", "?"), c.name2);
        EXPECT_EQ(CountLines(warning), c.warnings) << warning;
        // An object with bad entries is still readable, so it stays where it is, unlike the
        // damaged files of the previous test.
        EXPECT_TRUE(NamesStartingWith(folder, "settings.json.damaged-").empty()) << "nothing is set aside";
        // The next save writes a whole file again, which reads back without a word.
        EXPECT_TRUE(store.SetInt("after", 1));
        testing::internal::CaptureStderr();
        SettingsStore reloaded(file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(reloaded.GetInt("after", 0), 1);
        // The save wrote every entry that was loaded, not just the new one, while an entry that
        // was rejected stays absent.
        EXPECT_EQ(reloaded.GetString("name", "?"), c.name2);
    }
}

// Something that is not a regular file at the settings path is never moved or replaced.
TEST_F(SettingsStoreTest, AFolderOrFifoInThePlaceIsLeftAloneAndSavesSayWhy) {
    const fs::path folderCase = dir_ / "folder" / "settings.json";
    fs::create_directories(folderCase);
    WriteFile(folderCase / "inside.txt", "kept");
    const fs::path fifoCase = dir_ / "fifo.json";
    // Opening a FIFO for reading normally blocks until a writer appears, so a store that opened
    // the path without checking its type would hang here. The symlink case checks that the type is
    // taken from the link's target.
    ASSERT_EQ(::mkfifo(fifoCase.c_str(), 0600), 0);
    const fs::path linkCase = dir_ / "link-to-fifo.json";
    fs::create_symlink(fifoCase, linkCase);
    for (const fs::path& file : {folderCase, fifoCase, linkCase}) {
        SCOPED_TRACE(file.string());
        testing::internal::CaptureStderr();
        SettingsStore store(file);
        EXPECT_FALSE(store.SetInt("volume", 3));
        const std::string warnings = testing::internal::GetCapturedStderr();
        // The two lines cover the load and the one failed save together.
        EXPECT_EQ(CountLines(warnings), 2u) << warnings;
        EXPECT_NE(warnings.find(file.string()), std::string::npos) << warnings;
        EXPECT_EQ(store.GetInt("volume", 0), 3) << "kept for the session";
    }
    EXPECT_EQ(ReadFile(folderCase / "inside.txt"), "kept");
    EXPECT_TRUE(NamesStartingWith(dir_ / "folder", "settings.json.").empty());
    // symlink_status does not follow links, so it reports what stands at the path itself. A save
    // that had renamed a file over it would show up as a regular file.
    EXPECT_EQ(fs::symlink_status(fifoCase).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::symlink_status(linkCase).type(), fs::file_type::symlink);
}

// A settings path that is a symlink to a regular file updates that file and keeps the link.
TEST_F(SettingsStoreTest, ASymlinkToARegularFileUpdatesItsTarget) {
    const fs::path real = dir_ / "elsewhere" / "real.json";
    fs::create_directories(real.parent_path());
    { SettingsStore(real).SetString("name", "Ann"); }
    // The link and its target are in different folders, so a rename onto the link path would
    // replace the link and leave the target with its old content.
    const fs::path link = dir_ / "settings.json";
    fs::create_symlink(real, link);
    SettingsStore store(link);
    EXPECT_EQ(store.GetString("name", ""), "Ann");
    EXPECT_TRUE(store.SetInt("volume", 7));
    EXPECT_EQ(fs::symlink_status(link).type(), fs::file_type::symlink);
    // Opening the target by its own path proves that the new value went through the link.
    EXPECT_EQ(SettingsStore(real).GetInt("volume", 0), 7);
    EXPECT_TRUE(NamesStartingWith(dir_, "settings.json.").empty());
}

TEST_F(SettingsStoreTest, SecondDamagedFileDoesNotOverwriteTheFirst) {
    WriteFile(file_, "first");
    // One capture spans both loads, as the warnings are not under test here and would only clutter
    // the output.
    testing::internal::CaptureStderr();
    { SettingsStore store(file_); }
    WriteFile(file_, "second");
    { SettingsStore store(file_); }
    testing::internal::GetCapturedStderr();

    const auto aside = NamesStartingWith(dir_, "settings.json.damaged-");
    ASSERT_EQ(aside.size(), 2u);
    // The contents are sorted because the order of the set-aside names need not follow the order
    // in which the files were damaged.
    std::vector<std::string> contents = {ReadFile(dir_ / aside[0]), ReadFile(dir_ / aside[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

TEST_F(SettingsStoreTest, TemporaryFilesOfDeadWritersAreRemovedOnLoad) {
    {
        SettingsStore store(file_);
        ASSERT_TRUE(store.SetInt("volume", 6));
    }
    // Temporary names carry the writer's pid. Both files here hold unfinished JSON, so whether the
    // pid is alive is the only thing that can explain why one is removed and the other stays.
    const std::string dead = "settings.json.tmp-" + std::to_string(DeadPid()) + "-0";
    const std::string live = "settings.json.tmp-" + std::to_string(getpid()) + "-999999";
    WriteFile(dir_ / dead, "{\"half written");
    WriteFile(dir_ / live, "{\"being written");

    testing::internal::CaptureStderr();
    SettingsStore store(file_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(store.GetInt("volume", 0), 6);
    EXPECT_FALSE(fs::exists(dir_ / dead));
    EXPECT_TRUE(fs::exists(dir_ / live)) << "a live process may still be about to rename it";
}

TEST_F(SettingsStoreTest, OnlyATemporaryFileMeansNoSettingsYet) {
    WriteFile(dir_ / ("settings.json.tmp-" + std::to_string(DeadPid()) + "-0"), "{\"half");
    testing::internal::CaptureStderr();
    SettingsStore store(file_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(store.HasKey("volume"));
    // The prefix has no trailing dot, so this rules out the leftover, a set-aside copy and a newly
    // made settings file together.
    EXPECT_TRUE(NamesStartingWith(dir_, "settings.json").empty());
}

// Steps run in the order setUp, load, breakAfterLoad, failed saves, repair. Splitting them lets a
// case choose whether the obstacle is there before the load or appears after it.
struct WriteFailureCase {
    const char* name;
    // Returns the settings path; may arrange for saves to fail after the store is made.
    std::function<fs::path(const fs::path& folder)> setUp;
    std::function<void(const fs::path& file)> breakAfterLoad;
    std::function<void(const fs::path& file)> repair;
};

TEST_F(SettingsStoreTest, FailedSaveReturnsFalseAndKeepsTheValueInMemory) {
    const std::vector<WriteFailureCase> cases = {
        {"folder is a regular file",
         [](const fs::path& folder) {
             WriteFile(folder / "blocker", "not a folder");
             return folder / "blocker" / "settings.json";
         },
         [](const fs::path&) {},
         [](const fs::path& file) {
             fs::remove(file.parent_path());
             fs::create_directory(file.parent_path());
         }},
        {"non-empty folder appeared at the file's place",
         [](const fs::path& folder) { return folder / "settings.json"; },
         [](const fs::path& file) {
             fs::create_directory(file);
             WriteFile(file / "inside.txt", "x");
         },
         [](const fs::path& file) { fs::remove_all(file); }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / c.name;
        fs::create_directory(folder);
        const fs::path file = c.setUp(folder);

        testing::internal::CaptureStderr();
        SettingsStore store(file);
        c.breakAfterLoad(file);
        // A path that cannot hold a file yet reads as having no settings. The load stays silent
        // and the trouble is reported by the first save.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing is wrong until a save";

        testing::internal::CaptureStderr();
        EXPECT_FALSE(store.SetInt("volume", 3));
        EXPECT_FALSE(store.SetString("name", "Ann"));
        // The disk is behind memory, so setting the same value must try again.
        EXPECT_FALSE(store.SetInt("volume", 3));
        // Nothing changes in memory, yet this call also retries the pending save and reports its
        // failure.
        EXPECT_FALSE(store.DeleteKey("absent"));
        const std::string warnings = testing::internal::GetCapturedStderr();

        EXPECT_EQ(store.GetInt("volume", 0), 3);
        EXPECT_EQ(store.GetString("name", ""), "Ann");
        // Each of the four calls above tried to save and gave one line.
        EXPECT_EQ(CountLines(warnings), 4u) << warnings;
        EXPECT_NE(warnings.find(file.string()), std::string::npos) << warnings;
        // In the first case the parent is a regular file, and listing it as a folder would throw.
        // Where it is a folder, a failed save must have removed its temporary file.
        if (fs::is_directory(file.parent_path())) {
            EXPECT_TRUE(NamesStartingWith(file.parent_path(), "settings.json.tmp-").empty());
        }

        c.repair(file);
        // One successful save writes all of memory, which is why "name" is also found after the
        // reload though only "volume" was set again.
        EXPECT_TRUE(store.SetInt("volume", 3)) << "same value, but the disk never got it";
        SettingsStore reloaded(file);
        EXPECT_EQ(reloaded.GetInt("volume", 0), 3);
        EXPECT_EQ(reloaded.GetString("name", ""), "Ann");
    }
}

TEST_F(SettingsStoreTest, CurrentStoreIsInMemoryUntilOneIsSet) {
    // Starts from a known state, whatever ran earlier in the process.
    SettingsStore::SetCurrent(nullptr);
    SettingsStore& fallback = SettingsStore::Current();
    EXPECT_TRUE(fallback.Path().empty());
    EXPECT_TRUE(fallback.SetInt("current.test.int", 11));
    EXPECT_TRUE(fallback.SetString("current.test.string", "x"));
    EXPECT_EQ(SettingsStore::Current().GetInt("current.test.int", 0), 11);
    // The in-memory fallback is one lasting object: it keeps its values between calls and while
    // another store is current.
    EXPECT_EQ(&SettingsStore::Current(), &fallback);

    SettingsStore store(file_);
    SettingsStore::SetCurrent(&store);
    EXPECT_EQ(&SettingsStore::Current(), &store);
    EXPECT_TRUE(SettingsStore::Current().SetInt("volume", 2));
    // A separate store reads the file, which shows that the write through Current() reached the
    // disk.
    EXPECT_EQ(SettingsStore(file_).GetInt("volume", 0), 2);

    SettingsStore::SetCurrent(nullptr);
    EXPECT_EQ(&SettingsStore::Current(), &fallback);
    EXPECT_FALSE(SettingsStore::Current().HasKey("volume"));
    // The fallback outlives this test, so its keys are removed to keep later tests from seeing
    // them.
    EXPECT_TRUE(fallback.DeleteKey("current.test.int"));
    EXPECT_TRUE(fallback.DeleteKey("current.test.string"));
}

TEST_F(SettingsStoreTest, EmptyPathStoreNeverTouchesTheDisk) {
    const fs::path before = fs::current_path();
    // Working inside the empty folder means a stray file with a relative name would land there and
    // fail the final check. The old directory is restored before TearDown deletes this one.
    fs::current_path(dir_);
    {
        SettingsStore store{fs::path{}};
        EXPECT_TRUE(store.SetString("name", "Ann"));
        EXPECT_TRUE(store.SetInt("volume", 1));
        EXPECT_EQ(store.GetString("name", ""), "Ann");
        EXPECT_TRUE(store.DeleteKey("name"));
        EXPECT_FALSE(store.HasKey("name"));
    }
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(dir_));
}

// A writer killed at a random moment leaves either an older or a newer whole file.
TEST_F(SettingsStoreTest, KilledWriterNeverLeavesAHalfWrittenFile) {
    // The sizes range from empty to about 400 KB, so a kill can land at different stages of a
    // save. Being distinct, the values also let a mixture of two be recognised as unknown. The cut
    // at 200000 bytes falls after exactly 8000 chunks of 25, so that value stays valid UTF-8.
    const std::vector<std::string> values = {
        "initial",
        "",
        "short",
        std::string(400000, 'x') + "end",
        LongMixedText().substr(0, 200000),
        std::string(60000, '\xff'),
        std::string(100000, 'y'),
        std::string("quote\"back\\slash\nNUL\0.", 22),
    };
    {
        SettingsStore store(file_);
        ASSERT_TRUE(store.SetString("k", values[0]));
    }

    // The fixed seed repeats the same delays on each run with the same library, though where a
    // kill lands still depends on scheduling.
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> delayMicroseconds(0, 5000);
    constexpr int kRounds = 200;
    int killedMidSave = 0;
    int changed = 0;
    std::string previous = values[0];

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The pipe tells the parent that the child has loaded its store, so the delay is measured
        // from the start of the save loop and not from the fork.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            SettingsStore store(file_);
            const char byte = 1;
            if (write(ready[1], &byte, 1) != 1)
                _exit(2);
            // Starting at the round number varies which values are being written: round 9 begins
            // with index 9 % 8 = 1. The loop ends only by a kill or through _exit, so the child
            // never returns into the test framework.
            for (std::size_t i = static_cast<std::size_t>(round);; ++i)
                if (!store.SetString("k", values[i % values.size()]))
                    _exit(3);
        }
        // With the parent's write end closed, a child that dies early gives end of file, so the
        // read returns 0 instead of blocking forever.
        close(ready[1]);
        char byte = 0;
        const bool started = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        kill(child, SIGKILL);
        int status = 0;
        // The child must be reaped before the next load, because its temporary file is removed
        // only once its pid is dead.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(started);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "writer stopped by itself: " << status;

        // This has to be counted before the store is built, since loading removes the leftover. It
        // is only reported, as a given kill may fall between two saves.
        if (!NamesStartingWith(dir_, "settings.json.tmp-").empty())
            ++killedMidSave;

        testing::internal::CaptureStderr();
        SettingsStore store(file_);
        const std::string warnings = testing::internal::GetCapturedStderr();
        ASSERT_EQ(warnings, "");
        ASSERT_TRUE(store.HasKey("k"));
        const std::string value = store.GetString("k", "<missing>");
        // Any listed value is accepted, because the kill may come before or after the rename. A
        // truncated or mixed value would match none of them.
        ASSERT_TRUE(std::find(values.begin(), values.end(), value) != values.end())
            << "unknown value of " << value.size() << " bytes";
        ASSERT_TRUE(NamesStartingWith(dir_, "settings.json.damaged-").empty());
        ASSERT_TRUE(NamesStartingWith(dir_, "settings.json.tmp-").empty());
        if (value != previous)
            ++changed;
        previous = value;
    }
    std::cout << "[          ] " << kRounds << " kills: " << killedMidSave << " during a save, " << changed
              << " changed the value\n";
}

} // namespace
