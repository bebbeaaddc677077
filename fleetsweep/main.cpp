// fleetsweep: plans problems under every combination of the search answers
// and writes each problem's cheapest plan.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "commandline.h"
#include "fileread.h"
#include "interrupt.h"
#include "oneline.h"
#include "progress.h"
#include "resultwriter.h"
#include "sweep.h"
#include "table.h"
#include "version.h"

namespace {

// Turns a command line into a sweep and its outcome into files, a table and an exit status. main
// parses the options and settles the settings, then sweep has the problem files and the paths to
// be written checked before planning starts. While runsweep plans on its worker threads, the
// chosen hook writes each problem's cheapest plan as soon as that problem is done, and the meter
// reports progress from the calling thread. The sorted rows go to standard output and to the table
// files only after the last plan. Bad usage is reported by std::invalid_argument and refused input
// by InputError, which main turns into different statuses.
constexpr int kPlanned = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;
constexpr int kNoPlan = 3;
constexpr int kMaxJobs = 4096;
// A limit beyond any run, small enough that the deadline stays in range.
constexpr double kMaxSeconds = 1e9;

// The answers as typed, filled in by the parser through references. An empty string means the
// option was not given, and whether `out` is empty decides how `files` is read.
struct Options {
    std::vector<std::string> files; // PROBLEM RESULT, or with --out the problems
    std::string windows = "0-8";
    std::string substitution = "both";
    int jobs = 0; // 0: every core
    // 0 means not given: the option's check refuses a typed 0, so the two cannot be confused.
    double maxseconds = 0;
    std::string out;
    std::string csv;
    std::string html;
};

// Seconds above 0, said in one sentence otherwise.
std::string secondsabovezero(std::string &text) {
    double seconds = 0;
    // An empty return accepts the value, any other text is the error shown. A NaN fails the
    // comparison and is refused, while an infinite value would pass and be cut to kMaxSeconds in
    // settingsof.
    if (CLI::detail::lexical_cast(text, seconds) && seconds > 0)
        return std::string();
    return "\"" + text + "\" is not a number of seconds above 0";
}

// Binds every option to a field of `options`, which must therefore outlive the parse. The defaults
// in the help are read from the fields' initial values here, so changing an initialiser changes
// the help as well.
void declareoptions(CLI::App &app, Options &options) {
    app.add_option("FILE", options.files, "PROBLEM RESULT; with --out, one or more problem files")
        ->type_name("FILE")
        ->check(namedfile());
    // No check is attached: the list is read in settingsof, where parsewindows throws
    // std::invalid_argument and main answers with the usage status.
    app.add_option("--windows", options.windows,
                   "window sizes: a list of sizes and ranges such as 0-8 or 0,2,5")
        ->type_name("LIST")
        ->capture_default_str();
    app.add_option("--substitution", options.substitution,
                   "substitution answers to try: allow, not or both")
        ->check(refusing([](const std::string &word) {
            return word == "allow" || word == "not" || word == "both"
                       ? std::string()
                       : "\"" + word + "\" is not one of allow, not or both";
        }))
        ->type_name("WORD")
        ->capture_default_str();
    app.add_option("--jobs", options.jobs,
                   "combinations planned at once, 1 to " + std::to_string(kMaxJobs) +
                       " (default: every core)")
        ->type_name("N")
        ->check(refusing([](const std::string &text) {
            int jobs = 0;
            // Typing 0 is refused, which keeps 0 in the field free to mean every core.
            return CLI::detail::lexical_cast(text, jobs) && jobs >= 1 && jobs <= kMaxJobs
                       ? std::string()
                       : "\"" + text + "\" is not a whole number from 1 to " +
                             std::to_string(kMaxJobs);
        }));
    app.add_option("--max-seconds", options.maxseconds,
                   "stop a combination that plans longer, show it as stopped and leave it out")
        ->type_name("S")
        ->check(CLI::Validator(secondsabovezero, ""));
    app.add_option("--out", options.out,
                   "folder for one result file per problem, named after the problem file")
        ->type_name("DIR")
        ->check(namedfile());
    app.add_option("--csv", options.csv, "write the table as CSV to FILE")
        ->type_name("FILE")
        ->check(namedfile());
    app.add_option("--html", options.html, "write the table and a bar chart of the totals to FILE")
        ->type_name("FILE")
        ->check(namedfile());
    app.set_version_flag("--version", std::string("fleetsweep ") + kVersion);
    app.footer("Combinations run from the smallest window up; within a window: search all "
               "before required, substitution allow before not, buy heuristic allocation "
               "before rent. On equal totals the earlier combination's plan is written.\n"
               "Exit status: 0 every problem planned, 1 refused input, 2 usage error, 3 some "
               "problem had every combination stopped.\n");
}

// Any word other than allow and not counts as both, so this relies on the check in declareoptions
// having turned away misspellings.
SubstitutionChoice substitutionchoice(const std::string &word) {
    return word == "allow" ? SubstitutionChoice::allow
           : word == "not" ? SubstitutionChoice::no
                           : SubstitutionChoice::both;
}

// A file is written only into a folder that is there; checked before any planning.
void requirefolder(const std::string &file) {
    namespace fs = std::filesystem;
    // Empty for a bare name such as plan.rsl, which lies in the current folder; the folder test
    // below is then skipped.
    const fs::path folder = fs::path(file).parent_path();
    // With an error code the file system queries return false instead of throwing, so a folder
    // that cannot be examined is reported as missing.
    std::error_code ignored;
    if (!file.empty() && file.back() == '/')
        throw InputError(file + ": ends in \"/\", so it names a folder, not a file.");
    if (!folder.empty() && !fs::is_directory(folder, ignored))
        throw InputError(file + ": the folder " + folder.string() + " does not exist.");
    if (fs::is_directory(file, ignored))
        throw InputError(file + ": is a folder, not a file.");
}

// `fleetsweep a.txt b.txt`, meant as two problems without --out, would
// replace the second problem with the first one's plan.
void refuseproblemasresult(const std::string &result) {
    std::error_code ignored;
    if (!std::filesystem::exists(result, ignored))
        return;
    try {
        // Only whether this throws matters; the entry count it returns is dropped.
        checkproblem(result);
    } catch (const InputError &) {
        return; // not a problem file: an earlier result, to be replaced
    }
    // Thrown outside the try block, as the handler above would otherwise swallow this InputError
    // too.
    throw InputError(result + ": is a problem file, so no plan replaces it; for several "
                              "problems give --out DIR.");
}

// The table is written last: over a problem or a plan it would destroy what
// the sweep read or just wrote.
void refusetableoverfiles(const Options &options, const std::vector<SweepProblem> &problems) {
    for (const std::string *file : {&options.csv, &options.html}) {
        if (file->empty())
            continue;
        for (const SweepProblem &problem : problems) {
            if (samefile(*file, problem.path))
                throw InputError(*file + ": is the problem file " + problem.path +
                                 ", which writing the table would destroy.");
            if (samefile(*file, problem.result))
                throw InputError(*file + ": is the result file " + problem.result +
                                 ", which writing the table would replace.");
        }
    }
    // Neither test in the loop compares the two tables with each other, so that case is settled
    // here.
    if (!options.csv.empty() && !options.html.empty() && samefile(options.csv, options.html))
        throw InputError(options.html + ": is also the CSV file, so one table would replace "
                                        "the other.");
}

// The problems with their result files, each problem read once so that a
// refused one stops the sweep before anything is planned or written.
std::vector<SweepProblem> prepareproblems(const Options &options) {
    namespace fs = std::filesystem;
    std::vector<SweepProblem> problems;
    if (options.out.empty()) {
        // main has already made sure that there are exactly two names when --out is missing. The
        // entry count stays 0 until the problem is read below.
        problems.push_back(SweepProblem{options.files[0], options.files[1], 0});
    } else {
        std::error_code ignored;
        if (fs::exists(options.out, ignored) && !fs::is_directory(options.out, ignored))
            throw InputError(options.out + ": is a file, not a folder for the result files.");
        // Maps each result path to the problem file that claimed it first.
        std::map<std::string, std::string> takenby;
        for (const std::string &file : options.files) {
            // The stem drops the folder and the last extension, so a/p.txt and b/p.txt both give
            // p.rsl in the --out folder and are refused as a clash.
            const std::string result =
                (fs::path(options.out) / fs::path(file).stem()).string() + ".rsl";
            // emplace leaves an existing entry alone, so on a clash `at` still names the earlier
            // problem file for the message.
            const auto [at, fresh] = takenby.emplace(result, file);
            if (!fresh)
                throw InputError("The problem files " + at->second + " and " + file +
                                 " would both write " + result + ".");
            problems.push_back(SweepProblem{file, result, 0});
        }
    }
    for (SweepProblem &problem : problems) {
        problem.entries = checkproblem(problem.path);
        // With --out the folder may not exist yet, since sweep creates it only after these checks;
        // requirefolder would refuse it.
        if (options.out.empty()) {
            requirefolder(problem.result);
            refuseproblemasresult(problem.result);
        }
    }
    for (const std::string *file : {&options.csv, &options.html})
        if (!file->empty())
            requirefolder(*file);
    refusetableoverfiles(options, problems);
    return problems;
}

// The sweep's progress, redrawn in place on a terminal's standard error once
// it has run a second.
class SweepMeter {
public:
    explicit SweepMeter(bool several) : several_(several) {}
    void show(const SweepStatus &status) {
        const long now = clockmillis();
        // Without a terminal shown_ is false and nothing is ever drawn, which keeps control
        // sequences out of a redirected log.
        if (!shown_ || now - started_ < 1000)
            return;
        drawn_ = true;
        // The carriage return goes back to the line's start and the escape sequence erases it, so
        // a shorter text leaves no remains of a longer one.
        std::string line = "\r\033[Kfleetsweep: " + std::to_string(status.done) + " of " +
                           std::to_string(status.total) + " combinations";
        // The best total in the status belongs to the first problem alone, so it is shown only
        // when there is just one.
        if (several_)
            line += ", " + std::to_string(status.problemsdone) + " problems done";
        else if (status.havebest)
            line += ", best total " + std::to_string(status.best);
        if (status.stopped > 0)
            line += ", " + std::to_string(status.stopped) + " stopped";
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, ", %.1f s",
                      static_cast<double>(now - started_) * 0.001);
        std::fputs((line + elapsed).c_str(), stderr);
        std::fflush(stderr);
    }
    // Erases the line if one was drawn, so that the table starts on a clean line; a second call
    // does nothing.
    void end() {
        if (drawn_)
            std::fputs("\r\033[K", stderr);
        drawn_ = false;
    }

private:
    bool several_;
    bool shown_ = ::isatty(STDERR_FILENO) != 0;
    bool drawn_ = false;
    long started_ = clockmillis();
};

