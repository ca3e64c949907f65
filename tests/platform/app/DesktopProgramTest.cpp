// The program as a desktop user starts it: with no display it says so and stops instead of
// running on invisibly, --headless still runs, a first scene that does not load stops a windowed
// start as it stops a headless one, and a run with its own settings file writes nothing into the
// user's home.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string err;
};

struct Sandbox {
    fs::path dir = fs::temp_directory_path() / ("towertint-desktop-" + std::to_string(::getpid()));
    Sandbox() {
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
    }
    ~Sandbox() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs the program with `args` and an environment of only `env` (plus PATH), stderr kept.
    Outcome Start(const std::vector<std::string>& args, std::vector<std::string> env) const {
        const fs::path program = fs::path(TT_BINARY_DIR) / "src/towertint";
        const fs::path errFile = dir / "stderr.txt";
        env.push_back("HOME=" + (dir / "home").string());
        env.push_back("XDG_DATA_HOME=" + (dir / "home" / ".local/share").string());
        env.push_back("PATH=/usr/bin:/bin");
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (const std::string& e : env)
                envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        Outcome r;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            r.status = WEXITSTATUS(status);
        std::ifstream in(errFile);
        r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return r;
    }
};

} // namespace

TEST(DesktopProgram, WithoutADisplayItSaysSoAndStopsUnlessHeadless) {
    Sandbox box;
    const std::string settings = (box.dir / "s.json").string();
    // No DISPLAY, no WAYLAND_DISPLAY and no SDL_VIDEODRIVER: nothing to open a window on.
    const Outcome windowed = box.Start({"--scene", "Main", "--frames", "5", "--settings", settings}, {});
    EXPECT_EQ(windowed.status, 1);
    EXPECT_NE(windowed.err.find("towertint: no display available"), std::string::npos) << windowed.err;
    EXPECT_NE(windowed.err.find("--headless"), std::string::npos) << "the message says the way out";

    const Outcome headless =
        box.Start({"--headless", "--scene", "Main", "--frames", "5", "--settings", settings}, {});
    EXPECT_EQ(headless.status, 0) << headless.err;
    EXPECT_EQ(headless.err, "");
}

TEST(DesktopProgram, AFirstSceneThatDoesNotLoadStopsAWindowedStartWithTheLoadersMessage) {
    // The scene loads while the window opens; a failed load still ends the start with status 1
    // and the loader's one message, and with no display the display is what is said (the scene
    // is not read at all then). The GL driver keeps a few allocations past the window's end,
    // which a sanitizer build's leak check would turn into a status of its own.
    const std::string assets = std::string(TT_SOURCE_DIR) + "/tests/data/assets";
    const std::string offscreen = "SDL_VIDEODRIVER=offscreen", noLeakCheck = "ASAN_OPTIONS=detect_leaks=0";
    const struct {
        const char* name;
        const char* scene;
        std::vector<std::string> env;
        const char* said;
        const char* notSaid;
    } cases[] = {
        {"wrong value",
         "BadTypeForTest",
         {offscreen, noLeakCheck},
         "BadTypeForTest.json /objects/0/position: expected an array of 3 numbers",
         "no display"},
        {"missing scene", "NoSuchSceneForTest", {offscreen, noLeakCheck}, "no such scene", "no display"},
        {"no display", "BadTypeForTest", {}, "towertint: no display available", "BadTypeForTest.json"},
    };
    Sandbox box;
    const std::string settings = (box.dir / "s.json").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = box.Start({"--assets", assets, "--scene", c.scene, "--frames", "1", "--window",
                                     "320x240", "--settings", settings},
                                    c.env);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::size_t at = r.err.find(c.said);
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(c.said, at + 1), std::string::npos) << "said once: " << r.err;
        EXPECT_EQ(r.err.find(c.notSaid), std::string::npos) << r.err;
    }
}

TEST(DesktopProgram, ARunWithItsOwnSettingsFileLeavesTheHomeFolderAlone) {
    Sandbox box;
    const fs::path data = box.dir / "data";
    fs::create_directories(data);
    // Through the entry scene, so the services start and the analytics client writes its line.
    const Outcome r =
        box.Start({"--headless", "--frames", "30", "--settings", (data / "settings.json").string()},
                  {"SDL_VIDEODRIVER=offscreen"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(data / "analytics.jsonl"));
    EXPECT_TRUE(fs::is_empty(box.dir / "home")) << "something was written below HOME";
}
