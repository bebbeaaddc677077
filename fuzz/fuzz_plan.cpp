// Fuzz target: a whole planning run on a small problem.
//
// The first two bytes choose the answers (window size -1 to 8 from the first;
// search type, substitution and buy heuristic from the low bits of the
// second); the rest is the problem file. Problems with more than
// kMaxEntries order entries are skipped so that each run stays fast: every
// rent trial re-plans the whole fleet, and the rent heuristic of the buy
// phase nests a rent decision in every buy trial. A window of 0 or below
// makes each rent decision try one candidate, so there, with the allocation
// heuristic, up to kMaxNarrowEntries are planned, enough to fill the rent
// set. A run must refuse exactly the files the reader refuses and leave no
// stray file, and a planned run must write a result file that accounts for
// every order entry once and, on the smaller problems, equals the one the
// plain rules (referencemode) write. The planned run evaluates its trials on
// two threads, the plain rules on one.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "budget.h"
#include "company.h"

namespace {

constexpr std::size_t kMaxProblemBytes = 4096;
constexpr int kMaxEntries = 64;
constexpr int kMaxNarrowEntries = 400;
// The plain rules re-plan the whole fleet per trial, many times slower under
// the sanitizers: the comparison with them stays on problems this small.
constexpr int kMaxReferenceEntries = 64;
constexpr int kMaxReferenceEntriesRentHeuristic = 24;
constexpr std::size_t kBudget = 64u << 20;

[[noreturn]] void finding(const std::string &what) {
    std::fprintf(stderr, "fuzz_plan: %s\n", what.c_str());
    std::abort();
}

void removeworkdir();

// A private directory for the problem and result files, removed at exit.
const std::filesystem::path &workdir() {
    static const std::filesystem::path dir = [] {
        const char *shm = "/dev/shm";
        const std::filesystem::path parent = ::access(shm, W_OK) == 0
                                                 ? std::filesystem::path(shm)
                                                 : std::filesystem::temp_directory_path();
        std::string name = (parent / "fleetfuzz-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr)
            finding("cannot make a work directory");
        return std::filesystem::path(name);
    }();
    static const bool cleanup = std::atexit(removeworkdir) == 0;
    (void)cleanup;
    return dir;
}

void removeworkdir() {
    std::error_code ignored;
    std::filesystem::remove_all(workdir(), ignored);
}

std::string readfile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The four answers after the two file names, as the first two bytes choose them.
struct FuzzAnswers {
    int window = 0;
    char type = 'a';
    char subs = 'a';
    char buytype = 'a';
};

FuzzAnswers answersfrom(const std::uint8_t *data) {
    FuzzAnswers answers;
    answers.window = data[0] % 10 - 1;
    answers.type = (data[1] & 1) != 0 ? 'r' : 'a';
    answers.subs = (data[1] & 2) != 0 ? 'n' : 'a';
    answers.buytype = (data[1] & 4) != 0 ? 'r' : 'a';
    return answers;
}

int entrylimit(const FuzzAnswers &answers) {
    return answers.window <= 0 && answers.buytype == 'a' ? kMaxNarrowEntries : kMaxEntries;
}

struct Problem {
    bool refused = false;
    bool toobig = false;
    int entries = 0;
    int types = 0;
    bool uniqueorders = true; // each order number comes from one order line
};

// Whether every order number names one line: the same days and type on
// each entry, and indices 1 to its count, each once.
bool ordersareunique(OrderListClass &list) {
    std::map<int, std::set<int>> indices;
    std::map<int, std::tuple<int, int, int>> order;
    for (list.gotohead(); !list.last(); list.gotonext()) {
        const orderstruct &entry = *list.Current;
        const auto key = std::make_tuple(entry.sttime, entry.endtime, entry.car[1]);
        const auto [known, fresh] = order.emplace(entry.onumber, key);
        if ((!fresh && known->second != key) || !indices[entry.onumber].insert(entry.index).second)
            return false;
    }
    for (const auto &[onumber, seen] : indices)
        if (*seen.rbegin() != static_cast<int>(seen.size()))
            return false;
    return true;
}

Problem readproblem(const std::filesystem::path &path, int maxentries) {
    Problem problem;
    const auto reader = std::make_unique<filereadclass>();
    GlobalAttrib glob{};
    CarArray cars{};
    SubsArray subs{};
    OrderListClass list;
    openbudget(kBudget);
    try {
        reader->ReadFile(path.c_str(), glob, cars, list, subs);
    } catch (const InputError &) {
        problem.refused = true;
    } catch (const std::bad_alloc &) {
        problem.toobig = true;
    }
    closebudget();
    problem.entries = list.getnumorder();
    problem.types = cars[0].RType;
    problem.toobig = problem.toobig || problem.entries > maxentries;
    if (!problem.refused && !problem.toobig)
        problem.uniqueorders = ordersareunique(list);
    return problem;
}

// Four sections of "keyword(a,b,c)" lines, three empty lines between and
// after them; rent counts plus alloc lines give each order entry once when
// order numbers are unique.
void checkresult(const std::string &text, const Problem &problem) {
    static const char *const kKeywords[] = {"rent", "buy", "alloc", "maint"};
    std::istringstream in(text);
    int section = 0;
    long long accounted = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            if (++section > 3)
                finding("the result file has more than three empty lines:\n" + text);
            continue;
        }
        long long a = 0, b = 0, c = 0;
        char tail = '\0';
        const std::string format = std::string(kKeywords[section]) + "(%lld,%lld,%lld%c";
        if (std::sscanf(line.c_str(), format.c_str(), &a, &b, &c, &tail) != 4 || tail != ')' ||
            line.back() != ')')
            finding("a malformed result line \"" + line + "\" in:\n" + text);
        if (a < 1 || a > problem.types)
            finding("a result line naming no car type: " + line);
        if (section == 0)
            accounted += c;
        if (section == 2)
            ++accounted;
    }
    if (section != 3 || (!text.empty() && text.back() != '\n'))
        finding("the result file does not have its three empty lines:\n" + text);
    if (problem.uniqueorders && accounted != problem.entries)
        finding("the result file accounts for " + std::to_string(accounted) + " of " +
                std::to_string(problem.entries) + " order entries:\n" + text);
}

