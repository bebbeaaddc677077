// fleetcheck: checks a result file against its problem and shows what the
// plan costs; it can also draw the plan as one self-contained page and write
// its figures as JSON and its entries as CSV.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "check.h"
#include "commandline.h"
#include "export.h"
#include "fileread.h"
#include "html.h"
#include "interrupt.h"
#include "outputfile.h"
#include "resultwriter.h"
#include "version.h"

namespace {

constexpr int kHolds = 0;
constexpr int kBroken = 1;
constexpr int kUnchecked = 2;

struct Arguments {
    std::string html; // empty: no page
    std::string json; // empty: no JSON
    std::string csv;  // empty: no CSV
    std::string problem;
    std::string result;
};

// Returns -1 when the check is to go on, else the status to exit with at
// once: after --help or --version, or on a usage error.
int parsearguments(int argc, char **argv, Arguments &args) {
    CLI::App app("Checks RESULT, a plan of fleetplan's, against PROBLEM without running the "
                 "planner, and prints what the plan costs. Exits 0 when the plan holds, 1 when "
                 "it breaks a rule, 2 when it cannot be checked.",
                 "fleetcheck");
    app.set_version_flag("--version", std::string("fleetcheck ") + kVersion);
    app.add_option("PROBLEM", args.problem, "the problem file")->required()->check(namedfile());
    app.add_option("RESULT", args.result, "the result file")->required()->check(namedfile());
    app.add_option("--html", args.html, "also draw the plan as a self-contained page")
        ->type_name("OUT")
        ->check(namedfile());
    app.add_option("--json", args.json,
                   "also write the summary, the cost by kind, every finding and every order "
                   "entry as JSON")
        ->type_name("FILE")
        ->check(namedfile());
    app.add_option("--csv", args.csv, "also write the order entries as a CSV table")
        ->type_name("FILE")
        ->check(namedfile());
    return parsecommandline(app, argc, argv, std::cout, std::cerr, kUnchecked);
}

} // namespace

int main(int argc, char **argv) {
    nameprogram("fleetcheck");
    Arguments args;
    const int status = parsearguments(argc, argv, args);
    if (status >= 0)
        return status;
    try {
        const std::vector<std::string> outputs{args.html, args.json, args.csv};
        const char *const kinds[] = {"page", "JSON", "CSV"};
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            if (outputs[k].empty())
                continue;
            fleetcheck::refuseinputasoutput(outputs[k], {args.problem, args.result});
            // The file written last would take the place of the other.
            for (std::size_t j = 0; j < k; ++j)
                if (!outputs[j].empty() && samefile(outputs[k], outputs[j]))
                    throw InputError(outputs[k] + ": is also the " + kinds[j] + " file, so " +
                                     "writing one would replace the other; name another file.");
        }
        const fleetcheck::Problem problem = fleetcheck::readproblem(args.problem);
        const fleetcheck::ResultPlan plan =
            fleetcheck::readresult(args.result, problem.resultlines());
        const fleetcheck::Report report = fleetcheck::checkplan(problem, plan);
        // Everything is made before anything is printed or written, so a plan
        // too large for memory ends in one message rather than after a full
        // report.
        const std::string text = fleetcheck::formatreport(problem, plan, report);
        const std::string page =
            args.html.empty() ? std::string() : fleetcheck::renderhtml(problem, plan, report);
        const std::string json =
            args.json.empty() ? std::string() : fleetcheck::checkjson(problem, plan, report);
        const std::string csv =
            args.csv.empty() ? std::string() : fleetcheck::entriescsv(problem, report);
        std::cout << text;
        flushprinted(std::cout);
        fleetcheck::writeoutputs({{args.html, page}, {args.json, json}, {args.csv, csv}});
        if (!report.holds())
            return kBroken;
        return report.verified() ? kHolds : kUnchecked;
    } catch (const InputError &error) {
        std::cout << std::flush;
        std::cerr << "fleetcheck: " << error.what() << '\n';
    } catch (const std::bad_alloc &) {
        std::cout << std::flush;
        std::cerr << "fleetcheck: out of memory: the plan is too large to check.\n";
    }
    return kUnchecked;
}
