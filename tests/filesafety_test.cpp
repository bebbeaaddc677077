// The files around a run: the result never replaces what its name stands for
// unless that is a regular file (or a link to one), the problem is read once
// however it is served, whatever stops the run for its files stops it before
// planning, and a stopped run leaves no temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "memorycheck.h"
#include "resultwriter.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

using testutil::readfile;
using testutil::TempDir;
using testutil::writefile;

const std::string kFixtures = FLEET_FIXTURES;
const std::string kProblem = testutil::readfile(kFixtures + "/badinput/valid.txt");
const std::string kResult = "\n\nalloc(1,7,1)\nalloc(1,7,2)\nalloc(2,8,1)\n\n";
const std::string kOldResult = "rent(9,9,9)\nkept from an earlier run\n";
const std::string kAnswersTail = "3\na\na\na\n";

// How one run of the planner is started.
struct Launch {
    std::string program = FLEETPLAN_BINARY; // the program run
    std::string answers;                    // standard input
    std::vector<std::string> arguments;     // the planner's flags; none: the dialogue
    std::vector<std::string> environment;   // NAME=value pairs added to the planner's
    std::optional<rlim_t> filesizelimit;    // bytes
    std::optional<rlim_t> addresslimit;     // bytes
    int extrafd = -1;                       // passed on as descriptor 3
    int stdinfd = -1;                       // standard input instead of the answers
    bool stdoutpipe = false;                // standard output to a pipe the test reads
    int stderrfd = -1;                      // standard error there instead of a pipe
    std::optional<uid_t> user;              // run as this user (the test runs as root)
};

struct Finish {
    bool exited = false;
    int status = -1; // exit status when exited
    int signal = 0;  // the signal that ended it otherwise
    std::string out;
    std::string err;
    long maxresidentkib = 0;
};

// The planner started in `dir` with standard error (and optionally output)
// to pipes the test drains once it ends.
class Started {
public:
    Started(const fs::path &dir, const Launch &launch) {
        int errpipe[2];
        int outpipe[2] = {-1, -1};
        // Close-on-exec, so that only the descriptors handed on reach the planner.
        if (::pipe2(errpipe, O_CLOEXEC) != 0 ||
            (launch.stdoutpipe && ::pipe2(outpipe, O_CLOEXEC) != 0))
            throw std::runtime_error("cannot make a pipe");
        const fs::path answers = dir.parent_path() / "answers";
        writefile(answers.string(), launch.answers);
        pid = ::fork();
        if (pid < 0)
            throw std::runtime_error("cannot fork");
        if (pid == 0) {
            child(dir, answers, launch, errpipe[1], outpipe[1]);
            ::_exit(127);
        }
        ::close(errpipe[1]);
        errfd = errpipe[0];
        if (launch.stdoutpipe) {
            ::close(outpipe[1]);
            outfd = outpipe[0];
        }
        for (const int handed : {launch.extrafd, launch.stdinfd})
            if (handed >= 0)
                ::close(handed);
    }
    Started(const Started &) = delete;
    Started &operator=(const Started &) = delete;
    ~Started() {
        if (!reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        closepipes();
    }

    // Waits for the end, at most `limit`; a run still going then is killed
    // and reported as stopped by SIGKILL, so a hang fails instead of blocking.
    Finish finish(std::chrono::seconds limit = std::chrono::seconds(120)) {
        Finish result;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int raw = 0;
        rusage usage{};
        while (::wait4(pid, &raw, WNOHANG, &usage) == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                ::kill(pid, SIGKILL);
            drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        reaped = true;
        drain();
        result.exited = WIFEXITED(raw);
        result.status = result.exited ? WEXITSTATUS(raw) : -1;
        result.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
        result.out = out;
        result.err = err;
        result.maxresidentkib = usage.ru_maxrss;
        return result;
    }

    pid_t id() const { return pid; }

private:
    pid_t pid = -1;
    int errfd = -1;
    int outfd = -1;
    bool reaped = false;
    std::string out;
    std::string err;

    static void child(const fs::path &dir, const fs::path &answers, const Launch &launch,
                      int errwrite, int outwrite) {
        if (::chdir(dir.c_str()) != 0)
            return;
        const int in = launch.stdinfd >= 0 ? launch.stdinfd : ::open(answers.c_str(), O_RDONLY);
        const int out = outwrite >= 0 ? outwrite : ::open("/dev/null", O_WRONLY);
        const int err = launch.stderrfd >= 0 ? launch.stderrfd : errwrite;
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            return;
        // dup2 onto itself would keep close-on-exec.
        if (launch.extrafd == 3)
            ::fcntl(3, F_SETFD, 0);
        else if (launch.extrafd >= 0 && ::dup2(launch.extrafd, 3) < 0)
            return;
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ})
            std::signal(signal, SIG_DFL); // whatever the test was started with
        if (launch.filesizelimit) {
            const rlimit limit{*launch.filesizelimit, *launch.filesizelimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (launch.addresslimit) {
            const rlimit limit{*launch.addresslimit, *launch.addresslimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (launch.user && ::setuid(*launch.user) != 0)
            return;
        for (const std::string &setting : launch.environment)
            ::putenv(const_cast<char *>(setting.c_str()));
        std::vector<char *> argv{const_cast<char *>(launch.program.c_str())};
        for (const std::string &argument : launch.arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(launch.program.c_str(), argv.data());
    }

    static void readsome(int fd, std::string &into) {
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        char chunk[4096];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
            into.append(chunk, static_cast<std::size_t>(n));
    }
    void drain() {
        readsome(errfd, err);
        readsome(outfd, out);
    }
    void closepipes() {
        for (int *fd : {&errfd, &outfd})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }
};

// The names in `dir`, with each regular file's bytes and every other file's kind.
std::map<std::string, std::string> listing(const fs::path &dir) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status))
            entries[name] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
        else if (fs::is_regular_file(status))
            entries[name] = readfile(entry.path().string());
        else
            entries[name] = fs::is_directory(status) ? "<folder>" : "<special>";
    }
    return entries;
}

bool anytemporary(const fs::path &dir) {
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir))
        if (entry.path().filename().string().rfind(".fleetplan-", 0) == 0)
            return true;
    return false;
}

