#include "resultwriter.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "bitmix.h"
#include "interrupt.h"
#include "oneline.h"

namespace {

constexpr int kMaxLinks = 40; // as the kernel allows in one path

// The folder part of a path with its closing slash; empty for a bare name.
std::string folderprefix(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name a chain of symbolic links from `path` ends at, which need not
// exist yet; false when the chain is too long.
bool followlinks(std::string &path) {
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            return true; // gone meanwhile: the name itself is the target
        link.resize(static_cast<std::size_t>(n));
        path = link[0] == '/' ? link : folderprefix(path) + link;
    }
    return false;
}

// Six letters and digits for a temporary file's name, new on every call.
std::string temporarysuffix() {
    static std::atomic<std::uint64_t> calls{0};
    static constexpr char kSymbols[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t x =
        splitmix64((static_cast<std::uint64_t>(::getpid()) << 40) ^
                   (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                   static_cast<std::uint64_t>(now.tv_nsec) ^ splitmix64(calls.fetch_add(1)));
    std::string suffix(6, 'A');
    for (char &c : suffix) {
        c = kSymbols[x % 62];
        x /= 62;
    }
    return suffix;
}

void pausefortest(const char *setting) {
    const char *pause = std::getenv(setting);
    if (pause == nullptr)
        return;
    const long millis = std::strtol(pause, nullptr, 10);
    timespec wait{millis / 1000, (millis % 1000) * 1000000};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// Writes all of [data, data + size) to fd; the error number, or 0.
int writeall(int fd, const char *data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

void resulttarget::fail(const std::string &what, int error) {
    abandon();
    throw InputError(name + ": " + what + ": " + std::strerror(error) + ".");
}

void resulttarget::open(const char *path, const fileidentity *problem) {
    abandon();
    name = path;
    if (!name.empty() && name.back() == '/')
        throw InputError(name + ": ends in \"/\", so it names a folder, not a file.");
    struct stat info {};
    if (::stat(path, &info) != 0) {
        if (errno != ENOENT)
            fail("cannot write", errno);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        awaittemporary(0666 & ~mask, -1, -1);
        return;
    }
    if (problem != nullptr && problem->device == info.st_dev && problem->inode == info.st_ino)
        throw InputError(name + ": the result file is the problem file, which writing the plan " +
                         "would destroy; name another result file.");
    if (S_ISDIR(info.st_mode))
        throw InputError(name + ": is a folder, not a file.");
    // Renaming over a file that may not be written would replace it all the same.
    if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0)
        fail("cannot write", errno);
    if (!S_ISREG(info.st_mode)) {
        opendirect();
        return;
    }
    awaittemporary(info.st_mode & 07777, static_cast<int>(info.st_uid),
                   static_cast<int>(info.st_gid));
}

// Opening a FIFO waits for its reader, as writing into a FIFO does.
void resulttarget::opendirect() {
    fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open for writing", errno);
    guard = guarddirect(oneline(name).c_str());
}

// A file made beside the target and removed again shows now that the result
// can be written there; the temporary file itself is made only when the
// result is, so a run killed while it plans (SIGKILL cannot be caught) leaves
// nothing behind.
void resulttarget::awaittemporary(unsigned mode, int owner, int group) {
    target = name;
    if (!followlinks(target))
        fail("cannot write", ELOOP);
    // Guarded before the probe is made: a stop while it exists removes it too.
    guard = guardresult(oneline(name).c_str());
    maketemporary();
    pausefortest("FLEETPLAN_TEST_PROBE_PAUSE_MS");
    ::close(fd);
    fd = -1;
    ::unlink(temp.c_str());
    temporaryremoved(guard);
    temp.clear();
    tempmode = mode;
    tempowner = owner;
    tempgroup = group;
    awaiting = true;
}

// The guard is given the name before the file is made: a stop signal is
// taken as the call that makes it returns, and mkstemp would name it only
// after that, leaving the file behind.
void resulttarget::maketemporary() {
    // A short name of its own, so a long result name cannot make it too long.
    const std::string folder = folderprefix(target);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const std::string path = folder + ".fleetplan-" + temporarysuffix();
        temporarymade(guard, path.c_str());
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            temp = path;
            return;
        }
        error = errno;
        temporaryremoved(guard);
    }
    const std::string shown = folder.size() > 1 ? folder.substr(0, folder.size() - 1)
                              : folder.empty()  ? std::string(".")
                                                : folder;
    fail("cannot create a file in its folder " + shown, error);
}

void resulttarget::createtemporary() {
    awaiting = false;
    maketemporary();
    // Only root can give the file back to another owner; anyone else keeps it.
    if (tempowner >= 0 && ::geteuid() == 0) {
        [[maybe_unused]] const int ignored =
            ::fchown(fd, static_cast<uid_t>(tempowner), static_cast<gid_t>(tempgroup));
    }
    ::fchmod(fd, static_cast<mode_t>(tempmode));
}

void resulttarget::write(const std::string &text) {
    if (awaiting)
        createtemporary();
    if (fd < 0)
        throw InputError(name + ": cannot write: the result file was not opened.");
    if (temp.empty())
        directwriting(guard);
    const std::size_t half = text.size() / 2;
    int error = writeall(fd, text.data(), half);
    if (error == 0) {
        pausefortest("FLEETPLAN_TEST_WRITE_PAUSE_MS");
        error = writeall(fd, text.data() + half, text.size() - half);
    }
    if (error == 0 && !temp.empty() && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    fd = -1;
    if (error != 0)
        fail("cannot write", error);
    written = true;
}

void resulttarget::place() {
    if (!written)
        throw InputError(name + ": cannot write: the result file was not written.");
    written = false;
    if (!temp.empty() && std::rename(temp.c_str(), target.c_str()) != 0)
        fail("cannot write", errno);
    temp.clear();
    release();
}

void resulttarget::abandon() {
    awaiting = false;
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    written = false;
    if (!temp.empty())
        ::unlink(temp.c_str());
    temp.clear();
    release();
}

// Each result holds a guard of its own, so planners on other threads (a
// sweep's) neither race on one nor drop another's.
void resulttarget::release() {
    releaseguard(guard);
    guard = -1;
}

bool samefile(const std::string &a, const std::string &b) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error))
        return fs::equivalent(a, b, error);
    // Made absolute first: of a relative name none of whose parts exists,
    // such as "new.rsl", weakly_canonical keeps the name as it is, which
    // "./new.rsl" resolved would not equal. A link to a file not made yet
    // names the file that writing through it makes, which weakly_canonical
    // leaves unresolved.
    const auto resolved = [](const std::string &name) {
        std::error_code failed;
        fs::path whole = fs::absolute(name, failed).lexically_normal();
        for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(whole, failed)); ++hop) {
            const fs::path target = fs::read_symlink(whole, failed);
            if (failed)
                break;
            whole = target.is_absolute() ? target : whole.parent_path() / target;
        }
        const fs::path path = fs::weakly_canonical(whole, failed);
        return failed ? whole.lexically_normal() : path;
    };
    return resolved(a) == resolved(b);
}

void writeatomically(const char *path, const std::string &text) {
    resulttarget result;
    result.open(path, nullptr);
    result.commit(text);
}
