#include "interrupt.h"

#include <csignal>
#include <cstddef>
#include <cstring>
#include <iterator>

#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGABRT};

enum Pending : int { none, temporary, direct, directpart };

// What the handler reads: prepared before it can run, as it may only use
// calls that are safe in a signal handler.
volatile std::sig_atomic_t pending = none;
// What each stop signal did before, to hand it on to once the file is gone.
struct sigaction previous[std::size(kStopSignals)] = {};
char temppath[4096] = {};
char message[2][600] = {}; // [0]: nothing written; [1]: a direct write cut short
bool installed = false;

void setmessage(int which, const char *name, const char *what) {
    // Clears a progress line first; cut to fit, a long name stays readable.
    std::strcpy(message[which], "\r\033[Kfleetplan: stopped by a signal; ");
    std::strncat(message[which], name, 300);
    std::strncat(message[which], what, 200);
}

extern "C" void onstopsignal(int signal) {
    const int state = pending;
    if (state == temporary)
        ::unlink(temppath);
    if (state != none && ::isatty(STDERR_FILENO)) {
        const char *text = message[state == directpart ? 1 : 0];
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text));
    }
    // The signal stays blocked until the handler returns; then it takes the
    // course it had before, ending the run unless someone else handled it.
    for (std::size_t k = 0; k < std::size(kStopSignals); ++k)
        if (kStopSignals[k] == signal)
            ::sigaction(signal, &previous[k], nullptr);
    std::raise(signal);
}

void install() {
    if (installed)
        return;
    installed = true;
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = onstopsignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (std::size_t k = 0; k < std::size(kStopSignals); ++k) {
        // A signal ignored by whoever started the run stays ignored.
        const int signal = kStopSignals[k];
        if (::sigaction(signal, nullptr, &previous[k]) == 0 && previous[k].sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

void guardtemporary(const char *path, const char *name) {
    install();
    pending = none;
    std::strncpy(temppath, path, sizeof temppath - 1);
    setmessage(0, name, " was left as it was.\n");
    pending = temporary;
}

void guarddirect(const char *name) {
    install();
    pending = none;
    setmessage(0, name, " received nothing.\n");
    setmessage(1, name, " received only part of the result.\n");
    pending = direct;
}

void directwriting() {
    if (pending == direct)
        pending = directpart;
}

void releaseguard() {
    pending = none;
}