unsigned modeof(const fs::path &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A scratch folder per test with run/ holding the problem and an old result;
// the answers file lies beside run/.
class FileSafety : public testing::Test {
protected:
    TempDir scratch;
    fs::path dir = fs::path(scratch.file("run"));

    void SetUp() override {
        fs::create_directory(dir);
        writefile((dir / "problem.txt").string(), kProblem);
        writefile((dir / "result.rsl").string(), kOldResult);
    }

    Finish run(const std::string &problem, const std::string &result, Launch launch = {}) {
        launch.answers = problem + "\n" + result + "\n" + kAnswersTail;
        Started started(dir, launch);
        return started.finish();
    }
};

// ---- The result file stands for what its name names ----

TEST_F(FileSafety, LinkedResultIsWrittenIntoTheLinkedFileAndTheLinkStays) {
    fs::create_directory(dir / "elsewhere");
    writefile((dir / "elsewhere" / "real.rsl").string(), kOldResult);
    fs::permissions(dir / "elsewhere" / "real.rsl", fs::perms(0640));
    fs::create_symlink("elsewhere/real.rsl", dir / "link.rsl");
    fs::create_symlink("link.rsl", dir / "chain.rsl");
    fs::create_symlink("elsewhere/new.rsl", dir / "dangling.rsl");
    for (const char *name : {"link.rsl", "chain.rsl"}) {
        SCOPED_TRACE(name);
        writefile((dir / "elsewhere" / "real.rsl").string(), kOldResult);
        const Finish f = run("problem.txt", name);
        ASSERT_EQ(f.status, 0) << f.err;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / name)));
        EXPECT_EQ(readfile((dir / "elsewhere" / "real.rsl").string()), kResult);
        EXPECT_EQ(modeof(dir / "elsewhere" / "real.rsl"), 0640u);
    }
    const Finish f = run("problem.txt", "dangling.rsl");
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "dangling.rsl")));
    EXPECT_EQ(readfile((dir / "elsewhere" / "new.rsl").string()), kResult);
    EXPECT_FALSE(anytemporary(dir));
}

TEST_F(FileSafety, ReplacedResultKeepsItsPermissionBits) {
    for (const unsigned mode : {0600u, 0640u, 0604u, 0444u}) {
        SCOPED_TRACE(mode);
        // A file without write permission is replaced only for root, who may write it.
        if (mode == 0444u && ::geteuid() != 0)
            continue;
        writefile((dir / "result.rsl").string(), kOldResult);
        fs::permissions(dir / "result.rsl", fs::perms(mode));
        const Finish f = run("problem.txt", "result.rsl");
        ASSERT_EQ(f.status, 0) << f.err;
        EXPECT_EQ(readfile((dir / "result.rsl").string()), kResult);
        EXPECT_EQ(modeof(dir / "result.rsl"), mode);
        fs::permissions(dir / "result.rsl", fs::perms(0644));
    }
}

TEST_F(FileSafety, ResultIntoAFifoIsWrittenStraightIntoIt) {
    ASSERT_EQ(::mkfifo((dir / "out.fifo").c_str(), 0644), 0);
    // A second name for the FIFO, to free the reader should the planner not write.
    fs::create_hard_link(dir / "out.fifo", scratch.file("same.fifo"));
    std::string received;
    std::thread reader([&] { received = readfile((dir / "out.fifo").string()); });
    const Finish f = run("problem.txt", "out.fifo");
    const int writer = ::open(scratch.file("same.fifo").c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    reader.join();
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(received, kResult);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "out.fifo")));
    EXPECT_FALSE(anytemporary(dir));
}

// Named through /dev/fd rather than /dev/stdout: a planner that renamed over
// its result name could then not replace a node in /dev, only fail.
TEST_F(FileSafety, ResultIntoStandardOutputGoesDownItsPipe) {
    Launch launch;
    launch.stdoutpipe = true;
    const Finish f = run("problem.txt", "/dev/fd/1", launch);
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.out.find("Running...\n" + kResult + "The time was: "), std::string::npos)
        << f.out << f.err;
    EXPECT_FALSE(anytemporary(dir));
}

TEST_F(FileSafety, ResultIntoADeviceNodeLeavesTheNode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    // The node of the null device, made in the scratch folder only.
    ASSERT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    const Finish f = run("problem.txt", "null");
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(dir / "null")));
    EXPECT_FALSE(anytemporary(dir));
}

// ---- The problem is read once ----

TEST_F(FileSafety, ProblemServedThroughAFifoIsPlanned) {
    ASSERT_EQ(::mkfifo((dir / "problem.fifo").c_str(), 0644), 0);
    // The writer serves the problem once, as a pipe from another program does.
    std::thread writer([&] { writefile((dir / "problem.fifo").string(), kProblem); });
    const Finish f = run("problem.fifo", "result.rsl");
    if (f.status != 0) { // a planner that never read it: free the test's writer
        const int fd = ::open((dir / "problem.fifo").c_str(), O_RDONLY | O_NONBLOCK);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::fcntl(fd, F_SETFL, 0);
        char chunk[4096];
        while (::read(fd, chunk, sizeof chunk) > 0) {
        }
        ::close(fd);
    }
    writer.join();
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(readfile((dir / "result.rsl").string()), kResult);
}

