// Helpers shared by the tests: scratch directories, problem files written from
// text, planners prepared as the driver prepares them, and runs of the program.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "company.h"

// Defined in a build under AddressSanitizer, which plans many times slower.
#if defined(__SANITIZE_ADDRESS__)
#define FLEET_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FLEET_SANITIZED 1
#endif
#endif

namespace testutil {

// A directory of one test's own, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fleet-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a scratch directory under " + pattern);
        path_ = pattern;
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string &name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void writefile(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline std::string readfile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The entries of a list in list order (moves the cursor).
inline std::vector<orderstruct *> entries(OrderListClass &list) {
    std::vector<orderstruct *> nodes;
    for (list.gotohead(); !list.last(); list.gotonext())
        nodes.push_back(list.Current);
    return nodes;
}

inline orderstruct *findentry(OrderListClass &list, int onumber, int index) {
    for (orderstruct *node : entries(list))
        if (node->onumber == onumber && node->index == index)
            return node;
    throw std::runtime_error("no entry (" + std::to_string(onumber) + ", " + std::to_string(index) +
                             ") in the list");
}

// A planner holding `problem` as the driver leaves it just before the first
// allocation: both lists read, shops set, both solutions initialised and sorted.
inline std::unique_ptr<companyclass> loadproblem(const TempDir &dir, const std::string &problem) {
    const std::string path = dir.file("problem.txt");
    writefile(path, problem);
    auto planner = std::make_unique<companyclass>();
    std::strcpy(planner->FileName, path.c_str());
    planner->filereader.ReadFile(planner->FileName, planner->glob, planner->carsdata,
                                 planner->tempsolution.OrderList, planner->subs);
    planner->filereader.ReadFile(planner->FileName, planner->glob, planner->carsdata,
                                 planner->bestsolution.OrderList, planner->subs);
    const bool shop = planner->glob.glmcap > 0;
    planner->bestsolution.maintshop.Maintenance = shop;
    planner->tempsolution.maintshop.Maintenance = shop;
    planner->Initialize(planner->bestsolution, true);
    planner->Initialize(planner->tempsolution, true);
    planner->bestsolution.OrderList.sort();
    planner->tempsolution.OrderList.sort();
    return planner;
}

struct ProgramRun {
    int status = -1; // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// A word for the shell, quoted so that it stays one word.
inline std::string shellword(const std::string &word) {
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs `binary` with `args` and `input` as its standard input.
inline ProgramRun runbinary(const TempDir &dir, const std::string &binary,
                            const std::vector<std::string> &args, const std::string &input = "") {
    const std::string in = dir.file("stdin.txt");
    const std::string out = dir.file("stdout.txt");
    const std::string err = dir.file("stderr.txt");
    writefile(in, input);
    std::string command = shellword(binary);
    for (const std::string &arg : args)
        command.append(" ").append(shellword(arg));
    command.append(" < ").append(shellword(in)).append(" > ").append(shellword(out));
    command.append(" 2> ").append(shellword(err));
    const int raw = std::system(command.c_str());
    ProgramRun run;
    run.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
    run.out = readfile(out);
    run.err = readfile(err);
    return run;
}

// Runs the program with `args` and `input` as its standard input.
inline ProgramRun runwith(const TempDir &dir, const std::vector<std::string> &args,
                          const std::string &input = "") {
    return runbinary(dir, FLEETPLAN_BINARY, args, input);
}

// Runs the program without arguments, with `input` as its standard input.
inline ProgramRun runprogram(const TempDir &dir, const std::string &input) {
    return runwith(dir, {}, input);
}

#ifdef FLEETGEN_BINARY
// Writes a fleetgen problem into `dir` and returns its path.
inline std::string generate(const std::string &profile, int entries, int types, int seed,
                            const TempDir &dir) {
    const std::string path = dir.file(profile + std::to_string(seed) + ".txt");
    const std::string command = std::string(FLEETGEN_BINARY) + " --entries " +
                                std::to_string(entries) + " --types " + std::to_string(types) +
                                " --profile " + profile + " --seed " + std::to_string(seed) +
                                " -o " + path;
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("fleetgen failed: " + command);
    return path;
}
#endif

// The six answers, one a line, the way an operator types them.
inline std::string answers(const std::string &problem, const std::string &result,
                           const std::string &rest) {
    std::string text = problem + "\n" + result + "\n";
    std::istringstream words(rest);
    for (std::string word; words >> word;)
        text += word + "\n";
    return text;
}

} // namespace testutil
