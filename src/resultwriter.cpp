#include "resultwriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "fileread.h"

// The result file goes to a temporary file beside it and is renamed over the
// target only once complete, so an interrupted run never leaves half a file.
void writeatomically(const char *path, const std::string &text) {
    // A short name of its own, so a long result name cannot make it too long.
    const std::string target(path);
    const std::size_t slash = target.rfind('/');
    std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                       ".fleetplan-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw InputError(std::string(path) + ": cannot create: " + std::strerror(errno) + ".");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    const int error = ok ? 0 : errno;
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path) != 0) {
        const int reason = error != 0 ? error : errno;
        ::unlink(temp.c_str());
        throw InputError(std::string(path) + ": cannot write: " + std::strerror(reason) + ".");
    }
}
