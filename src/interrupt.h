// What a signal that stops the run leaves behind.
//
// While a result is pending, the signals that ask a process to stop (hang-up,
// interrupt, quit, terminate, a broken pipe, the alarm, the user signals, a
// CPU limit and an abort) first remove the result's temporary file, so the old result file
// stays as it was and no half-written file is left, then stop the run as they
// would have; on a terminal one line says so. SIGKILL cannot be caught: a run
// killed by it while the result is written may leave its temporary file
// (.fleetplan-XXXXXX beside the result). A file-size limit makes the write
// fail like any other write error instead of stopping the run.
#pragma once

#include <termios.h>

// The program that line names, "fleetplan" until set. Each guard's line is
// made when the guard is taken, so the name is set first.
void nameprogram(const char *program);
// Guards the result `name`, to be written through a temporary file not made
// yet; temporarymade names that file once it is. Returns the guard for
// releaseguard; -1 when the 64 guards (one per result being written, on any
// thread) are all taken, and the file is not guarded.
int guardresult(const char *name);
void temporarymade(int guard, const char *path);
// The temporary file named last is removed again: the result awaits its own.
void temporaryremoved(int guard);
// Guards a result written straight into `name`, a file that is not a regular file.
int guarddirect(const char *name);
// The result is being written straight into its file: a stop now leaves part of it.
void directwriting(int guard);
// The result is in place or abandoned: nothing is left to remove.
void releaseguard(int guard);

// A terminal put out of its usual mode (no echo, a key at a time): a stop
// signal puts `saved` back on `fd` before the run ends, until the terminal is
// released. A job-control stop (Ctrl-Z) puts `saved` back too, and `guarded`
// once the job is continued. Guard it before changing its settings.
void guardterminal(int fd, const termios &saved, const termios &guarded);
void releaseterminal();