TEST_F(FileSafety, ProblemServedThroughADescriptorPipeIsPlanned) {
    int served[2];
    ASSERT_EQ(::pipe2(served, O_CLOEXEC), 0);
    Launch launch;
    launch.extrafd = served[0];
    launch.answers = "/dev/fd/3\nresult.rsl\n" + kAnswersTail;
    Started started(dir, launch);
    ASSERT_EQ(::write(served[1], kProblem.data(), kProblem.size()),
              static_cast<ssize_t>(kProblem.size()));
    ::close(served[1]);
    const Finish f = started.finish();
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(readfile((dir / "result.rsl").string()), kResult);
}

// The buy decision reads the problem a third time, after planning has begun.
TEST(ProblemReadOnce, FileReplacedDuringTheRunIsPlannedAsFirstRead) {
    TempDir dir;
    const std::string fixture = kFixtures + "/buy_kept/";
    auto c = testutil::loadproblem(dir, readfile(fixture + "problem.txt"));
    writefile(dir.file("problem.txt"), "global (0, 20, 1)\nresource(1,1,100,1,1,10,1,1,5,1,0,1)\n"
                                       "order(1, 0, 10, 1, 1)\norder(2, 4, 8, 3, 1)\n");
    c->size = 1;
    c->type = 'a';
    c->buytype = 'a';
    c->Plan('n');
    EXPECT_EQ(c->FormatOutput(c->bestsolution), readfile(fixture + "expected.rsl"));
}

// With the answers in flags, standard input is free to serve the problem.
TEST_F(FileSafety, ProblemPipedToStandardInputIsPlanned) {
    int served[2];
    ASSERT_EQ(::pipe2(served, O_CLOEXEC), 0);
    Launch launch;
    launch.stdinfd = served[0];
    launch.arguments = {"/dev/stdin", "result.rsl"};
    Started started(dir, launch);
    ASSERT_EQ(::write(served[1], kProblem.data(), kProblem.size()),
              static_cast<ssize_t>(kProblem.size()));
    ::close(served[1]);
    const Finish f = started.finish();
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(readfile((dir / "result.rsl").string()), kResult);
}

// ---- Stopped before planning ----

struct Unwritable {
    const char *name;
    const char *result;
    const char *says;
};

TEST_F(FileSafety, ResultThatCannotBeCreatedIsRefusedBeforePlanningNamingTheFolder) {
    fs::create_directory(dir / "locked");
    writefile((dir / "locked" / "result.rsl").string(), kOldResult);
    fs::permissions(dir / "locked" / "result.rsl", fs::perms(0666));
    fs::permissions(dir / "locked", fs::perms(0555));
    // The folders on the way stay open to whoever runs the planner.
    fs::permissions(dir.parent_path(), fs::perms(0755));
    fs::permissions(dir, fs::perms(0777));
    const Unwritable cases[] = {
        {"MissingFolder", "nodir/x.rsl",
         "nodir/x.rsl: cannot create a file in its folder nodir: No such file or directory.\n"},
        {"WritableFileInUnwritableFolder", "locked/result.rsl",
         "locked/result.rsl: cannot create a file in its folder locked: Permission denied.\n"},
    };
    for (const Unwritable &c : cases) {
        SCOPED_TRACE(c.name);
        Launch launch;
        launch.stdoutpipe = true;
        if (::geteuid() == 0)
            launch.user = 65534; // root would be let in; an ordinary user is not
        const auto before = listing(dir / "locked");
        const Finish f = run("problem.txt", c.result, launch);
        EXPECT_EQ(f.status, 1);
        EXPECT_EQ(f.err, std::string("fleetplan: ") + c.says);
        // The dialogue says "Running..." when planning starts.
        EXPECT_EQ(f.out.find("Running..."), std::string::npos) << f.out;
        EXPECT_EQ(listing(dir / "locked"), before);
    }
    fs::permissions(dir / "locked", fs::perms(0755));
}

