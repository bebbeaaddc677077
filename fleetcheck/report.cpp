/*
 * Turns a finished report into the text shown to the user, without printing anything itself.
 * formatreport joins the sorted findings, the undecided rules, the cost table, the entry counts,
 * the reasons for renting and a closing verdict. The helpers each return a finished block ending
 * in a newline, and formatreport adds the empty lines between blocks.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "check.h"
#include "text.h"
#include "whyrented.h"

namespace fleetcheck {

namespace {

// Adds a full stop only where one is lacking, so texts may come with or without it; an empty text
// stays empty.
std::string sentence(const std::string &text) {
    return text.empty() || text.back() == '.' ? text : text + ".";
}

std::string findingline(const ResultPlan &plan, const Finding &f) {
    switch (f.kind) {
    case Kind::violation:
        // A line of 0 or less means the violation belongs to no single line, so only the file is
        // named.
        return f.line > 0 ? plan.file + ":" + std::to_string(f.line) + ": " + sentence(f.text)
                          : plan.file + ": " + sentence(f.text);
    case Kind::warning:
        return "warning: " + sentence(f.text);
    default:
        return "note: " + sentence(f.text);
    }
}

std::string figure(const std::string &label, std::int64_t value) {
    char line[128];
    // With its newline a usual line takes 2 + 34 + 1 + 14 + 1 = 52 characters, well within the
    // buffer. A label over 34 characters pushes the number right instead of being cut.
    std::snprintf(line, sizeof line, "  %-34s %14s\n", label.c_str(),
                  grouped(static_cast<long long>(value)).c_str());
    return line;
}

std::string costtext(const Problem &problem, const Report &report) {
    const Costs &c = report.costs;
    std::string text = "Cost\n";
    for (int t = 1; t <= problem.types; ++t) {
        int entries = 0;
        // report.rented runs parallel to problem.variants. Two variants of type 2 with 3 and 1
        // rented entries show as "rent, type 2 (4 entries)".
        for (std::size_t v = 0; v < problem.variants.size(); ++v)
            if (problem.variants[v].reqtype == t)
                entries += report.rented[v];
        text += figure("rent, type " + std::to_string(t) + " (" +
                           counted(entries, "entry", "entries") + ")",
                       c.rent[static_cast<std::size_t>(t)]);
    }
    text += figure("allocation, fixed", c.allocfixed);
    text += figure("allocation, per day", c.allocdays);
    text += figure("maintenance (" + counted(report.counts.stays, "stay", "stays") + ")",
                   c.maintenance);
    text += figure("purchase (" +
                       counted(static_cast<int>(report.purchases.size()), "car", "cars") + ")",
                   c.purchase);
    text += figure("holding", c.holding);
    text += figure("total", c.total);
    // Tested first because the range up to dearest is only worth stating when the readings were
    // settled; when all cost the same, no remark is added.
    if (!c.settled)
        text += "  (one reading of the plan; readings were too many to find the cheapest)\n";
    else if (c.dearest != c.total)
        text +=
            "  (the cheapest reading that holds; others cost up to " + grouped(c.dearest) + ")\n";
    return text;
}

std::string counttext(const Problem &problem, const Report &report) {
    const Counts &n = report.counts;
    std::string text = "Entries: " + grouped(n.entries) + " in all; ";
    if (problem.shopon())
        text +=
            grouped(n.byown) + " served by own cars, " + grouped(n.bybought) + " by bought cars, ";
    else
        text += grouped(n.bycompany) +
                " served by company cars (own and bought are not named with the shop off), ";
    text += grouped(n.rented) + " rented.\n";
    text += "Maintenance stays: " + grouped(n.stays) + ".\n";
    if (!problem.shopon())
        text += "Busiest shop day: none, the shop is off.\n";
    else if (n.busiestday < 0)
        text += "Busiest shop day: none, no car stays in the shop.\n";
    else
        text += "Busiest shop day: day " + std::to_string(n.busiestday) + ", with " +
                std::to_string(n.busiest) + " of " + std::to_string(problem.glob.glmcap) +
                " slots taken.\n";
    return text;
}

// How many rented entries have each reason; nothing when none is rented.
std::string reasontext(const Problem &problem, const Report &report) {
    // Indexed by the value of Why, so each value must stay below kReasons.
    int count[kReasons] = {};
    for (const RentReason &why : whyrented(problem, report))
        ++count[static_cast<int>(why.why)];
    std::string text;
    // This list fixes the order of the rows, and a reason missing from it would be counted but not
    // shown. Reasons with no entries get no row.
    for (Why why : {Why::allbusy, Why::noallowance, Why::bychoice, Why::nocar})
        if (count[static_cast<int>(why)] > 0)
            text += figure(whyname(why), count[static_cast<int>(why)]);
    return text.empty() ? text : "Why rented\n" + text;
}

} // namespace

std::vector<Finding> listedfindings(const Report &report) {
    std::vector<Finding> listed = report.findings;
    // Sorts a copy by kind and then by line, leaving the report as it was. Being stable, it keeps
    // findings of equal kind and line in the order in which they were recorded.
    std::stable_sort(listed.begin(), listed.end(), [](const Finding &a, const Finding &b) {
        return std::tie(a.kind, a.line) < std::tie(b.kind, b.line);
    });
    return listed;
}

std::string formatreport(const Problem &problem, const ResultPlan &plan, const Report &report) {
    std::string text;
    for (const Finding &f : listedfindings(report))
        text += findingline(plan, f) + "\n";
    for (const std::string &open : report.undecided)
        text += "not verified: " + sentence(open) + "\n";
    if (!text.empty())
        text += "\n";
    text += costtext(problem, report) + "\n" + counttext(problem, report) + "\n";
    if (const std::string why = reasontext(problem, report); !why.empty())
        text += why + "\n";
    // A violation outweighs an undecided rule: with two violations and one undecided rule the
    // verdict is that the plan breaks 2 rules. Only with neither does the plan hold.
    const int broken = report.count(Kind::violation);
    if (broken > 0)
        text += "The plan breaks " + counted(broken, "rule", "rules") + " (listed above).\n";
    else if (!report.undecided.empty())
        text += "The plan is not verified: the checker could not decide every rule (see above).\n";
    else
        text += "The plan holds.\n";
    return text;
}

} // namespace fleetcheck
