/*
 * Turns a checked plan into records and into two text outputs, a JSON document and a CSV table.
 * Both outputs take their rows from entryrowsof, which lists the served and then the rented
 * entries of each order, and explainedrows pairs each rented row by position with a reason from
 * whyrented. That pairing needs the rows and the reasons to come in the same order. The summary
 * and the cost parts are copied from the report's figures; the rent of a rented entry is worked
 * out here.
 */
#include "export.h"

#include <nlohmann/json.hpp>

#include "planjson.h"
#include "version.h"
#include "whyrented.h"

namespace fleetcheck {

namespace {

using json = nlohmann::ordered_json;

const char *kindname(Kind kind) {
    switch (kind) {
    case Kind::violation:
        return "violation";
    case Kind::warning:
        return "warning";
    default:
        return "note";
    }
}

json findingsjson(const Report &report) {
    json findings = json::array();
    for (const Finding &f : report.findings)
        findings.push_back(json{{"kind", kindname(f.kind)},
                                {"line", f.line > 0 ? json(f.line) : json(nullptr)},
                                {"text", f.text}});
    return findings;
}

// Type and car count as unknown at 0 or below, but day 0 is a real value, so only a negative day
// turns into null.
json reasonjson(const RentReason &why) {
    const auto known = [](int value) { return value > 0 ? json(value) : json(nullptr); };
    return json{{"reason", whykey(why.why)},
                {"type", known(why.type)},
                {"car", known(why.car)},
                {"day", why.day >= 0 ? json(why.day) : json(nullptr)},
                {"text", why.text}};
}

// Each entry row with the reason of a rented one; both list an order's
// rented entries in the problem's order of orders.
std::vector<std::pair<EntryRow, const RentReason *>>
explainedrows(const Problem &problem, const Report &report,
              const std::vector<RentReason> &reasons) {
    // The rows point into the caller's reasons, so that vector has to outlive them and stay
    // unchanged. A rented row left over after the last reason gets a null pointer, as a served row
    // does.
    std::vector<std::pair<EntryRow, const RentReason *>> rows;
    std::size_t next = 0;
    for (const EntryRow &row : entryrowsof(problem, report))
        rows.emplace_back(row, row.rented && next < reasons.size() ? &reasons[next++] : nullptr);
    return rows;
}

// Rented is tested first because a rented row carries bought 0, which would otherwise read as an
// own car. A negative value means the shop is off.
const char *servedby(const EntryRow &row) {
    if (row.rented)
        return "rented";
    return row.bought < 0 ? "company" : row.bought == 1 ? "bought" : "own";
}

} // namespace

Summary summaryof(const Problem &problem, const Report &report) {
    const Counts &n = report.counts;
    Summary s;
    s.total = report.costs.total;
    s.rent = report.costs.rentsum();
    // Taken by subtraction, so rent and fleet always add up to the total.
    s.fleet = s.total - s.rent;
    s.entries = n.entries;
    s.byown = problem.shopon() ? n.byown : n.bycompany;
    s.bybought = problem.shopon() ? n.bybought : 0;
    s.rented = n.rented;
    s.carsbought = static_cast<int>(report.purchases.size());
    s.stays = n.stays;
    return s;
}

CostParts costpartsof(const Report &report) {
    const Costs &c = report.costs;
    CostParts parts;
    parts.rent = c.rent;
    parts.allocfixed = c.allocfixed;
    parts.allocdays = c.allocdays;
    parts.maintenance = c.maintenance;
    parts.purchase = c.purchase;
    parts.holding = c.holding;
    return parts;
}

std::vector<EntryRow> entryrowsof(const Problem &problem, const Report &report) {
    std::vector<EntryRow> rows;
    for (std::size_t v = 0; v < problem.variants.size(); ++v) {
        const OrderVariant &ov = problem.variants[v];
        EntryRow row;
        row.order = ov.onumber;
        row.start = ov.sttime;
        row.end = ov.endtime;
        row.requested = ov.reqtype;
        for (const Service &s : report.services) {
            if (s.variant != static_cast<int>(v))
                continue;
            // Counts from 1 within the order and runs on into the rented entries: two served and
            // one rented get 1, 2 and 3.
            ++row.index;
            row.type = s.type;
            row.car = s.car;
            row.bought = problem.shopon() ? (s.bought ? 1 : 0) : -1;
            row.maintained = s.maint != Maint::none;
            row.cost = s.cost;
            rows.push_back(row);
        }
        // The cast comes before the product, so the multiplication runs in 64 bits.
        const std::int64_t rent =
            static_cast<std::int64_t>(problem.cars[static_cast<std::size_t>(ov.reqtype)].Crent) *
            ov.duration();
        for (int k = 0; k < report.rented[v]; ++k) {
            ++row.index;
            row.rented = true;
            // The row still holds the last served entry's values, so they are cleared before it
            // stands for a rented one.
            row.type = row.car = row.bought = 0;
            row.maintained = false;
            row.cost = rent;
            rows.push_back(row);
        }
    }
    return rows;
}

std::string checkjson(const Problem &problem, const ResultPlan &plan, const Report &report) {
    json summary = summaryjson(summaryof(problem, report));
    summary.erase("planning_seconds");
    // The summary counts company cars as own here; null keeps a reader from taking that for a real
    // split.
    if (!problem.shopon()) {
        summary["by_own"] = nullptr;
        summary["by_bought"] = nullptr;
    }
    json costs = costsjson(costpartsof(report));
    costs["dearest"] = report.costs.dearest;
    costs["settled"] = report.costs.settled;
    json entries = json::array();
    const std::vector<RentReason> reasons = whyrented(problem, report);
    for (const auto &[row, why] : explainedrows(problem, report, reasons)) {
        json entry = entryjson(row);
        entry["why_rented"] = why != nullptr ? reasonjson(*why) : json(nullptr);
        entries.push_back(entry);
    }
    const json document{{"program", "fleetcheck"},
                        {"version", kVersion},
                        {"problem", problem.file},
                        {"result", plan.file},
                        {"holds", report.verified()},
                        {"undecided", report.undecided},
                        {"summary", summary},
                        {"costs", costs},
                        {"findings", findingsjson(report)},
                        {"entries", entries}};
    // With the replace handler, bytes that are not valid UTF-8 become a replacement character; the
    // default handler would throw.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string entriescsv(const Problem &problem, const Report &report) {
    std::string csv =
        "order,index,start,end,days,requested,served_by,type,car,maintained,cost,why_rented\n";
    const std::vector<RentReason> reasons = whyrented(problem, report);
    for (const auto &[row, why] : explainedrows(problem, report, reasons)) {
        const auto field = [&csv](long long value) { csv += std::to_string(value) + ","; };
        field(row.order);
        field(row.index);
        field(row.start);
        field(row.end);
        field(row.days());
        field(row.requested);
        csv += std::string(servedby(row)) + ",";
        // Two bare commas leave type and car empty, so a rented row keeps the header's twelve
        // columns.
        csv += row.rented ? std::string(",,")
                          : std::to_string(row.type) + "," + std::to_string(row.car) + ",";
        csv += row.maintained ? "yes," : "no,";
        csv += std::to_string(row.cost) + "," + (why != nullptr ? whykey(why->why) : "") + "\n";
    }
    return csv;
}

} // namespace fleetcheck