// A file the run may not write, in a folder it may write, was renamed over
// all the same; now it is refused before planning, by every program, as
// opening it for writing would be.
TEST_F(FileSafety, ResultFileThatMayNotBeWrittenIsRefusedAndLeftAsItWas) {
    fs::create_directory(dir / "open");
    fs::permissions(dir.parent_path(), fs::perms(0755));
    fs::permissions(dir, fs::perms(0777));
    fs::permissions(dir / "open", fs::perms(0777));
    writefile((dir / "open" / "kept.rsl").string(), kOldResult);
    fs::permissions(dir / "open" / "kept.rsl", fs::perms(0444));
    fs::create_symlink("kept.rsl", dir / "open" / "link.rsl");
    ASSERT_EQ(run("problem.txt", "plan.rsl").status, 0); // a result for fleetcheck to read
    fs::permissions(dir / "plan.rsl", fs::perms(0644));
    struct Case {
        const char *name;
        std::vector<std::string> arguments; // none: the dialogue
        const char *result;
        const char *says;
        int status;
    };
    const Case cases[] = {
        {"Dialogue", {}, "open/kept.rsl", "fleetplan: open/kept.rsl: cannot write: ", 1},
        {"DialogueThroughALink",
         {},
         "open/link.rsl",
         "fleetplan: open/link.rsl: cannot write: ",
         1},
        {"Batch",
         {"problem.txt", "open/kept.rsl"},
         "",
         "fleetplan: open/kept.rsl: cannot write: ",
         1},
        {"BatchJson",
         {"--json", "open/kept.rsl", "problem.txt", "open/new.rsl"},
         "",
         "fleetplan: open/kept.rsl: cannot write: ",
         1},
        {"Fleetcheck",
         {"--csv", "open/kept.rsl", "problem.txt", "plan.rsl"},
         "",
         "fleetcheck: open/kept.rsl: cannot write: ",
         2},
#ifdef FLEETSWEEP_BINARY
        {"Fleetsweep",
         {"--windows", "0", "problem.txt", "open/kept.rsl"},
         "",
         "fleetsweep: open/kept.rsl: cannot write: ",
         1},
#endif
        {"Fleetgen", {"-o", "open/kept.rsl"}, "", "fleetgen: open/kept.rsl: cannot write: ", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Launch launch;
        launch.arguments = c.arguments;
        const std::string tool = c.says;
        if (tool.starts_with("fleetcheck"))
            launch.program = FLEETCHECK_BINARY;
        else if (tool.starts_with("fleetgen"))
            launch.program = FLEETGEN_BINARY;
#ifdef FLEETSWEEP_BINARY
        else if (tool.starts_with("fleetsweep"))
            launch.program = FLEETSWEEP_BINARY;
#endif
        if (::geteuid() == 0)
            launch.user = 65534; // root may write any file; an ordinary user may not
        const auto before = listing(dir / "open");
        const Finish f = c.arguments.empty() ? run("problem.txt", c.result, launch)
                                             : Started(dir, launch).finish();
        EXPECT_TRUE(f.exited);
        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(f.err, tool + "Permission denied.\n");
        EXPECT_EQ(listing(dir / "open"), before);
    }
}

TEST_F(FileSafety, SmallFileAskingForMoreEntriesThanMemoryHoldsIsRefusedBeforeBuildingThem) {
    // Each line asks for 999,999 cars: enough lines for four times what the
    // machine can give, a file of a few kilobytes.
    const std::uint64_t available = availablememory();
    ASSERT_GT(available, 0u);
    const long long lines = static_cast<long long>(4 * available / entrymemory(999999)) + 1;
    std::string problem = "global (0, 364, 3)\nresource(1,4,30,2,1,60,20,5,900,3,15,0)\n";
    for (long long k = 1; k <= lines; ++k)
        problem += "order(" + std::to_string(k % 100000) + ", 0, 5, 999999, 1)\n";
    writefile((dir / "huge.txt").string(), problem);
    Launch launch;
#ifndef FLEET_SANITIZED                    // the sanitizers reserve more address space than that
    launch.addresslimit = rlim_t{8} << 30; // a run that builds the entries stops at 8 GiB
#endif
    const auto before = listing(dir);
    const Finish f = run("huge.txt", "result.rsl", launch);
    EXPECT_EQ(f.status, 1);
    const std::string entries = std::to_string(lines * 999999);
    EXPECT_EQ(
        f.err.rfind("fleetplan: huge.txt: its " + entries + " order entries need at least ", 0), 0u)
        << f.err;
    EXPECT_NE(f.err.find("MiB of memory, but the run can get only "), std::string::npos) << f.err;
    EXPECT_EQ(listing(dir), before);
}

// Under an address limit that leaves room for only a few thread stacks, the
// threads the system would not start, or that would leave the planner short,
// are done without: the run plans on those it got, as on one thread, where it
// used to end in std::terminate, and later, now and then, short of memory
// once threads started beside it had taken the room it grew into.
TEST_F(FileSafety, ThreadsTheSystemWillNotStartLeaveTheRunOnFewer) {
#ifdef FLEET_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
    Launch one;
    one.environment = {"FLEETPLAN_THREADS=1"};
    ASSERT_EQ(run("problem.txt", "result.rsl", one).status, 0);
    const std::string planned = readfile((dir / "result.rsl").string());
    writefile((dir / "result.rsl").string(), kOldResult);
    Launch many;
    many.environment = {"FLEETPLAN_THREADS=15"};
    many.addresslimit = rlim_t{48} << 20; // fleetplan on one thread needs under 30 MiB
    const Finish f = run("problem.txt", "result.rsl", many);
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(readfile((dir / "result.rsl").string()), planned);
}

// Short of memory on many threads, a run plans as it would on one thread or
// refuses in one sentence, leaving the old result: limits a mebibyte apart
// stop the threads at different points, and at some of them the refusal's
// own sentence, built as a string, found no memory and ended in std::terminate.
TEST_F(FileSafety, RunShortOfMemoryOnManyThreadsPlansOrRefusesInOneSentence) {
#ifdef FLEET_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limits leave";
#endif
    const std::string make = testutil::shellword(FLEETGEN_BINARY) +
                             " --entries 8000 --types 10 --profile buy --seed 21 -o " +
                             testutil::shellword((dir / "short.txt").string()) + " > /dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    Launch one;
    one.environment = {"FLEETPLAN_THREADS=1"};
    ASSERT_EQ(run("short.txt", "result.rsl", one).status, 0);
    const std::string planned = readfile((dir / "result.rsl").string());
    for (rlim_t mebibytes = 12; mebibytes <= 48; ++mebibytes) {
        SCOPED_TRACE(std::to_string(mebibytes) + " MiB");
        writefile((dir / "result.rsl").string(), kOldResult);
        Launch many;
        many.environment = {"FLEETPLAN_THREADS=15"};
        many.addresslimit = mebibytes << 20;
        const Finish f = run("short.txt", "result.rsl", many);
        ASSERT_TRUE(f.exited) << "ended by signal " << f.signal << ": " << f.err;
        if (f.status == 0) {
            EXPECT_EQ(readfile((dir / "result.rsl").string()), planned);
            continue;
        }
        EXPECT_EQ(f.status, 1);
        EXPECT_EQ(f.err.rfind("fleetplan: ", 0), 0u) << f.err;
        EXPECT_EQ(std::count(f.err.begin(), f.err.end(), '\n'), 1) << f.err;
        EXPECT_TRUE(f.err.ends_with(".\n")) << f.err;
        EXPECT_EQ(readfile((dir / "result.rsl").string()), kOldResult);
    }
}

// An endless problem (a FIFO whose writer never stops) is refused while it is
// read, once what was read so far cannot fit, and not left to fill the
// memory with its bytes: by the planner and by the checker, whether its lines
// ask for many cars (the entries outgrow the memory) or for none (only the
// kept bytes grow, which needs the address limit to be reached soon).
TEST_F(FileSafety, EndlessProblemIsRefusedWhileItIsRead) {
    struct Case {
        const char *program;
        std::vector<std::string> arguments; // none: the dialogue
        int status;
        const char *line;
    };
    const Case cases[] = {
        {FLEETPLAN_BINARY, {}, 1, "order(1, 0, 5, 999999, 1)\n"},
        {FLEETPLAN_BINARY, {}, 1, "order(1, 0, 5, 0, 1)\n"},
        {FLEETCHECK_BINARY, {"endless.fifo", "result.rsl"}, 2, "order(1, 0, 5, 999999, 1)\n"},
        {FLEETCHECK_BINARY, {"endless.fifo", "result.rsl"}, 2, "order(1, 0, 5, 0, 1)\n"},
    };
    for (const Case &c : cases) {
        const std::string what = std::string(c.program) + " reading endless " + c.line;
        const bool nocars = std::string(c.line).find(" 0, 1)") != std::string::npos;
#ifdef FLEET_SANITIZED
        if (nocars)
            continue; // the sanitizers reserve more address space than the limit leaves
#endif
        fs::remove(dir / "endless.fifo");
        ASSERT_EQ(::mkfifo((dir / "endless.fifo").c_str(), 0644), 0);
        Launch launch;
        launch.program = c.program;
        launch.arguments = c.arguments;
#ifndef FLEET_SANITIZED
        launch.addresslimit = nocars ? rlim_t{768} << 20 : rlim_t{8} << 30;
#endif
        if (c.arguments.empty())
            launch.answers = "endless.fifo\nresult.rsl\n" + kAnswersTail;
        Started started(dir, launch);
        // A reader that has gone makes the writes fail instead of stopping the test.
        const auto saved = std::signal(SIGPIPE, SIG_IGN);
        std::thread writer([&] {
            const int fd = ::open((dir / "endless.fifo").c_str(), O_WRONLY);
            const std::string head =
                "global (0, 364, 3)\nresource(1,4,30,2,1,60,20,5,900,3,15,0)\n";
            std::string lines;
            for (int k = 0; k < 1000; ++k)
                lines += c.line;
            bool open = fd >= 0 && ::write(fd, head.data(), head.size()) > 0;
            while (open)
                open = ::write(fd, lines.data(), lines.size()) > 0;
            if (fd >= 0)
                ::close(fd);
        });
        const Finish f = started.finish();
        writer.join();
        std::signal(SIGPIPE, saved);
        EXPECT_EQ(f.status, c.status) << what;
        const std::string name = fs::path(c.program).filename().string();
        EXPECT_EQ(f.err.rfind(name + ": endless.fifo:", 0), 0u) << what << ": " << f.err;
        EXPECT_NE(f.err.find(" order entries up to here, with the "), std::string::npos)
            << what << ": " << f.err;
        EXPECT_NE(f.err.find("MiB of memory, but the run can get only "), std::string::npos)
            << what << ": " << f.err;
        EXPECT_EQ(std::count(f.err.begin(), f.err.end(), '\n'), 1) << what << ": " << f.err;
        EXPECT_EQ(readfile((dir / "result.rsl").string()), kOldResult) << what;
        EXPECT_FALSE(anytemporary(dir)) << what;
    }
}

// Runs `measure` with the process's address space limited to what it uses
// now plus `room`, then restores the limit; false where a lower limit is
// set already (or the limit cannot be read or set, which fails the test).
template <typename Measure> bool withaddressroom(std::uint64_t room, Measure measure) {
    rlimit saved{};
    if (::getrlimit(RLIMIT_AS, &saved) != 0) {
        ADD_FAILURE() << "getrlimit failed";
        return false;
    }
    std::uint64_t virtualsize = 0;
    {
        std::ifstream statm("/proc/self/statm");
        statm >> virtualsize;
        virtualsize *= 4096;
    }
    rlimit lowered = saved;
    lowered.rlim_cur = virtualsize + room;
    if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < lowered.rlim_cur)
        return false;
    if (::setrlimit(RLIMIT_AS, &lowered) != 0) {
        ADD_FAILURE() << "setrlimit failed";
        return false;
    }
    measure();
    ::setrlimit(RLIMIT_AS, &saved);
    return true;
}

