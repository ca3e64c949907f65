#pragma once
// For tests that start the program itself: a scratch folder of the test's own, and one run of the
// program with its stderr caught (stdin and stdout go to /dev/null). A run that hangs is ended
// after a minute, so a fault shows as a failed row rather than a stuck test run.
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

inline ProgramResult RunProgram(const std::vector<std::string>& args, const std::filesystem::path& errFile) {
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
    ProgramResult result;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(errFile, std::ios::binary);
    result.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

} // namespace TestSupport