std::string dialogue(const FuzzAnswers &answers, const std::string &problem,
                     const std::string &result) {
    return problem + "\n" + result + "\n" + std::to_string(answers.window) + "\n" + answers.type +
           "\n" + answers.subs + "\n" + answers.buytype + "\n";
}

// The incremental evaluation must plan exactly as the plain rules do.
void checkreference(const FuzzAnswers &answers, const std::filesystem::path &problemfile,
                    const std::string &result) {
    const std::filesystem::path referencefile = workdir() / "reference.rsl";
    const auto reference = std::make_unique<companyclass>();
    reference->referencemode = true;
    std::istringstream in(dialogue(answers, problemfile.string(), referencefile.string()));
    std::ostringstream out;
    try {
        reference->Run(in, out);
    } catch (const InputError &error) {
        finding(std::string("the plain rules refused a problem the run planned: ") + error.what());
    }
    const std::string expected = readfile(referencefile);
    std::filesystem::remove(referencefile);
    if (expected != result)
        finding("the plan differs from the plain rules' plan:\n" + result + "\nplain rules:\n" +
                expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2 || size - 2 > kMaxProblemBytes)
        return 0;
    const std::filesystem::path problemfile = workdir() / "problem.txt";
    const std::filesystem::path resultfile = workdir() / "result.rsl";
    std::ofstream(problemfile, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data + 2), static_cast<std::streamsize>(size - 2));
    const FuzzAnswers answers = answersfrom(data);
    const Problem problem = readproblem(problemfile, entrylimit(answers));
    if (problem.toobig)
        return 0;
    std::filesystem::remove(resultfile);

    const auto company = std::make_unique<companyclass>();
    company->threads = 2;
    std::istringstream in(dialogue(answers, problemfile.string(), resultfile.string()));
    std::ostringstream out;
    bool refused = false;
    try {
        company->Run(in, out);
    } catch (const InputError &error) {
        refused = true;
        if (!problem.refused)
            finding(std::string("a run refused a problem the reader took: ") + error.what());
    }
    if (problem.refused && !refused)
        finding("a run planned a problem the reader refused");
    for (const auto &entry : std::filesystem::directory_iterator(workdir()))
        if (entry.path() != problemfile && entry.path() != resultfile)
            finding("a run left the file " + entry.path().string());
    if (refused) {
        if (std::filesystem::exists(resultfile))
            finding("a refused run left a result file");
        return 0;
    }
    if (company->bestsolution.OrderList.getnumorder() != problem.entries)
        finding("the run's order list differs from the reader's");
    const std::string result = readfile(resultfile);
    checkresult(result, problem);
    const int referencelimit =
        answers.buytype == 'r' ? kMaxReferenceEntriesRentHeuristic : kMaxReferenceEntries;
    if (problem.entries <= referencelimit)
        checkreference(answers, problemfile, result);
    return 0;
}
