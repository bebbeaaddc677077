// The dialogue on a terminal, driven through a pseudo-terminal: a refused
// answer is asked again with its reason, an empty line repeats the question,
// a word answers one question, and a stop signal leaves the terminal as it was;
// the progress line on several threads.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <termios.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testutil.h"

namespace {

using testutil::TempDir;

const std::string kProblem = std::string(FLEET_EXAMPLES) + "/fleet.txt";

const char *const kPrompt[] = {
    "", // questions count from 1
    "Input the data filename: ",
    "Input *.rsl filename: ",
    "Input search window size(positive integer): ",
    "Input search type (a)ll or (r)equired (a or r): ",
    "Input substitution (a)llow or (n)ot (a or n): ",
    "Input buy search heuristic type (a)llocation or (r)ent (a or r): ",
};

// fleetplan with a pseudo-terminal as its standard input, output and error.
class TerminalRun {
public:
    // `environment`: NAME=value settings added to the program's.
    explicit TerminalRun(const std::string &workdir,
                         const std::vector<std::string> &environment = {}) {
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            for (const std::string &setting : environment)
                ::putenv(const_cast<char *>(setting.c_str()));
            if (::chdir(workdir.c_str()) == 0)
                ::execl(FLEETPLAN_BINARY, FLEETPLAN_BINARY, static_cast<char *>(nullptr));
            ::_exit(127);
        }
    }
    // fleetplan as a shell's foreground job, which Ctrl-Z stops (the run's
    // pid is the shell's). The shell shows "[job stopped]" when it stops
    // and continues it in the foreground on SIGUSR1; it exits with the job's
    // exit status.
    struct AsJob {};
    TerminalRun(const std::string &workdir, AsJob) {
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0)
            ::_exit(::chdir(workdir.c_str()) == 0 ? runjob() : 127);
    }
    TerminalRun(const TerminalRun &) = delete;
    TerminalRun &operator=(const TerminalRun &) = delete;
    ~TerminalRun() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            ::close(master_);
    }

    bool started() const { return pid_ > 0; }

    void type(const std::string &text) {
        ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Reads what the terminal shows until `text` has appeared `times` times in
    // all of it; false when the program ends or goes quiet for a minute first
    // (a guard against a hang, not a measure of speed).
    bool waitfor(const std::string &text, int times = 1) {
        for (;;) {
            if (count(text) >= times)
                return true;
            pollfd ready{master_, POLLIN, 0};
            if (::poll(&ready, 1, 60'000) <= 0)
                return false;
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            shown_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int count(const std::string &text) const {
        int n = 0;
        for (std::size_t at = shown_.find(text); at != std::string::npos;
             at = shown_.find(text, at + text.size()))
            ++n;
        return n;
    }

    const std::string &shown() const { return shown_; }

    // Waits for the program to end; its exit status, or -1.
    int status() {
        const int raw = end();
        return raw >= 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    // Waits for the program to end; the signal that ended it, 0 when none did.
    int endsignal() {
        const int raw = end();
        return raw >= 0 && WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    }

    void signal(int which) { ASSERT_EQ(::kill(pid_, which), 0); }

    // The terminal's settings as the program left them (the master side
    // reads those of the program's side).
    termios settings() const {
        termios now{};
        EXPECT_EQ(::tcgetattr(master_, &now), 0);
        return now;
    }

    // Waits until the terminal's echo is `on`, or off; false after a minute
    // (a guard against a hang).
    bool waitforecho(bool on) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (((settings().c_lflag & ECHO) != 0) != on) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;

    // The shell's side of AsJob, in the forked child.
    static int runjob() {
        ::signal(SIGTTOU, SIG_IGN); // to hand the terminal over from the background
        const pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            ::tcsetpgrp(STDIN_FILENO, ::getpid());
            ::signal(SIGTTOU, SIG_DFL);
            ::execl(FLEETPLAN_BINARY, FLEETPLAN_BINARY, static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::setpgid(job, job);
        ::tcsetpgrp(STDIN_FILENO, job);
        sigset_t resume;
        sigemptyset(&resume);
        sigaddset(&resume, SIGUSR1);
        ::sigprocmask(SIG_BLOCK, &resume, nullptr);
        for (;;) {
            int raw = 0;
            if (::waitpid(job, &raw, WUNTRACED) != job)
                return 126;
            if (WIFEXITED(raw))
                return WEXITSTATUS(raw);
            if (!WIFSTOPPED(raw))
                return 125;
            const char said[] = "[job stopped]\r\n";
            if (::write(STDOUT_FILENO, said, sizeof said - 1) < 0)
                return 124;
            int signal = 0;
            ::sigwait(&resume, &signal);
            ::tcsetpgrp(STDIN_FILENO, job);
            ::kill(-job, SIGCONT);
        }
    }
    bool reaped_ = false;
    std::string shown_;

    // The raw wait status, or -1.
    int end() {
        int raw = 0;
        while (waitfor("\x01never\x01")) {
        } // drain what it still writes
        if (::waitpid(pid_, &raw, 0) != pid_)
            return -1;
        reaped_ = true;
        return raw;
    }
};

// Waits for the first asking of `question`, then types `text`.
void answer(TerminalRun &run, int question, const std::string &text) {
    ASSERT_TRUE(run.waitfor(kPrompt[question])) << run.shown();
    run.type(text);
}

// Answers the six questions in turn: the problem, plan.rsl, then the words of `rest`.
void answerall(TerminalRun &run, const std::string &problem, const std::string &rest) {
    answer(run, 1, problem + "\n");
    answer(run, 2, "plan.rsl\n");
    std::istringstream words(rest);
    int question = 3;
    for (std::string word; words >> word; ++question)
        answer(run, question, word + "\n");
}

// Presses the key the planned run waits for at its end; the run must then succeed.
void pressthelastkey(TerminalRun &run) {
    ASSERT_TRUE(run.waitfor(" Press any key")) << run.shown();
    run.type("k");
    EXPECT_EQ(run.status(), 0) << run.shown();
}

// The result file of the same answers piped, answers 3 to 6 in `rest`.
std::string pipedresult(const TempDir &dir, const std::string &rest) {
    const std::string result = dir.file("piped.rsl");
    const testutil::ProgramRun run =
        testutil::runprogram(dir, testutil::answers(kProblem, result, rest));
    EXPECT_EQ(run.status, 0) << run.err;
    return testutil::readfile(result);
}

TEST(TerminalDialogue, AsksARefusedAnswerAgainWithItsReason) {
    TempDir dir;
    // The problem file under another name, which answer 2 must not take.
    ASSERT_EQ(::symlink(kProblem.c_str(), dir.file("same.txt").c_str()), 0);
    TerminalRun run(dir.file(""));
    ASSERT_TRUE(run.started());
    struct Step {
        const char *typed;
        const char *reason; // the one line that refuses it, or nullptr
        int next;           // the question asked next
    };
    const Step steps[] = {
        {"nosuch.txt", "Answer 1 (problem file name) \"nosuch.txt\" cannot be opened: ", 1},
        {".", "Answer 1 (problem file name) \".\" is a folder.", 1},
        {kProblem.c_str(), nullptr, 2},
        {"nodir/plan.rsl",
         "Answer 2 (result file name) \"nodir/plan.rsl\" is in a folder that does not exist.", 2},
        {"nosuch/",
         "Answer 2 (result file name) \"nosuch/\" ends in \"/\", so it names a folder, not a file.",
         2},
        {".", "Answer 2 (result file name) \".\" is a folder, not a file.", 2},
        {"same.txt",
         "Answer 2 (result file name) \"same.txt\" is the problem file, which writing the plan "
         "would destroy.",
         2},
        {"", nullptr, 2}, // an empty line asks again
        {"plan.rsl", nullptr, 3},
        {"12x", "Answer 3 (search window size) \"12x\" is not a whole number.", 3},
        {"0", nullptr, 4},
        {"all", nullptr, 5},
        {"not", nullptr, 6},
        {"rent", nullptr, 0},
    };
    ASSERT_TRUE(run.waitfor(kPrompt[1])) << run.shown();
    int asked[7] = {0, 1, 0, 0, 0, 0, 0};
    for (const Step &step : steps) {
        run.type(std::string(step.typed) + "\n");
        if (step.reason != nullptr) {
            ASSERT_TRUE(run.waitfor(step.reason)) << step.typed << ":\n" << run.shown();
        }
        if (step.next == 0)
            break;
        ASSERT_TRUE(run.waitfor(kPrompt[step.next], ++asked[step.next])) << step.typed << ":\n"
                                                                         << run.shown();
    }
    ASSERT_NO_FATAL_FAILURE(pressthelastkey(run));
    EXPECT_EQ(run.count("Total cost: "), 1) << "the summary on a terminal:\n" << run.shown();
    EXPECT_EQ(testutil::readfile(dir.file("plan.rsl")), pipedresult(dir, "0 a n r"));
}

// A word at question 4 answered questions 5 and 6 with its later letters;
// now each waits for its own answer.
TEST(TerminalDialogue, AWordAnswersOneQuestion) {
    TempDir dir;
    TerminalRun run(dir.file(""));
    ASSERT_TRUE(run.started());
    answer(run, 1, kProblem + "\n");
    answer(run, 2, "plan.rsl\n");
    answer(run, 3, "2\n");
    answer(run, 4, "all\n");
    answer(run, 5, "allow\n");
    EXPECT_EQ(run.count(kPrompt[6]), 0) << "asked before answer 5 came:\n" << run.shown();
    answer(run, 6, "allocation\n");
    EXPECT_EQ(run.count("Running..."), 0) << "ran before answer 6 came:\n" << run.shown();
    ASSERT_NO_FATAL_FAILURE(pressthelastkey(run));
    const std::string planned = testutil::readfile(dir.file("plan.rsl"));
    EXPECT_EQ(planned, pipedresult(dir, "2 a a a"));
    // What the letters of "all" alone used to give: substitution not allowed.
    EXPECT_NE(planned, pipedresult(dir, "2 a l l"));
}

// The check after answer 1 must not open a FIFO: its writer would take that
// for the planner's read and find no reader when it writes.
TEST(TerminalDialogue, AProblemServedThroughAFifoIsPlannedAsTheFile) {
    TempDir dir;
    const std::string fifo = dir.file("problem.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::execl("/bin/sh", "sh", "-c", "exec cat \"$0\" > \"$1\"", kProblem.c_str(), fifo.c_str(),
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(writer, 0);
    TerminalRun run(dir.file(""));
    ASSERT_TRUE(run.started());
    answerall(run, fifo, "2 a n a");
    ASSERT_NO_FATAL_FAILURE(pressthelastkey(run));
    int raw = 0;
    ASSERT_EQ(::waitpid(writer, &raw, 0), writer);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "the writer was cut off";
    EXPECT_EQ(testutil::readfile(dir.file("plan.rsl")), pipedresult(dir, "2 a n a"));
}

TEST(TerminalDialogue, EndOfInputStillEndsTheRun) {
    TempDir dir;
    TerminalRun run(dir.file(""));
    ASSERT_TRUE(run.started());
    answer(run, 1, kProblem + "\n");
    answer(run, 2, "\x04"); // the terminal's end of input
    ASSERT_TRUE(run.waitfor("Answer 2 (result file name) is missing")) << run.shown();
    EXPECT_EQ(run.status(), 1) << run.shown();
}

// The key awaited at the end is read without echo; a stop signal then,
// typed or sent, must still give the terminal back as it was.
TEST(TerminalDialogue, AStopSignalAtTheLastKeyLeavesTheTerminalAsItWas) {
    struct Case {
        const char *name;
        int signal;
        const char *typed; // the terminal's own key for the signal, or nullptr to send it
    };
    const Case cases[] = {
        {"Ctrl-C", SIGINT, "\x03"},
        {"SIGTERM", SIGTERM, nullptr},
        {"SIGHUP", SIGHUP, nullptr},
    };
    for (const Case &c : cases) {
        TempDir dir;
        TerminalRun run(dir.file(""));
        ASSERT_TRUE(run.started());
        const termios before = run.settings();
        ASSERT_NE(before.c_lflag & ECHO, 0u) << c.name;
        ASSERT_NE(before.c_lflag & ICANON, 0u) << c.name;
        answerall(run, kProblem, "2 a n a");
        ASSERT_TRUE(run.waitfor(" Press any key")) << c.name << ":\n" << run.shown();
        ASSERT_TRUE(run.waitforecho(false)) << c.name << ": echo never went off";
        if (c.typed != nullptr)
            run.type(c.typed);
        else
            run.signal(c.signal);
        EXPECT_EQ(run.endsignal(), c.signal) << c.name << ":\n" << run.shown();
        const termios after = run.settings();
        EXPECT_EQ(after.c_lflag, before.c_lflag) << c.name;
        EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]) << c.name;
        EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]) << c.name;
    }
}

// Ctrl-Z at the last key gives the shell its terminal back as it was, and
// the job continued waits for its key without echo again.
TEST(TerminalDialogue, CtrlZAtTheLastKeyGivesTheShellTheTerminalAsItWas) {
    TempDir dir;
    TerminalRun run(dir.file(""), TerminalRun::AsJob{});
    ASSERT_TRUE(run.started());
    const termios before = run.settings();
    answerall(run, kProblem, "2 a n a");
    ASSERT_TRUE(run.waitfor(" Press any key")) << run.shown();
    ASSERT_TRUE(run.waitforecho(false)) << "echo never went off";
    run.type("\x1a");
    ASSERT_TRUE(run.waitfor("[job stopped]")) << run.shown();
    const termios stopped = run.settings();
    EXPECT_EQ(stopped.c_lflag, before.c_lflag);
    EXPECT_EQ(stopped.c_cc[VMIN], before.c_cc[VMIN]);
    run.signal(SIGUSR1);
    ASSERT_TRUE(run.waitforecho(false)) << "echo did not go off again once continued";
    EXPECT_EQ(run.settings().c_lflag & ICANON, 0u);
    ASSERT_NO_FATAL_FAILURE(pressthelastkey(run));
    EXPECT_EQ(run.settings().c_lflag, before.c_lflag);
}

// What a run showed on its terminal without its progress lines, each of
// which must read "<phase>: iteration <i> of <n>, <seconds> s[, about <span>
// left]" with i from 1 to n; `lines` counts them.
std::string withoutprogress(const std::string &shown, int &lines) {
    static const std::regex progress("\r\x1b\\[K(?:(Rent|Buy) decision: iteration ([0-9]+) of "
                                     "([0-9]+), [0-9]+\\.[0-9] s(?:, about [0-9a-z ]+ left)?)?");
    lines = 0;
    for (std::sregex_iterator at(shown.begin(), shown.end(), progress), end; at != end; ++at) {
        if (!(*at)[1].matched)
            continue; // the line cleared
        ++lines;
        const int iteration = std::stoi((*at)[2]);
        EXPECT_GE(iteration, 1) << at->str();
        EXPECT_LE(iteration, std::stoi((*at)[3])) << at->str();
    }
    return std::regex_replace(shown, progress, "");
}

// While several threads plan, the progress line still counts the iterations,
// and the terminal shows nothing else than with one thread but the time taken.
TEST(TerminalProgress, CountsIterationsOnSeveralThreadsAndNothingElseChanges) {
    TempDir dir;
    // With purchases that the threads evaluate ahead too; the line shows from
    // the start, so a fast machine cannot plan before it first shows.
    const std::string problem = testutil::generate("buy", 1000, 5, 1, dir);
    std::string shown[2];
    std::string planned[2];
    int lines[2] = {0, 0};
    const char *const threads[2] = {"1", "4"};
    for (int k = 0; k < 2; ++k) {
        TerminalRun run(dir.file(""), {std::string("FLEETPLAN_THREADS=") + threads[k],
                                       "FLEETPLAN_TEST_PROGRESS_AFTER_MS=0"});
        ASSERT_TRUE(run.started());
        answerall(run, problem, "5 a n a");
        ASSERT_TRUE(run.waitfor(" Press any key")) << run.shown();
        ASSERT_TRUE(run.waitforecho(false)) << "echo never went off";
        run.type("k");
        EXPECT_EQ(run.status(), 0) << run.shown();
        const std::regex timing("(The time was: |Planning time: )[0-9]+\\.[0-9]+");
        shown[k] = std::regex_replace(withoutprogress(run.shown(), lines[k]), timing, "$1(time)");
        planned[k] = testutil::readfile(dir.file("plan.rsl"));
    }
    EXPECT_GT(lines[1], 0) << "no progress line on four threads";
    EXPECT_EQ(shown[1].find('\x1b'), std::string::npos) << "a progress line out of form:\n"
                                                        << shown[1];
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_EQ(planned[1], planned[0]);
}

} // namespace