TEST(MemoryEstimate, ProcessLimitCapsWhatTheRunCanGet) {
    const std::uint64_t room = std::uint64_t{1} << 30;
    std::uint64_t available = 0;
    if (!withaddressroom(room, [&] { available = availablememory(); }))
        GTEST_SKIP() << "the address-space limit is already lower";
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, room);
    EXPECT_GT(available, room / 2);
}

// Lines that ask for no car add no entry, but their kept bytes still grow:
// under a limit they are weighed too, and what fits is let through.
TEST(MemoryEstimate, KeptBytesCountAgainstWhatTheRunCanGet) {
    const std::uint64_t room = std::uint64_t{1} << 30;
    std::string few, many, entriesalone, both;
    const bool measured = withaddressroom(room, [&] {
        few = entriesshortfall(0, std::uint64_t{1} << 20);
        many = entriesshortfall(0, room / 2 + (std::uint64_t{64} << 20));
        // Entries that take three quarters of the room fit alone, as do the kept bytes; together
        // not.
        const auto entries = static_cast<long long>(room / 4 * 3 / entrymemory(1));
        entriesalone = entriesshortfall(entries, 0);
        both = entriesshortfall(entries, room / 4);
    });
    if (!measured)
        GTEST_SKIP() << "the address-space limit is already lower";
    EXPECT_EQ(few, "");
    EXPECT_EQ(many.rfind("the 0 order entries up to here, with the 576 MiB of the file kept to "
                         "read it again, need at least 1152 MiB of memory, but the run can get "
                         "only ",
                         0),
              0u)
        << many;
    EXPECT_EQ(entriesalone, "");
    EXPECT_NE(both, "");
}

