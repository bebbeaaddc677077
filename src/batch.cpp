/*
 * Turns a command line into the planner's answers and runs one plan from them. parsebatch fills
 * the options with defaults, lets CLI11 overwrite what was given, and returns a status that says
 * whether to go on. runbatch takes the same options, settles the JSON target before planning, and
 * hands Solve a callback. Solve calls it with the finished plan before the result file is placed,
 * so a throw there still stops the result.
 */
#include "batch.h"

#include <map>
#include <ostream>

#include "commandline.h"
#include "company.h"
#include "dialogue.h"
#include "planjson.h"
#include "resultwriter.h"
#include "summary.h"
#include "version.h"

namespace {

// Each flag word and the dialogue letter it stands for.
using Letters = std::map<std::string, char>;
// overlapat narrows the search on 'r', so "required" keeps only earlier entries whose types match
// the target's.
const Letters kSearchWords = {{"all", 'a'}, {"required", 'r'}};
const Letters kSubstitutionWords = {{"allow", 'a'}, {"not", 'n'}};
const Letters kBuyWords = {{"allocation", 'a'}, {"rent", 'r'}};

// The lambdas keep references to `letter` and `words` and run during the parse, so both must
// outlive it. With "-s required", the check finds the word and the callback stores 'r' in a.type.
void addword(CLI::App &app, const std::string &names, char &letter, const Letters &words,
             const std::string &help) {
    std::string shown;
    for (const auto &[word, value] : words)
        shown += (shown.empty() ? "" : "|") + word;
    // `shown` is captured by copy because it dies when addword returns, before any word is
    // checked.
    const CLI::Validator known = refusing([&words, shown](const std::string &word) {
        return words.count(word) != 0 ? std::string() : "\"" + word + "\" is not one of " + shown;
    });
    // CLI11 runs the check before the callback, so at() finds its key.
    app.add_option_function<std::string>(
           names, [&letter, &words](const std::string &word) { letter = words.at(word); }, help)
        ->type_name(shown)
        ->check(known);
}

const CLI::Validator kWholeNumber = refusing([](const std::string &word) {
    // Only the reason for refusal matters here; the --window callback parses the word again to
    // store the number.
    int ignored = 0;
    return wholenumber(word, ignored);
});

} // namespace

int parsebatch(int argc, const char *const *argv, BatchOptions &options, std::ostream &out,
               std::ostream &err) {
    Answers &a = options.answers;
    // An option not given leaves its field alone, so these values, set before the parse, are the
    // defaults.
    a.size = 2;
    a.type = 'a';
    a.subschar = 'a';
    a.buytype = 'a';
    CLI::App app("Plans the fleet of PROBLEM and writes the plan to RESULT without the dialogue "
                 "(started without arguments, fleetplan asks its six questions instead).",
                 "fleetplan");
    app.set_version_flag("--version", std::string("fleetplan ") + kVersion);
    app.add_option("PROBLEM", a.problem, "the problem file")->required()->check(namedfile());
    app.add_option("RESULT", a.result, "the result file, replaced only once the plan is complete")
        ->required()
        ->check(namedfile());
    app.add_option_function<std::string>(
           "-w,--window", [&a](const std::string &word) { wholenumber(word, a.size); },
           "search window size: how many earlier entries the rent search reaches back over "
           "(default 2)")
        ->type_name("N")
        ->check(kWholeNumber);
    addword(app, "-s,--search", a.type, kSearchWords,
            "earlier entries the rent search tries (default all)");
    addword(app, "--substitution", a.subschar, kSubstitutionWords,
            "substitute types in the final rent search (default allow)");
    addword(app, "-b,--buy", a.buytype, kBuyWords,
            "how a purchase is judged: after one allocation pass or a whole rent search "
            "(default allocation)");
    app.add_flag("--summary", options.summary, "print the plan's cost and counts");
    app.add_option("--json", options.json,
                   "write the answers, the summary, the cost by kind and every order entry to "
                   "FILE as JSON")
        ->type_name("FILE")
        ->check(namedfile());
    app.add_flag("-q,--quiet", options.quiet, "no progress line on a terminal");
    app.footer("Exit status: 0 planned and written, 1 refused input (the problem file, a file "
               "name, a result or JSON file that cannot be written), 2 usage error.\n");
    // kExitRefused is returned when the help or version text cannot be written; usage errors have
    // their own status.
    return parsecommandline(app, argc, argv, out, err, kExitRefused);
}

namespace {

// The JSON file is settled before planning, as the result file is: one that
// names the problem or the result, or cannot be created, stops the run with
// every file left as it was.
void openjson(const BatchOptions &options, resulttarget &json) {
    const Answers &a = options.answers;
    if (samefile(options.json, a.problem))
        throw InputError(options.json + ": is the problem file, which writing the JSON would " +
                         "destroy; name another file.");
    // One run puts both outputs in place, so under a shared name only one could survive.
    if (samefile(options.json, a.result))
        throw InputError(options.json + ": is the result file, which writing the JSON would " +
                         "replace; name another file.");
    json.open(options.json.c_str(), nullptr);
}

} // namespace

void runbatch(companyclass &planner, const BatchOptions &options, std::ostream &out) {
    planner.showprogress = !options.quiet;
    // Stays closed when no JSON was asked for, which the callback tests.
    resulttarget json;
    if (!options.json.empty())
        openjson(options, json);
    // The summary and the JSON come before the result replaces the old one,
    // so a summary or a JSON that cannot be written leaves every file as it was.
    planner.Solve(options.answers, [&](const Summary &planned) {
        if (options.summary) {
            out << formatsummary(planned);
            // Flushing here makes a failed standard output throw before the JSON is committed, and
            // WriteOutput then abandons the result.
            flushprinted(out);
        }
        // `planned` goes along with the figures because Solve sets the run time on that copy.
        if (json.isopen())
            json.commit(planjson(options.answers, figuresof(planner), planned));
    });
    planner.printstats();
}
