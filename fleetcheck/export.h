// The checker's figures for scripts and spreadsheets: the planner's JSON
// objects with the findings beside them, and the entry table as CSV.
#pragma once

#include <string>
#include <vector>

#include "check.h"
#include "summary.h"

namespace fleetcheck {

// The figures in the planner's records. With the shop off the result file
// does not tell own cars from bought ones: by_own and by_bought count the
// company's cars together as own, and each entry's `bought` is not known.
Summary summaryof(const Problem &problem, const Report &report);
CostParts costpartsof(const Report &report);
// Per order (in the problem's order), the entries its alloc lines serve, in
// file order, then its rented entries.
std::vector<EntryRow> entryrowsof(const Problem &problem, const Report &report);

std::string checkjson(const Problem &problem, const ResultPlan &plan, const Report &report);
std::string entriescsv(const Problem &problem, const Report &report);

} // namespace fleetcheck
