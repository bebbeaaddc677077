#include "interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <mutex>

#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGABRT};

// awaited: a result whose temporary file is not made yet, so there is nothing to remove.
enum Pending : int { none, filling, temporary, awaited, direct, directpart };

// One result being written; planners on several threads hold one each. What
// the handler reads is prepared before the guard is armed, as the handler
// may only use calls that are safe in a signal handler.
struct Guard {
    std::atomic<int> state{none};
    char temppath[4096] = {};
    char message[2][600] = {}; // [0]: nothing written; [1]: a direct write cut short
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the guards");

constexpr int kGuards = 64;
Guard guards[kGuards];
// What each stop signal did before, to hand it on to once the files are gone.
struct sigaction previous[std::size(kStopSignals)] = {};
std::once_flag installed;
char program[32] = "fleetplan";
// The terminal a stop signal restores, -1 for none, its settings to restore,
// and those it is guarded in, which a job stopped and continued takes again.
std::atomic<int> terminalfd{-1};
termios terminalsaved{};
termios terminalguarded{};
// What the job-control stop did before the terminal was guarded, and whether
// it is taken now.
struct sigaction previousstop = {};
bool stoptaken = false;

void setmessage(Guard &guard, int which, const char *name, const char *what) {
    // Clears a progress line first; cut to fit, a long name stays readable.
    std::strcpy(guard.message[which], "\r\033[K");
    std::strcat(guard.message[which], program);
    std::strcat(guard.message[which], ": stopped by a signal; ");
    std::strncat(guard.message[which], name, 300);
    std::strncat(guard.message[which], what, 200);
}

// A free guard, taken for filling; -1 when all are taken.
int claim() {
    for (int k = 0; k < kGuards; ++k) {
        int expected = none;
        if (guards[k].state.compare_exchange_strong(expected, filling))
            return k;
    }
    return -1;
}

extern "C" void onstopsignal(int signal) {
    const int terminal = terminalfd.load();
    if (terminal >= 0)
        ::tcsetattr(terminal, TCSANOW, &terminalsaved);
    const char *said = nullptr;
    for (Guard &guard : guards) {
        const int state = guard.state.load();
        if (state == temporary)
            ::unlink(guard.temppath);
        if (state >= temporary && said == nullptr)
            said = guard.message[state == directpart ? 1 : 0];
    }
    if (said != nullptr && ::isatty(STDERR_FILENO)) {
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, said, std::strlen(said));
    }
    // The signal stays blocked until the handler returns; then its default
    // course ends the run.
    for (std::size_t k = 0; k < std::size(kStopSignals); ++k)
        if (kStopSignals[k] == signal)
            ::sigaction(signal, &previous[k], nullptr);
    std::raise(signal);
}

// Ctrl-Z while the terminal is guarded: the shell gets it back as it was,
// the job stops as it would have, and once continued the guarded settings
// hold again.
extern "C" void onjobstop(int) {
    const int saved = errno;
    const int terminal = terminalfd.load();
    if (terminal >= 0)
        ::tcsetattr(terminal, TCSANOW, &terminalsaved);
    struct sigaction handler {};
    ::sigaction(SIGTSTP, &previousstop, &handler);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    std::raise(SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr); // the job stops here until it is continued
    ::sigaction(SIGTSTP, &handler, nullptr);
    if (terminal >= 0 && terminalfd.load() == terminal)
        ::tcsetattr(terminal, TCSANOW, &terminalguarded);
    errno = saved;
}

void install() {
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = onstopsignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (std::size_t k = 0; k < std::size(kStopSignals); ++k) {
        // Only a signal that would end the run is taken: one ignored stays
        // ignored, and one the host program handles may let the run go on,
        // which must then still find its temporary file.
        const int signal = kStopSignals[k];
        if (::sigaction(signal, nullptr, &previous[k]) == 0 &&
            (previous[k].sa_flags & SA_SIGINFO) == 0 && previous[k].sa_handler == SIG_DFL)
            ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

void nameprogram(const char *name) {
    std::strncpy(program, name, sizeof program - 1);
}

int guardresult(const char *name) {
    std::call_once(installed, install);
    const int k = claim();
    if (k < 0)
        return k;
    setmessage(guards[k], 0, name, " was left as it was.\n");
    guards[k].state = awaited;
    return k;
}

void temporarymade(int guard, const char *path) {
    if (guard < 0)
        return;
    // The handler reads the path only once the state says it is there.
    std::strncpy(guards[guard].temppath, path, sizeof guards[guard].temppath - 1);
    guards[guard].state = temporary;
}

void temporaryremoved(int guard) {
    if (guard >= 0)
        guards[guard].state = awaited;
}

int guarddirect(const char *name) {
    std::call_once(installed, install);
    const int k = claim();
    if (k < 0)
        return k;
    setmessage(guards[k], 0, name, " received nothing.\n");
    setmessage(guards[k], 1, name, " received only part of the result.\n");
    guards[k].state = direct;
    return k;
}

void directwriting(int guard) {
    if (guard >= 0) {
        int expected = direct;
        guards[guard].state.compare_exchange_strong(expected, directpart);
    }
}

void releaseguard(int guard) {
    if (guard >= 0)
        guards[guard].state = none;
}

void guardterminal(int fd, const termios &saved, const termios &guarded) {
    std::call_once(installed, install);
    terminalsaved = saved;
    terminalguarded = guarded;
    terminalfd = fd;
    // Only a stop that would stop the job is taken, as with the stop signals.
    struct sigaction action {};
    action.sa_handler = onjobstop;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    stoptaken = ::sigaction(SIGTSTP, nullptr, &previousstop) == 0 &&
                (previousstop.sa_flags & SA_SIGINFO) == 0 && previousstop.sa_handler == SIG_DFL &&
                ::sigaction(SIGTSTP, &action, nullptr) == 0;
}

void releaseterminal() {
    if (stoptaken)
        ::sigaction(SIGTSTP, &previousstop, nullptr);
    stoptaken = false;
    terminalfd = -1;
}
