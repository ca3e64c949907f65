// The services: analytics lines in the local file, the social-network client's initialisation on
// the next frame and its hide/show reports, and haptics turned off by the settings.
#include "platform/core/AppEvents.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/Time.h"
#include "platform/services/Analytics.h"
#include "platform/services/Haptics.h"
#include "platform/services/ServicesModule.h"
#include "platform/services/SocialClient.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Platform;
namespace fs = std::filesystem;

namespace {

// Runs the analytics log, the social client and haptics against throwaway state. The analytics
// tests write into a temporary folder of their own and parse the log back line by line. Most
// social tests tick an engine holding the services module, which delivers the initialisation, and
// raise the visibility event by hand. The current settings store, social client and haptics
// backend are global pointers to objects on a test's stack, so a scope object or the test's last
// line sets them back to null.
struct TempFolder {
    fs::path path;
    TempFolder() {
        static int n = 0;
        // The process id keeps parallel test runs apart, and the counter keeps folders within one
        // run apart.
        path = fs::temp_directory_path() /
               ("towertint-services-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        // Clears what an earlier process with the same id may have left. The folder itself is not
        // created, so a test that needs it beforehand makes it.
        fs::remove_all(path);
    }
    ~TempFolder() {
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A line that is not valid JSON throws and so fails the calling test. A file that cannot be opened
// gives an empty list.
std::vector<nlohmann::json> ReadLines(const fs::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        out.push_back(nlohmann::json::parse(line));
    return out;
}

// The settings store game code sees, for the length of a test.
struct SettingsScope {
    SettingsStore store;
    // An empty path gives a store that lives in memory only. The store is a member, so the global
    // pointer is valid just as long as this scope.
    explicit SettingsScope(fs::path file = {}) : store(std::move(file)) { SettingsStore::SetCurrent(&store); }
    ~SettingsScope() { SettingsStore::SetCurrent(nullptr); }
};

} // namespace

// ---- analytics ----

TEST(ServicesAnalytics, EventsAreAppendedAsJsonLinesWithTheirTime) {
    TempFolder dir;
    LocalAnalyticsClient client(dir.path);
    client.Initialize();
    client.ProgressionEvent(ProgressionStatus::Start, "MainLevel");
    client.ProgressionEvent(ProgressionStatus::Complete, "MainLevel");
    client.ProgressionEvent(ProgressionStatus::Fail, "Tutorial");
    EXPECT_EQ(client.FilePath(), dir.path / "analytics.jsonl");
    const auto lines = ReadLines(client.FilePath());
    // One line from Initialize and three events, which is why the loop below reads from index i +
    // 1.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["event"], "initialize");
    const struct {
        const char* status;
        const char* name;
    } expected[] = {{"start", "MainLevel"}, {"complete", "MainLevel"}, {"fail", "Tutorial"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& l = lines[i + 1];
        EXPECT_EQ(l["event"], "progression");
        EXPECT_EQ(l["status"], expected[i].status);
        EXPECT_EQ(l["name"], expected[i].name);
        ASSERT_TRUE(l["time"].is_string());
        EXPECT_EQ(l["time"].get<std::string>().size(), 24u); // 2026-01-02T03:04:05.678Z
        EXPECT_TRUE(l["unixMs"].is_number_integer());
    }

    // A second client (the next launch) appends to the same file.
    LocalAnalyticsClient again(dir.path);
    again.Initialize();
    again.ProgressionEvent(ProgressionStatus::Start, "MainLevel");
    // The four lines from before plus an initialize and a start line from the second client.
    EXPECT_EQ(ReadLines(client.FilePath()).size(), 6u);
}

TEST(ServicesAnalytics, EventsBeforeInitializeAreWrittenByInitialize) {
    TempFolder dir;
    LocalAnalyticsClient client(dir.path);
    client.ProgressionEvent(ProgressionStatus::Start, "Early");
    EXPECT_EQ(client.PendingCount(), 1u);
    // Nothing touches the disk before Initialize; until then the event waits in memory.
    EXPECT_FALSE(fs::exists(client.FilePath()));
    client.Initialize();
    EXPECT_EQ(client.PendingCount(), 0u);
    const auto lines = ReadLines(client.FilePath());
    ASSERT_EQ(lines.size(), 2u);
    // The initialize line comes first although the event was reported earlier; waiting events
    // follow it.
    EXPECT_EQ(lines[0]["event"], "initialize");
    EXPECT_EQ(lines[1]["name"], "Early");
}

TEST(ServicesAnalytics, PendingEventsAreBounded) {
    TempFolder dir;
    LocalAnalyticsClient client(dir.path);
    // Sends ten events more than the queue holds, each named by its index so that the survivors
    // can be told apart.
    for (std::size_t i = 0; i < LocalAnalyticsClient::kMaxPending + 10; ++i)
        client.ProgressionEvent(ProgressionStatus::Start, std::to_string(i));
    EXPECT_EQ(client.PendingCount(), LocalAnalyticsClient::kMaxPending);
    client.Initialize();
    const auto lines = ReadLines(client.FilePath());
    // The extra line is the one written by Initialize.
    ASSERT_EQ(lines.size(), LocalAnalyticsClient::kMaxPending + 1);
    // Events 0 to 9 made room for the last ten, so the first one after the initialize line is
    // number 10.
    EXPECT_EQ(lines[1]["name"], "10"); // the oldest were dropped
}

TEST(ServicesAnalytics, AFullFileIsRotatedSoTheTwoFilesStayBounded) {
    TempFolder dir;
    fs::create_directories(dir.path);
    const fs::path file = dir.path / LocalAnalyticsClient::kFileName;
    // The previous file is given old content first, to show that rotation replaces it instead of
    // failing or appending.
    const fs::path previous = dir.path / LocalAnalyticsClient::kPreviousFileName;
    { std::ofstream(previous) << "an old rotation, replaced\n"; }
    {
        std::ofstream out(file);
        const std::string line(99, 'x');
        // Each line is 99 characters and a newline, so counting in hundreds brings the file to the
        // limit or just past it.
        for (std::uintmax_t written = 0; written < LocalAnalyticsClient::kMaxFileBytes; written += 100)
            out << line << '\n';
    }
    // Taken before the client exists, so it can be compared with the size of the rotated file.
    const std::uintmax_t fullSize = fs::file_size(file);
    LocalAnalyticsClient client(dir.path);
    client.Initialize();
    // The full file moved aside whole; the new one starts with this launch's line.
    EXPECT_EQ(fs::file_size(previous), fullSize);
    // The filler is not JSON, so ReadLines would throw if any of it were still in the new file.
    ASSERT_EQ(ReadLines(file).size(), 1u);
    EXPECT_EQ(ReadLines(file)[0]["event"], "initialize");

    // Many launches later the pair is still within about twice the bound.
    for (int i = 0; i < 6000; ++i)
        client.ProgressionEvent(ProgressionStatus::Start, "MainLevel");
    // The 200 spare bytes leave room for a line that carries the file across the limit before it
    // is rotated.
    EXPECT_LT(fs::file_size(file), LocalAnalyticsClient::kMaxFileBytes + 200);
    EXPECT_LT(fs::file_size(previous), LocalAnalyticsClient::kMaxFileBytes + 200);
}

TEST(ServicesAnalytics, NamesWithAnyBytesStayInsideTheLine) {
    TempFolder dir;
    LocalAnalyticsClient client(dir.path);
    client.Initialize();
    // The name mixes an invalid byte, a quote, a newline and a path. The quote and newline must be
    // escaped to keep the event on one line, and the path must stay mere text.
    client.ProgressionEvent(ProgressionStatus::Start, "bad\xff\"name\n/../x");
    const auto lines = ReadLines(client.FilePath());
    ASSERT_EQ(lines.size(), 2u);
    // FF can never occur in UTF-8, so it is stored as U+FFFD, whose bytes are EF BF BD; everything
    // else reads back unchanged.
    EXPECT_EQ(lines[1]["name"], "bad\xEF\xBF\xBD\"name\n/../x");
    // Nothing but the one file is made in the folder.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(ServicesAnalytics, TheFileGoesBesideTheSettingsFileOrNowhere) {
    TempFolder dir;
    fs::create_directories(dir.path);
    {
        SettingsScope settings(dir.path / "settings.json");
        // Built without a folder, the client takes its place from the current settings store, so
        // the scope has to be set up first.
        LocalAnalyticsClient client;
        EXPECT_EQ(client.FilePath(), dir.path / "analytics.jsonl");
        client.Initialize();
        client.ProgressionEvent(ProgressionStatus::Start, "MainLevel");
        EXPECT_EQ(ReadLines(dir.path / "analytics.jsonl").size(), 2u);
    }
    {
        SettingsScope settings; // in memory: nothing is written
        LocalAnalyticsClient client;
        EXPECT_TRUE(client.FilePath().empty());
        client.Initialize();
        client.ProgressionEvent(ProgressionStatus::Start, "MainLevel");
        // With no file to write to, the lines can still be read back from memory.
        ASSERT_EQ(client.RecentLines().size(), 2u);
        EXPECT_NE(client.RecentLines().back().find("\"MainLevel\""), std::string::npos);
    }
}

TEST(ServicesAnalytics, AnUnwritableFolderLosesTheLinesButNotTheGame) {
    TempFolder dir;
    // Creates only the parent, because the next line puts a file at the very path the client wants
    // as its folder.
    fs::create_directories(dir.path.parent_path());
    { std::ofstream(dir.path) << "a file where the folder should be"; }
    LocalAnalyticsClient client(dir.path);
    client.Initialize();
    client.ProgressionEvent(ProgressionStatus::Start, "MainLevel");
    EXPECT_TRUE(client.IsInitialized());
    // Both lines are still kept in memory although neither could reach the disk.
    EXPECT_EQ(client.RecentLines().size(), 2u);
    fs::remove(dir.path);
}

// ---- social network ----

namespace {

// Starts the client as the game's service object does on its first frame.
class ServiceStarter : public Component {
public:
    // Gets one entry for each hide or show callback, true meaning shown.
    std::vector<bool> reports;
    int completions = 0;
    void Start() override {
        SocialClient& c = SocialClient::Current();
        // When another object has already initialised the client, only the activation is reported
        // and no callbacks are handed over.
        if (c.IsInitialized()) {
            c.ActivateApp();
            return;
        }
        // Both callbacks capture this, so they must not be called once the component is destroyed.
        c.Initialize(
            [this] {
                ++completions;
                // Completion means that the attempt ended, not that it worked, so success is
                // checked before activating.
                if (SocialClient::Current().IsInitialized())
                    SocialClient::Current().ActivateApp();
            },
            [this](bool shown) {
                reports.push_back(shown);
                // A scale of 0 stops game time while the app is hidden. The scale is global, so
                // the change reaches beyond this component.
                Time::SetTimeScale(shown ? 1.0f : 0.0f);
            });
    }
};

struct SocialFixture {
    Engine engine;
    ServicesModule services;
    DesktopSocialClient client;
    SocialFixture() {
        engine.AddModule(services);
        SocialClient::SetCurrent(&client);
    }
    ~SocialFixture() {
        // The destructor body runs before the members are destroyed, so the engine lets go of the
        // module and the global pointer is cleared while both objects still exist.
        engine.RemoveModule(services);
        SocialClient::SetCurrent(nullptr);
        // A test that ended while hidden would otherwise leave time stopped for the tests after
        // it.
        Time::SetTimeScale(1);
    }
};

} // namespace

TEST(ServicesSocial, InitialisationCompletesOnTheNextFrame) {
    SocialFixture f;
    auto* starter = f.engine.scene().CreateObject("Services")->AddComponent<ServiceStarter>();
    // The component's Start runs on this tick, not when it is added, so the request is only made
    // now.
    f.engine.Tick(0.02f); // first frame: the request
    EXPECT_TRUE(f.client.InitializationPending());
    EXPECT_FALSE(f.client.IsInitialized());
    EXPECT_EQ(starter->completions, 0);
    f.engine.Tick(0.02f); // next frame: completion, delivered in the input step
    EXPECT_TRUE(f.client.IsInitialized());
    EXPECT_EQ(starter->completions, 1);
    EXPECT_EQ(f.client.ActivationCount(), 1);
    f.engine.Tick(0.02f);
    // A further frame must not deliver the completion again.
    EXPECT_EQ(starter->completions, 1);

    // A second service object finds the client initialised and only reports an activation.
    f.engine.scene().CreateObject("Services2")->AddComponent<ServiceStarter>();
    f.engine.Tick(0.02f);
    // One activation from the first object and one from the second.
    EXPECT_EQ(f.client.ActivationCount(), 2);
}

TEST(ServicesSocial, FailedInitialisationLeavesTheGameWithoutActivation) {
    SocialFixture f;
    // Set before the first tick, because the request is made and answered during the ticks below.
    f.client.SetFailInitialization(true);
    auto* starter = f.engine.scene().CreateObject("Services")->AddComponent<ServiceStarter>();
    f.engine.Tick(0.02f);
    f.engine.Tick(0.02f);
    // A failed attempt still calls back once, so the game is not left waiting; it just never
    // activates.
    EXPECT_EQ(starter->completions, 1);
    EXPECT_FALSE(f.client.IsInitialized());
    EXPECT_EQ(f.client.ActivationCount(), 0);
}

TEST(ServicesSocial, HideAndShowAreReportedOncePerChange) {
    SocialFixture f;
    auto* starter = f.engine.scene().CreateObject("Services")->AddComponent<ServiceStarter>();
    AppEvents::VisibilityChanged().Call(false); // before the game asked: nobody to tell
    AppEvents::VisibilityChanged().Call(true);
    // The component exists, but its Start has not run yet, so no callback has been registered.
    EXPECT_TRUE(starter->reports.empty());
    // The first tick makes the request and the second completes it; after that hide and show have
    // a listener.
    f.engine.Tick(0.02f);
    f.engine.Tick(0.02f);
    const double before = Time::timeAsDouble();
    AppEvents::VisibilityChanged().Call(false); // minimised
    AppEvents::VisibilityChanged().Call(false); // focus lost as well: no second report
    EXPECT_EQ(starter->reports, std::vector<bool>{false});
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // Half a second multiplied by a time scale of 0 adds nothing to game time.
    f.engine.Tick(0.5f);
    EXPECT_DOUBLE_EQ(Time::timeAsDouble(), before); // game time stands still while hidden
    AppEvents::VisibilityChanged().Call(true);
    EXPECT_EQ(starter->reports, (std::vector<bool>{false, true}));
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(ServicesSocial, TearingDownTheModulesDropsTheGamesCallbacks) {
    std::vector<bool> reports;
    // Declared outside the inner block so that it outlives the engine and the module; the event
    // raised later can then show whether it still holds the callbacks.
    DesktopSocialClient client;
    SocialClient::SetCurrent(&client);
    {
        Engine engine;
        ServicesModule services;
        engine.AddModule(services);
        client.Initialize([] {}, [&](bool shown) { reports.push_back(shown); });
        // No tick has run, so the initialisation is still pending when the module is removed.
        engine.RemoveModule(services);
    }
    // A callback that was still held would add an entry to reports here.
    AppEvents::VisibilityChanged().Call(false);
    EXPECT_TRUE(reports.empty());
    SocialClient::SetCurrent(nullptr);
}

// ---- haptics ----

namespace {
// Stands in for real hardware and counts the impacts that get through.
struct CountingHaptics : HapticsBackend {
    int impacts = 0;
    void LightImpact() override { ++impacts; }
};
} // namespace

TEST(ServicesHaptics, LightImpactReachesTheBackendUnlessTurnedOff) {
    SettingsScope settings;
    CountingHaptics backend;
    Haptics::SetBackend(&backend);
    EXPECT_TRUE(Haptics::Enabled()); // on by default
    Haptics::LightImpact();
    EXPECT_EQ(backend.impacts, 1);
    Haptics::SetEnabled(false);
    // The fallback is 1, so reading 0 proves that the choice was really written to the store.
    EXPECT_EQ(settings.store.GetInt("hapticsEnabled", 1), 0);
    Haptics::LightImpact();
    EXPECT_EQ(backend.impacts, 1);
    // Writes the setting directly, past SetEnabled. The next impact gets through, so Haptics must
    // look at the store again and not rely on a remembered value.
    settings.store.SetInt("hapticsEnabled", 1);
    Haptics::LightImpact();
    EXPECT_EQ(backend.impacts, 2);
    // The backend is a local, so the global pointer is cleared before it goes away.
    Haptics::SetBackend(nullptr);
}

TEST(ServicesHaptics, DesktopBackendWithoutControllersDoesNothing) {
    SettingsScope settings;
    Haptics::SetBackend(nullptr);
    Haptics::LightImpact(); // SDL's controller part is not started in tests: no rumble, no crash
    // Calls the gamepad backend directly as well, not only through the Haptics front end.
    GamepadHaptics own;
    own.LightImpact();
    // There is no result to compare; getting here without a crash is the whole test.
    SUCCEED();
}
