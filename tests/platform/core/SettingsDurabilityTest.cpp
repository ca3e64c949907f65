// The settings file survives a writer killed at any moment and a full disk: afterwards every key
// reads either the value it had before the interrupted change or the new one (the file is always
// one whole save), and the game still starts on that file.
#include "platform/core/SettingsStore.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Platform::SettingsStore;

const std::vector<std::string> kKeys = {"volume",       "nickname",  "best.score",
                                        "\xe5\xa1\x94", "bytes\xff", "level"};

// What the store holds: ints and strings by key.
struct Contents {
    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
    bool operator==(const Contents&) const = default;
};

enum class Kind { SetInt, SetString, Delete };

struct Write {
    Kind kind;
    std::string key;
    int number = 0;
    std::string text;

    void ApplyTo(Contents& c) const {
        if (kind == Kind::SetInt) {
            c.ints[key] = number;
        } else if (kind == Kind::SetString) {
            c.strings[key] = text;
        } else {
            c.ints.erase(key);
            c.strings.erase(key);
        }
    }
    bool ApplyTo(SettingsStore& s) const {
        if (kind == Kind::SetInt)
            return s.SetInt(key, number);
        if (kind == Kind::SetString)
            return s.SetString(key, text);
        return s.DeleteKey(key);
    }
};

// A seeded sequence of writes: mostly short strings and ints, now and then a long string (up to
// `longest` bytes) so saves take a while and fill a small disk.
std::vector<Write> Plan(std::uint32_t seed, int count, std::size_t longest) {
    std::mt19937 random(seed);
    std::vector<Write> plan;
    for (int i = 0; i < count; ++i) {
        Write w;
        w.key = kKeys[random() % kKeys.size()];
        const unsigned pick = random() % 10;
        w.kind = pick < 4 ? Kind::SetInt : pick < 9 ? Kind::SetString : Kind::Delete;
        w.number = static_cast<int>(random());
        if (w.kind == Kind::SetString) {
            const std::size_t length = random() % 4 == 0 ? random() % longest : random() % 64;
            w.text.resize(length);
            for (char& c : w.text)
                c = static_cast<char>(random() % 256);
        }
        plan.push_back(std::move(w));
    }
    return plan;
}

Contents ReadBack(SettingsStore& s) {
    Contents c;
    for (const std::string& key : kKeys) {
        constexpr int kAbsent = -987654321;
        if (const int v = s.GetInt(key, kAbsent); v != kAbsent || s.GetInt(key, 0) == kAbsent)
            c.ints[key] = v;
        const std::string none = "<absent>";
        if (std::string v = s.GetString(key, none); v != none || s.GetString(key, "") == none)
            c.strings[key] = std::move(v);
    }
    return c;
}

std::vector<std::string> NamesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix))
            names.push_back(entry.path().filename().string());
    return names;
}

