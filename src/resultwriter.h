// Writing a result file so that it is never seen half written, and learning
// before planning whether it can be written at all.
#pragma once

#include <string>

#include "fileread.h"

// The result file of one run, opened before planning and put in place after.
//
// A regular file, or a name not taken yet, is written to a temporary file
// beside it (beside the file a symbolic link leads to, for a link), made when
// the result is written and renamed over it only once complete, which keeps
// its permission bits. An
// existing file of another kind (a device, a FIFO, a terminal) is written
// straight into, without temporary file or rename. The temporary file is
// removed when the result is abandoned and on the signals interrupt.h names.
//
// For tests, FLEETPLAN_TEST_WRITE_PAUSE_MS pauses the write that many
// milliseconds halfway, so a signal can be sent while it is under way, and
// FLEETPLAN_TEST_PROBE_PAUSE_MS pauses while the file made to see that the
// folder takes files exists.
class resulttarget {
public:
    resulttarget() = default;
    resulttarget(const resulttarget &) = delete;
    resulttarget &operator=(const resulttarget &) = delete;
    ~resulttarget() { abandon(); }

    // Throws InputError naming `path`, and its folder when a file cannot be
    // created there, when the result cannot be written; also when it is the
    // problem file `problem` (null: not checked), which the result would destroy.
    void open(const char *path, const fileidentity *problem);
    // Writes `text` and puts it in place; throws InputError when it cannot.
    void commit(const std::string &text) {
        write(text);
        place();
    }
    // commit in two steps, so that a run writing several files replaces none
    // when one of them fails: `write` writes the whole text (straight into a
    // file of another kind), `place` renames it over the result.
    void write(const std::string &text);
    void place();
    // Removes the temporary file, leaving the result file as it was.
    void abandon();
    bool isopen() const { return fd >= 0 || awaiting; }

private:
    std::string name;   // as given, for messages
    std::string target; // the file a temporary file is renamed over
    std::string temp;   // empty when the result is written straight into its file
    int fd = -1;
    bool awaiting = false; // the temporary file is to be made when the result is written
    unsigned tempmode = 0; // its permission bits, owner and group
    int tempowner = -1;
    int tempgroup = -1;
    bool written = false; // write is done, place is due
    int guard = -1;       // this result's stop-signal guard, when it holds one

    void opendirect();
    void release();
    void awaittemporary(unsigned mode, int owner, int group);
    void maketemporary();
    void createtemporary();
    [[noreturn]] void fail(const std::string &what, int error);
};

// Two names of one file: the same file when both exist (links too), else the
// same path once resolved, for a file not written yet.
bool samefile(const std::string &a, const std::string &b);

// Opens `path` and commits `text` to it at once.
void writeatomically(const char *path, const std::string &text);