// The estimate must never refuse a problem that plans: it stays below what
// a run's resident size actually grows by with the entries.
TEST(MemoryEstimate, StaysBelowWhatARunTakes) {
#ifdef FLEET_SANITIZED
    GTEST_SKIP() << "the sanitizers' checks make the large run take minutes and add memory of "
                    "their own";
#endif
    TempDir scratch;
    auto peak = [&](int entries) {
        const fs::path dir = scratch.file("run" + std::to_string(entries));
        fs::create_directory(dir);
        writefile((dir / "problem.txt").string(),
                  "global (0, 364, 0)\nresource(1,3,30,2,1,60,20,5,900,3,15,0)\norder(1, 0, 5, " +
                      std::to_string(entries) + ", 1)\n");
        Launch launch;
        launch.answers = "problem.txt\nresult.rsl\n0\nr\nn\na\n";
        Started started(dir, launch);
        const Finish f = started.finish();
        EXPECT_EQ(f.status, 0) << f.err;
        return static_cast<std::uint64_t>(f.maxresidentkib) * 1024;
    };
    const std::uint64_t small = peak(20000);
    const std::uint64_t large = peak(220000);
    ASSERT_GT(large, small);
    EXPECT_LE(entrymemory(200000), large - small);
    EXPECT_GE(entrymemory(1), 3 * sizeof(orderstruct)) << "every solution holds a node an entry";
}

// ---- Stopped runs leave nothing behind ----

// The temporary files in `dir` that already hold some of their bytes.
int startedtemporaries(const fs::path &dir) {
    int started = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
        // A temporary can vanish between listing and asking its size: the
        // planner makes one and removes it again to see the folder takes files.
        std::error_code gone;
        if (entry.path().filename().string().rfind(".fleetplan-", 0) == 0 &&
            fs::file_size(entry.path(), gone) > 0 && !gone)
            ++started;
    }
    return started;
}