// Runs `towertint --headless --frames 1 --settings FILE` and returns its exit status (-1: it did
// not exit by itself).
int RunGame(const fs::path& settingsFile) {
    const fs::path program = fs::path(TT_BINARY_DIR) / "src/towertint";
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        execl(program.c_str(), program.c_str(), "--headless", "--frames", "1", "--settings",
              settingsFile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

struct KillTally {
    int rounds = 0;
    int midSave = 0;     // a temporary file was left behind: the kill hit a save
    int newValue = 0;    // the interrupted write had reached the disk
    int failedSaves = 0; // saves the writer reported as failed (full disk)
};

// Applies `plan` to the store at `file` from forked writers, each killed with SIGKILL after a
// random number of confirmed writes plus a random pause. After every kill a fresh store must read
// exactly the contents before the interrupted write or after it, with no warning and no damage.
void WriteWithKills(const fs::path& file, const std::vector<Write>& plan, std::mt19937& random,
                    KillTally& tally) {
    const fs::path folder = file.parent_path();
    Contents onDisk; // what a store opened now reads
    {
        SettingsStore s(file);
        onDisk = ReadBack(s);
    }
    std::size_t next = 0;
    while (next < plan.size()) {
        ++tally.rounds;
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            // A full disk makes the writer warn at every refused save; only the outcome matters here.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            SettingsStore store(file);
            for (std::size_t i = next; i < plan.size(); ++i) {
                const char saved = plan[i].ApplyTo(store) ? 1 : 0;
                if (write(pipeFds[1], &saved, 1) != 1)
                    _exit(2);
            }
            for (;;)
                pause();
        }
        close(pipeFds[1]);
        // Confirmations: one byte a write, 1 when it was saved.
        std::vector<char> confirmed;
        const std::size_t waitFor = random() % 12;
        while (confirmed.size() < waitFor && next + confirmed.size() < plan.size()) {
            char b = 0;
            if (read(pipeFds[0], &b, 1) != 1)
                break;
            confirmed.push_back(b);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "writer ended by itself: " << status;
        for (char b = 0; read(pipeFds[0], &b, 1) == 1;)
            confirmed.push_back(b);
        close(pipeFds[0]);
        if (!NamesStartingWith(folder, file.filename().string() + ".tmp-").empty())
            ++tally.midSave;

        // The writer's memory after the confirmed writes, and what its last successful save holds.
        Contents memory = onDisk;
        Contents saved = onDisk;
        for (std::size_t k = 0; k < confirmed.size(); ++k) {
            plan[next + k].ApplyTo(memory);
            if (confirmed[k])
                saved = memory;
            else
                ++tally.failedSaves;
        }
        const std::size_t interrupted = next + confirmed.size();
        Contents after = memory;
        if (interrupted < plan.size())
            plan[interrupted].ApplyTo(after);

        testing::internal::CaptureStderr();
        SettingsStore reopened(file);
        const std::string warnings = testing::internal::GetCapturedStderr();
        ASSERT_EQ(warnings, "") << "after write " << interrupted;
        ASSERT_TRUE(NamesStartingWith(folder, file.filename().string() + ".damaged-").empty());
        ASSERT_TRUE(NamesStartingWith(folder, file.filename().string() + ".tmp-").empty())
            << "temporary files of the killed writer are removed on load";
        const Contents found = ReadBack(reopened);
        for (const std::string& key : kKeys) {
            const bool oldInt = found.ints.count(key) == saved.ints.count(key) &&
                                (!found.ints.count(key) || found.ints.at(key) == saved.ints.at(key));
            const bool newInt = found.ints.count(key) == after.ints.count(key) &&
                                (!found.ints.count(key) || found.ints.at(key) == after.ints.at(key));
            const bool oldString =
                found.strings.count(key) == saved.strings.count(key) &&
                (!found.strings.count(key) || found.strings.at(key) == saved.strings.at(key));
            const bool newString =
                found.strings.count(key) == after.strings.count(key) &&
                (!found.strings.count(key) || found.strings.at(key) == after.strings.at(key));
            ASSERT_TRUE(oldInt || newInt) << "int \"" << key << "\" after write " << interrupted;
            ASSERT_TRUE(oldString || newString) << "string \"" << key << "\" after write " << interrupted;
        }
        ASSERT_TRUE(found == saved || found == after)
            << "the file mixes two saves, after write " << interrupted;
        if (found == after && !(found == saved) && interrupted < plan.size()) {
            ++tally.newValue;
            next = interrupted + 1;
        } else {
            next = interrupted;
        }
        onDisk = found;
    }
}

class SettingsDurability : public ::testing::Test {
protected:
    void SetUp() override {
        std::string folder = (fs::temp_directory_path() / "tt-settings-durability-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        dir_ = folder;
    }
    void TearDown() override {
        if (mounted_)
            umount2(dir_.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Mounts a 64 KiB tmpfs on the test folder; false (with the reason) when that is not allowed.
    bool MountTinyDisk(std::string& reason) {
        if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
            reason = std::strerror(errno);
            return false;
        }
        mounted_ = true;
        return true;
    }

    fs::path dir_;
    bool mounted_ = false;
};

} // namespace

TEST_F(SettingsDurability, KilledWriterLeavesTheOldOrTheNewValueOfEveryKey) {
    constexpr std::uint32_t kSeed = 20261222u;
    const std::vector<Write> plan = Plan(kSeed, 1000, 30000);
    std::mt19937 random(kSeed + 1);
    KillTally tally;
    WriteWithKills(dir_ / "settings.json", plan, random, tally);
    if (HasFatalFailure())
        return;
    std::cout << "[          ] 1000 writes, " << tally.rounds << " kills: " << tally.midSave
              << " during a save, " << tally.newValue << " after the write reached the disk\n";
    EXPECT_EQ(tally.failedSaves, 0);
    EXPECT_EQ(RunGame(dir_ / "settings.json"), 0) << "the game starts on the file";
}

TEST_F(SettingsDurability, FullDiskKeepsTheLastSavedContents) {
    std::string reason;
    if (!MountTinyDisk(reason))
        GTEST_SKIP() << "cannot mount a 64 KiB tmpfs for a full disk (" << reason
                     << "); run the tests as root to include this case";
    const fs::path file = dir_ / "settings.json";
    const std::vector<Write> plan = Plan(7u, 400, 30000);
    SettingsStore store(file);
    Contents memory;
    Contents saved;
    int failed = 0;
    int succeeded = 0;
    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < plan.size(); ++i) {
        plan[i].ApplyTo(memory);
        if (plan[i].ApplyTo(store)) {
            saved = memory;
            ++succeeded;
        } else {
            ++failed;
        }
        ASSERT_TRUE(ReadBack(store) == memory) << "the session keeps every change, write " << i;
        SettingsStore reopened(file);
        ASSERT_TRUE(ReadBack(reopened) == saved) << "the disk holds the last successful save, write " << i;
        ASSERT_TRUE(NamesStartingWith(dir_, "settings.json.tmp-").empty()) << "write " << i;
        ASSERT_TRUE(NamesStartingWith(dir_, "settings.json.damaged-").empty()) << "write " << i;
    }
    const std::string warnings = testing::internal::GetCapturedStderr();
    std::cout << "[          ] full disk: " << succeeded << " saves, " << failed << " refused\n";
    EXPECT_GT(failed, 20) << "the disk never filled up";
    EXPECT_GT(succeeded, 20);
    EXPECT_NE(warnings.find("could not save settings"), std::string::npos);
    EXPECT_EQ(RunGame(file), 0) << "the game starts on a full disk";
}

TEST_F(SettingsDurability, KilledWriterOnAFullDiskLeavesTheOldOrTheNewValueOfEveryKey) {
    std::string reason;
    if (!MountTinyDisk(reason))
        GTEST_SKIP() << "cannot mount a 64 KiB tmpfs for a full disk (" << reason
                     << "); run the tests as root to include this case";
    constexpr std::uint32_t kSeed = 99u;
    const std::vector<Write> plan = Plan(kSeed, 1000, 30000);
    std::mt19937 random(kSeed + 1);
    KillTally tally;
    WriteWithKills(dir_ / "settings.json", plan, random, tally);
    if (HasFatalFailure())
        return;
    std::cout << "[          ] full disk, 1000 writes, " << tally.rounds << " kills: " << tally.failedSaves
              << " saves refused\n";
    EXPECT_GT(tally.failedSaves, 20) << "the disk never filled up";
    EXPECT_EQ(RunGame(dir_ / "settings.json"), 0) << "the game starts on the file";
}
