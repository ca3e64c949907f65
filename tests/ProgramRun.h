#pragma once
// For tests that start the program itself: a scratch folder of the test's own, and one run of the
// program with its stderr caught (stdin and stdout go to /dev/null). A run that hangs is ended
// after a minute, so a fault shows as a failed row rather than a stuck test run.
#include "platform/core/Assets.h"
#include "platform/core/Layers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

inline const std::filesystem::path& ProgramPath() {
    static const std::filesystem::path program = std::filesystem::path(TT_BINARY_DIR) / "src/towertint";
    return program;
}

// A new, empty folder under the temporary folder, "<prefix>XXXXXX"; empty on failure.
inline std::filesystem::path MakeScratchFolder(const std::string& prefix) {
    std::string folder = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    return mkdtemp(folder.data()) ? std::filesystem::path(folder) : std::filesystem::path();
}

struct ProgramResult {
    int status = -1; // the exit status, or 128 + the signal that ended it
    std::string err;
};

// Starts the program with `args`, stdin and stdout on /dev/null and stderr into `errFile`;
// returns its process id (-1 when it could not fork).
inline pid_t StartProgram(const std::vector<std::string>& args, const std::filesystem::path& errFile) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_RDWR);
        if (err < 0 || null < 0)
            _exit(120);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err, 2);
        alarm(60);
        std::vector<std::string> copy = args;
        std::vector<char*> argv{const_cast<char*>(ProgramPath().c_str())};
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(ProgramPath().c_str(), argv.data());
        _exit(121);
    }
    return pid;
}

inline ProgramResult RunProgram(const std::vector<std::string>& args, const std::filesystem::path& errFile) {
    const pid_t pid = StartProgram(args, errFile);
    ProgramResult result;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(errFile, std::ios::binary);
    result.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

// A test with a scratch folder of its own (dir_); the assets folder and the layers are put back
// when it ends.
class ScratchAssetsTest : public ::testing::Test {
protected:
    explicit ScratchAssetsTest(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override {
        dir_ = MakeScratchFolder(prefix_);
        ASSERT_FALSE(dir_.empty());
        keepRoot_ = Platform::Assets::Root();
    }
    void TearDown() override {
        Platform::Assets::SetRoot(keepRoot_);
        Platform::Layers::Reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;
    std::filesystem::path keepRoot_;

private:
    std::string prefix_;
};

} // namespace TestSupport