// Throws std::invalid_argument on a bad window list, so it must be called where main turns that
// into a usage error.
SweepSettings settingsof(const Options &options) {
    SweepSettings settings;
    settings.combinations =
        combinations(parsewindows(options.windows), substitutionchoice(options.substitution));
    // The library may return 0 when the number of cores is unknown; one job is used then.
    const unsigned cores = std::thread::hardware_concurrency();
    settings.jobs = options.jobs > 0 ? options.jobs : static_cast<int>(cores > 0 ? cores : 1);
    // Capped before the conversion to milliseconds: 2.5 seconds give 2500, and 5e9 seconds are cut
    // to 1e9 and give 1e12. Without the option limitmillis keeps its -1, meaning no limit.
    if (options.maxseconds > 0)
        settings.limitmillis = static_cast<long>(std::min(options.maxseconds, kMaxSeconds) * 1000);
    return settings;
}

int sweep(const Options &options, const SweepSettings &settings) {
    // Comes before the folder is created, so a refused problem leaves no new folder behind.
    const std::vector<SweepProblem> problems = prepareproblems(options);
    if (!options.out.empty())
        std::filesystem::create_directories(options.out);
    SweepHooks hooks;
    // The guard that removes a half-written result on a stopping signal
    // watches one temporary file at a time, so the results go in one by one.
    std::mutex writing;
    // Runs on the worker threads and holds `writing` by reference, which is sound because runsweep
    // returns or rethrows only after the running combinations have ended.
    hooks.chosen = [&writing](const SweepProblem &problem, const Row *best,
                              const std::string &text) {
        // Every combination was stopped, so there is no plan and an earlier result file stays as
        // it is.
        if (best == nullptr)
            return;
        const std::lock_guard<std::mutex> hold(writing);
        writeatomically(problem.result.c_str(), text);
    };
    SweepMeter meter(problems.size() > 1);
    std::vector<Row> rows =
        runsweep(problems, settings, hooks, [&](const SweepStatus &s) { meter.show(s); });
    meter.end();
    sortrows(rows);
    std::cout << formattable(rows, problems);
    flushprinted(std::cout);
    if (!options.csv.empty())
        writeatomically(options.csv.c_str(), formatcsv(rows, problems));
    if (!options.html.empty())
        writeatomically(options.html.c_str(), renderpage(rows, problems));
    int status = kPlanned;
    // A problem without a chosen row had all its combinations stopped. With rows for problems 0
    // and 1 and a chosen one only for 0, problem 1 is named below and the status becomes 3, though
    // the plan of problem 0 has been written.
    std::vector<bool> planned(problems.size(), false);
    for (const Row &row : rows)
        planned[row.problem] = planned[row.problem] || row.chosen;
    for (std::size_t p = 0; p < problems.size(); ++p)
        if (!planned[p]) {
            std::cerr << "fleetsweep: every combination of " << oneline(problems[p].path)
                      << " was stopped, so no plan was written to " << oneline(problems[p].result)
                      << ".\n";
            status = kNoPlan;
        }
    return status;
}

} // namespace

