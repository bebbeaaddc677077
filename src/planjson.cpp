/*
 * Turns plan figures into JSON values and, in planjson, into one finished text. planjson collects
 * an object per entry, nests the results of the other builders under fixed keys and serialises the
 * whole. The builders share no state and can be called in any order. The ordered JSON type keeps
 * keys in the order they are listed, so reordering an initialiser changes the output.
 */
#include "planjson.h"

#include "typecons.h"
#include "version.h"

using json = nlohmann::ordered_json;

json summaryjson(const Summary &s) {
    return json{{"total", s.total},
                {"rent", s.rent},
                {"fleet", s.fleet},
                {"entries", s.entries},
                {"by_own", s.byown},
                {"by_bought", s.bybought},
                {"by_company", s.byown + s.bybought},
                {"rented", s.rented},
                {"cars_bought", s.carsbought},
                {"stays", s.stays},
                {"planning_seconds", static_cast<double>(s.millis) * 0.001}};
}

json costsjson(const CostParts &c) {
    // Made an array explicitly, so that with no types it is written as [] and not null.
    json rent = json::array();
    // Index 0 is skipped: a vector of size 3 gives types 1 and 2.
    for (std::size_t t = 1; t < c.rent.size(); ++t)
        rent.push_back(json{{"type", t}, {"cost", c.rent[t]}});
    return json{{"rent", rent},
                {"allocation_fixed", c.allocfixed},
                {"allocation_days", c.allocdays},
                {"maintenance", c.maintenance},
                {"purchase", c.purchase},
                {"holding", c.holding},
                {"total", c.total()}};
}

json entryjson(const EntryRow &row) {
    json entry{{"order", row.order},
               {"index", row.index},
               {"start", row.start},
               {"end", row.end},
               {"days", row.days()},
               {"requested", row.requested},
               {"rented", row.rented},
               {"type", nullptr},
               {"car", nullptr},
               {"bought", nullptr},
               {"maintained", row.maintained},
               {"cost", row.cost}};
    // A rented entry keeps null for type, car and bought, so every entry has the same keys.
    if (!row.rented) {
        entry["type"] = row.type;
        entry["car"] = row.car;
        // A negative value leaves null; 1 gives true and 0 false.
        if (row.bought >= 0)
            entry["bought"] = row.bought == 1;
    }
    return entry;
}

json answersjson(const Answers &a) {
    return json{{"window", a.size},
                {"search", isletter(a.type, 'r') ? "required" : "all"},
                {"substitution", isletter(a.subschar, 'a') ? "allow" : "not"},
                {"buy", isletter(a.buytype, 'r') ? "rent" : "allocation"}};
}

std::string planjson(const Answers &answers, const PlanFigures &figures, const Summary &summary) {
    json entries = json::array();
    for (const EntryRow &row : figures.entries)
        entries.push_back(entryjson(row));
    const json document{{"program", "fleetplan"},
                        {"version", kVersion},
                        {"problem", answers.problem},
                        {"result", answers.result},
                        {"answers", answersjson(answers)},
                        {"summary", summaryjson(summary)},
                        {"costs", costsjson(figures.costs)},
                        {"entries", entries}};
    // Invalid UTF-8, possible in a file name, is replaced; the default handler would throw.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}
