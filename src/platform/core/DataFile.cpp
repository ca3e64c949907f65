/*
 * Reads whole files into memory under a size cap, and checks where output may go before a caller
 * writes there. Reading opens the path first and then inspects the open descriptor, while the
 * output check only looks at the path and hands back the place to write in `target`. System errors
 * come back as words in `problem` with a refusing result. The depth scan works on text already in
 * memory, between reading and parsing.
 */
#include "platform/core/DataFile.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Whole megabytes print as such: 16 << 20 gives "16 MB", while 1500000 gives "1500000 bytes".
std::string SizeText(std::size_t bytes) {
    if (bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

std::string DataFile::KindOf(unsigned mode) {
    if (S_ISREG(mode))
        return "a regular file";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device node";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISLNK(mode))
        return "a symlink";
    return "not a regular file";
}

DataFile::Outcome DataFile::ReadText(const fs::path& path, std::size_t maxBytes, std::string& text,
                                     std::string& problem) {
    text.clear();
    // Non-blocking, so opening a FIFO with no writer returns at once; fstat then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return Outcome::Absent;
        problem = "cannot open it: " + ErrnoText(error);
        return Outcome::Refused;
    }
    struct stat info {};
    // Asking the descriptor, not the path, means the file inspected here is the one read below,
    // even if the path is replaced in between.
    if (::fstat(fd, &info) != 0) {
        problem = "cannot inspect it: " + ErrnoText(errno);
        ::close(fd);
        return Outcome::Refused;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = "not a regular file (" + KindOf(info.st_mode) + ")";
        ::close(fd);
        return Outcome::Refused;
    }
    // A file of exactly maxBytes passes; one byte more is refused here.
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes) {
        problem = "larger than " + SizeText(maxBytes) + " (" + std::to_string(info.st_size) + " bytes)";
        ::close(fd);
        return Outcome::Refused;
    }
    // The reported size only saves regrowing the string; the loop below reads until end of file,
    // whatever the size was.
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        // A read interrupted by a signal is tried again. Other failures clear the text, so a
        // caller never sees half a file.
        if (got < 0) {
            if (errno == EINTR)
                continue;
            problem = "cannot read it: " + ErrnoText(errno);
            ::close(fd);
            text.clear();
            return Outcome::Refused;
        }
        // A file that grows while it is read is held to the same cap.
        if (text.size() + static_cast<std::size_t>(got) > maxBytes) {
            problem = "larger than " + SizeText(maxBytes);
            ::close(fd);
            text.clear();
            return Outcome::Refused;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return Outcome::Read;
}

// One pass with a counter and no recursion. With maxDepth 2, "[[1],[[2]]]" returns 6: the bracket
// at 5 reaches level 2 again and the one at 6 would open level 3.
std::size_t DataFile::TooDeepAt(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string and brackets after it are
            // still ignored.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}

bool DataFile::CheckOutputPath(const fs::path& path, Symlinks symlinks, fs::path& target,
                               std::string& problem) {
    target = path;
    if (path.empty()) {
        problem = "an empty path";
        return false;
    }
    // lstat describes the link itself; stat would follow it and hide that the path is a symlink.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return true; // a new file (writing it says what is in the way)
        problem = "cannot inspect it: " + ErrnoText(errno);
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        if (symlinks == Symlinks::Refuse) {
            problem = "a symlink is in its place; not writing through it";
            return false;
        }
        std::error_code ec;
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (ec) {
            problem = "cannot follow the symlink: " + ec.message();
            return false;
        }
        struct stat to {};
        if (::stat(resolved.c_str(), &to) != 0) {
            // A dangling link: writing would create a file somewhere else than asked.
            problem = "a symlink to \"" + resolved.string() + "\", which does not exist";
            return false;
        }
        // What the link leads to is held to the same rule as a plain path: only a regular file may
        // be written over.
        if (!S_ISREG(to.st_mode)) {
            problem = "a symlink to " + KindOf(to.st_mode) + " (\"" + resolved.string() + "\")";
            return false;
        }
        target = resolved;
        return true;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = KindOf(info.st_mode) + " is in its place; not replacing it";
        return false;
    }
    return true;
}

} // namespace Platform