// `count` temporary files are under way, the last of them half written.
bool temporarieshalfway(const fs::path &dir, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (startedtemporaries(dir) >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Halfway through the write the temporary file holds its first half.
bool writehalfway(const fs::path &dir) {
    return temporarieshalfway(dir, 1);
}

// A run that pauses for a minute where `pause` (a FLEETPLAN_TEST_..._PAUSE_MS
// setting) says.
Launch pausedrun(const char *pause) {
    Launch launch;
    launch.answers = "problem.txt\nresult.rsl\n" + kAnswersTail;
    launch.environment = {std::string(pause) + "=60000"};
    return launch;
}

Launch slowedwrite() {
    return pausedrun("FLEETPLAN_TEST_WRITE_PAUSE_MS");
}

// Stops the run with `signal`, which must end it, leaving no temporary file
// and the old result.
void expectstoppedcleanly(Started &started, const fs::path &dir, int signal) {
    ASSERT_EQ(::kill(started.id(), signal), 0);
    const Finish f = started.finish();
    EXPECT_EQ(f.signal, signal) << f.err;
    EXPECT_FALSE(anytemporary(dir));
    EXPECT_EQ(readfile((dir / "result.rsl").string()), kOldResult);
}

class Stopped : public FileSafety, public testing::WithParamInterface<int> {};

TEST_P(Stopped, DuringTheWriteLeavesNoTemporaryFileAndTheOldResult) {
    const int signal = GetParam();
    Started started(dir, slowedwrite());
    ASSERT_TRUE(writehalfway(dir)) << "the write never got under way";
    expectstoppedcleanly(started, dir, signal);
}

INSTANTIATE_TEST_SUITE_P(BySignal, Stopped, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int> &info) {
                             return std::string(info.param == SIGINT    ? "SIGINT"
                                                : info.param == SIGTERM ? "SIGTERM"
                                                                        : "SIGHUP");
                         });

// The file made before planning to see that the result's folder takes files
// is guarded as the result's temporary is: a stop while it exists left it
// behind, beside the old result.
TEST_F(FileSafety, StoppedWhileItsFolderIsTriedLeavesNoFileThere) {
    Started started(dir, pausedrun("FLEETPLAN_TEST_PROBE_PAUSE_MS"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!anytemporary(dir) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(anytemporary(dir)) << "the folder was never tried";
    expectstoppedcleanly(started, dir, SIGTERM);
}

// Threads beside the first, which the crew starts only once the result file
// is open and planning begins.
bool planning(pid_t id) {
    const fs::path tasks = fs::path("/proc") / std::to_string(id) / "task";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        const auto threads = std::distance(fs::directory_iterator(tasks, error), {});
        if (!error && threads >= 2)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// SIGKILL cannot be caught, so only a temporary file not yet made is safe
// from it; a run of the rent heuristic plans for minutes.
TEST_F(FileSafety, KilledWhilePlanningLeavesNoTemporaryFileAndTheOldResult) {
    const std::string make = testutil::shellword(FLEETGEN_BINARY) +
                             " --entries 1000 --profile buy --seed 3 -o " +
                             testutil::shellword((dir / "long.txt").string()) + " > /dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    Launch launch;
    launch.arguments = {"--buy", "rent", "long.txt", "result.rsl"};
    launch.environment = {"FLEETPLAN_THREADS=2"};
    Started started(dir, launch);
    ASSERT_TRUE(planning(started.id())) << "the run never began planning";
    ASSERT_EQ(::kill(started.id(), SIGKILL), 0);
    const Finish f = started.finish();
    EXPECT_EQ(f.signal, SIGKILL) << "the run was not killed while it planned: " << f.err;
    EXPECT_FALSE(anytemporary(dir));
    EXPECT_EQ(readfile((dir / "result.rsl").string()), kOldResult);
}

// fleetcheck puts its pages and tables in place only once every one of them
// is written, so one that cannot be written leaves the others as they were.
TEST_F(FileSafety, CheckerThatCannotWriteOneOfItsFilesLeavesEveryOldOne) {
    writefile((dir / "plan.rsl").string(), kResult);
    writefile((dir / "check.html").string(), kOldResult);
    writefile((dir / "check.json").string(), kOldResult);
    Launch launch;
    launch.program = FLEETCHECK_BINARY;
    launch.arguments = {"--html", "check.html", "--json",      "check.json",
                        "--csv",  "/dev/full",  "problem.txt", "plan.rsl"};
    Started started(dir, launch);
    const Finish f = started.finish();
    EXPECT_TRUE(f.exited) << "stopped by signal " << f.signal;
    EXPECT_EQ(f.status, 2);
    EXPECT_EQ(f.err, "fleetcheck: /dev/full: cannot write: No space left on device.\n");
    EXPECT_EQ(readfile((dir / "check.html").string()), kOldResult);
    EXPECT_EQ(readfile((dir / "check.json").string()), kOldResult);
    EXPECT_FALSE(anytemporary(dir));
}

// Every program stopped while it writes a file leaves that file as it was,
// and no temporary file; fleetplan with --json holds its finished result
// back until the JSON is written, so both are then under way.
TEST_F(FileSafety, StoppedWhileWritingAnyOfItsFilesEachProgramLeavesTheOldOne) {
    struct Case {
        std::string program;
        std::vector<std::string> arguments;
        std::string file; // the file being written when the signal comes
        int temporaries;  // temporary files under way then
    };
    writefile((dir / "plan.rsl").string(), kResult);
    const Case cases[] = {
        {FLEETPLAN_BINARY, {"--json", "plan.json", "problem.txt", "result.rsl"}, "plan.json", 2},
        {FLEETGEN_BINARY, {"--entries", "40", "-o", "made.txt"}, "made.txt", 1},
        {FLEETCHECK_BINARY, {"--json", "check.json", "problem.txt", "plan.rsl"}, "check.json", 1},
        {FLEETCHECK_BINARY, {"--csv", "check.csv", "problem.txt", "plan.rsl"}, "check.csv", 1},
        {FLEETSWEEP_BINARY,
         {"--windows", "1", "--substitution", "not", "--jobs", "1", "--csv", "sweep.csv",
          "problem.txt", "result.rsl"},
         "result.rsl",
         1},
    };
    for (const Case &c : cases) {
        for (const char *name : {"plan.json", "made.txt", "check.json", "check.csv", "sweep.csv"})
            writefile((dir / name).string(), kOldResult);
        writefile((dir / "result.rsl").string(), kOldResult);
        Launch launch;
        launch.program = c.program;
        launch.arguments = c.arguments;
        launch.environment = {"FLEETPLAN_TEST_WRITE_PAUSE_MS=2000"};
        Started started(dir, launch);
        ASSERT_TRUE(temporarieshalfway(dir, c.temporaries)) << c.program << " " << c.file;
        ASSERT_EQ(::kill(started.id(), SIGTERM), 0);
        EXPECT_EQ(started.finish().signal, SIGTERM) << c.program << " " << c.file;
        EXPECT_FALSE(anytemporary(dir)) << c.program << " " << c.file;
        EXPECT_EQ(readfile((dir / c.file).string()), kOldResult) << c.program << " " << c.file;
        EXPECT_EQ(readfile((dir / "result.rsl").string()), kOldResult) << c.program;
    }
}

// What a program prints for the operator (the planner's summary, the
// checker's report, the sweep's table, any program's --help and --version)
// going to a standard output that cannot take it is a failed write: one
// sentence and the refusing status, where each ended 0 with the text lost;
// the planner's and checker's files are left as they were, as they come
// after it.
TEST_F(FileSafety, StandardOutputThatCannotBeWrittenFailsTheRun) {
    struct Case {
        std::string program;
        std::vector<std::string> arguments;
        const char *redirect;
        int status;
        std::vector<const char *> unchanged; // files left as they were
        const char *said;
    };
    writefile((dir / "plan.rsl").string(), kResult);
    const char *full = "standard output: cannot write: No space left on device.\n";
    const Case cases[] = {
        {FLEETPLAN_BINARY,
         {"--summary", "--json", "plan.json", "problem.txt", "result.rsl"},
         "> /dev/full",
         1,
         {"result.rsl", "plan.json"},
         full},
        {FLEETPLAN_BINARY,
         {"--summary", "problem.txt", "result.rsl"},
         ">&-",
         1,
         {"result.rsl"},
         "standard output: cannot write: Bad file descriptor.\n"},
        {FLEETCHECK_BINARY,
         {"--json", "check.json", "--csv", "check.csv", "problem.txt", "plan.rsl"},
         "> /dev/full",
         2,
         {"check.json", "check.csv"},
         full},
        {FLEETSWEEP_BINARY,
         {"--windows", "1", "--csv", "sweep.csv", "problem.txt", "result.rsl"},
         "> /dev/full",
         1,
         {"sweep.csv"},
         full},
        {FLEETPLAN_BINARY, {"--help"}, "> /dev/full", 1, {}, full},
        {FLEETPLAN_BINARY,
         {"--version"},
         ">&-",
         1,
         {},
         "standard output: cannot write: Bad file descriptor.\n"},
        {FLEETCHECK_BINARY, {"--help"}, "> /dev/full", 2, {}, full},
        {FLEETSWEEP_BINARY, {"--version"}, "> /dev/full", 1, {}, full},
        {FLEETGEN_BINARY, {"--help"}, "> /dev/full", 1, {}, full},
    };
    for (const Case &c : cases) {
        const std::string name = fs::path(c.program).filename().string();
        const std::string what = name + " " + c.redirect;
        for (const char *file : {"result.rsl", "plan.json", "check.json", "check.csv", "sweep.csv"})
            writefile((dir / file).string(), kOldResult);
        std::string command =
            "cd " + testutil::shellword(dir.string()) + " && " + testutil::shellword(c.program);
        for (const std::string &argument : c.arguments)
            command.append(" ").append(testutil::shellword(argument));
        command.append(" ").append(c.redirect).append(" 2> err.txt");
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(raw != -1 && WIFEXITED(raw)) << what;
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << what;
        EXPECT_EQ(readfile((dir / "err.txt").string()), name + ": " + c.said) << what;
        for (const char *file : c.unchanged)
            EXPECT_EQ(readfile((dir / file).string()), kOldResult) << what << ": " << file;
        EXPECT_FALSE(anytemporary(dir)) << what;
    }
}

// Each program that writes files through the guard names itself in the line,
// and the file with its control bytes escaped.
TEST_F(FileSafety, StoppedRunSaysOnATerminalThatItWroteNothing) {
    struct Case {
        std::string program;
        std::vector<std::string> arguments; // none: the dialogue
        std::string said;                   // the line's end
    };
    writefile((dir / "plan.rsl").string(), kResult);
    const Case cases[] = {
        {FLEETPLAN_BINARY, {}, "fleetplan: stopped by a signal; result.rsl was left as it was."},
        {FLEETPLAN_BINARY,
         {"problem.txt", "res\x1b[7mult.rsl"},
         "fleetplan: stopped by a signal; res\\x1b[7mult.rsl was left as it was."},
        {FLEETSWEEP_BINARY,
         {"problem.txt", "result.rsl", "--windows", "3", "--jobs", "1"},
         "fleetsweep: stopped by a signal; result.rsl was left as it was."},
        {FLEETCHECK_BINARY,
         {"problem.txt", "plan.rsl", "--html", "page.html"},
         "fleetcheck: stopped by a signal; page.html was left as it was."},
    };
    for (const Case &c : cases) {
        int terminal = -1;
        int side = -1;
        ASSERT_EQ(::openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
        Launch launch = slowedwrite();
        launch.program = c.program;
        launch.arguments = c.arguments;
        launch.stderrfd = side;
        std::optional<Started> started(std::in_place, dir, launch);
        ::close(side);
        ASSERT_TRUE(writehalfway(dir)) << c.program << ": the write never got under way";
        ASSERT_EQ(::kill(started->id(), SIGTERM), 0);
        EXPECT_EQ(started->finish().signal, SIGTERM) << c.program;
        started.reset();
        std::string said;
        char chunk[4096];
        ::fcntl(terminal, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(terminal, chunk, sizeof chunk)) > 0;)
            said.append(chunk, static_cast<std::size_t>(n));
        ::close(terminal);
        EXPECT_TRUE(said.ends_with(c.said + "\r\n")) << c.program << ":\n" << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.program << ":\n" << said;
        EXPECT_FALSE(anytemporary(dir)) << c.program;
    }
}

TEST_F(FileSafety, FileSizeLimitIsAnOrdinaryWriteRefusal) {
    Launch launch;
    launch.filesizelimit = kResult.size() / 2;
    const Finish f = run("problem.txt", "result.rsl", launch);
    EXPECT_TRUE(f.exited) << "stopped by signal " << f.signal;
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.err, "fleetplan: result.rsl: cannot write: File too large.\n");
    EXPECT_FALSE(anytemporary(dir));
    EXPECT_EQ(readfile((dir / "result.rsl").string()), kOldResult);
}

} // namespace

namespace {

// A run that fails on its JSON file after planning replaces no file: the
// result it planned is dropped and the old one stays.
struct JsonFailure {
    const char *name;
    const char *json;                    // the JSON file's name
    std::optional<rlim_t> filesizelimit; // bytes
    const char *error;                   // the error named after the file
};

void PrintTo(const JsonFailure &c, std::ostream *out) {
    *out << c.name;
}

class JsonNotWritten : public FileSafety, public testing::WithParamInterface<JsonFailure> {};

TEST_P(JsonNotWritten, LeavesTheOldResultAndNoTemporaryFile) {
    const JsonFailure &c = GetParam();
    Launch launch;
    launch.arguments = {"--json", c.json, "problem.txt", "result.rsl"};
    launch.filesizelimit = c.filesizelimit;
    const Finish f = run("problem.txt", "result.rsl", launch);
    EXPECT_TRUE(f.exited) << "stopped by signal " << f.signal;
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.err, std::string("fleetplan: ") + c.json + ": cannot write: " + c.error + ".\n");
    EXPECT_FALSE(anytemporary(dir));
    EXPECT_EQ(readfile((dir / "result.rsl").string()), kOldResult);
}

// The limit lets the result through (it is shorter) but not the JSON.
const JsonFailure kJsonFailures[] = {
    {"DeviceWithNoSpace", "/dev/full", std::nullopt, "No space left on device"},
    {"RegularFileOverTheSizeLimit", "plan.json", kResult.size() + 16, "File too large"},
};

INSTANTIATE_TEST_SUITE_P(EachWay, JsonNotWritten, testing::ValuesIn(kJsonFailures),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {
volatile std::sig_atomic_t hostsignals = 0;
extern "C" void countsignal(int) {
    hostsignals = hostsignals + 1;
}
} // namespace

// A program that plans in-process and handles a signal itself goes on after
// it, so the result being written must survive the signal.
TEST(StopSignals, HandledByTheHostProgramLeaveTheResultBeingWritten) {
    for (const int signal : {SIGALRM, SIGUSR1}) {
        struct sigaction host {
        }, before{};
        host.sa_handler = countsignal;
        sigemptyset(&host.sa_mask);
        ASSERT_EQ(::sigaction(signal, &host, &before), 0);
        hostsignals = 0;
        TempDir dir;
        const std::string path = dir.file("result.rsl");
        resulttarget result;
        result.open(path.c_str(), nullptr);
        std::raise(signal);
        EXPECT_NO_THROW(result.commit("alloc(1,1,1)\n")) << "signal " << signal;
        EXPECT_EQ(hostsignals, 1) << "signal " << signal;
        EXPECT_EQ(readfile(path), "alloc(1,1,1)\n") << "signal " << signal;
        ::sigaction(signal, &before, nullptr);
    }
}