int main(int argc, char **argv) {
    nameprogram("fleetsweep");
    CLI::App app("Plans each problem under every combination of window size, search type, "
                 "substitution and buy heuristic, prints the plans sorted by total and writes "
                 "the cheapest.",
                 "fleetsweep");
    Options options;
    declareoptions(app, options);
    SweepSettings settings;
    // A negative value means go on; anything else is the exit status to end with.
    const int parsed = parsecommandline(app, argc, argv, std::cout, std::cerr, kRefused);
    if (parsed >= 0)
        return parsed;
    try {
        // How many files are right depends on --out, so the count is checked after parsing:
        // exactly two without it, at least one with it.
        if (options.out.empty() ? options.files.size() != 2 : options.files.empty())
            throw std::invalid_argument("expected PROBLEM RESULT, or --out DIR and the problem "
                                        "files");
        settings = settingsof(options);
    } catch (const std::invalid_argument &error) {
        std::cerr << "fleetsweep: " << oneline(error.what()) << " (see fleetsweep --help).\n";
        return kUsage;
    }
    try {
        return sweep(options, settings);
    } catch (const InputError &error) {
        // Pushes out any part of the table already printed, so it appears ahead of the error
        // message.
        std::cout << std::flush;
        std::cerr << "fleetsweep: " << error.what() << '\n';
    } catch (const std::filesystem::filesystem_error &error) {
        std::cerr << "fleetsweep: " << oneline(error.path1().string())
                  << ": cannot create the folder: " << error.code().message() << ".\n";
    } catch (const std::bad_alloc &) {
        std::cerr << "fleetsweep: out of memory: too many combinations are planned at once.\n";
    }
    // All three handlers end here. Results written by the chosen hook before the failure are not
    // removed.
    return kRefused;
}
