// The plan as one self-contained HTML page: a timeline with a row per car,
// grouped by type, rows of rented entries, the shop's occupancy per day and
// the cost breakdown beside it. Inline SVG and CSS only, no script, no
// external assets; every bar carries its tooltip as an SVG <title>.
#pragma once

#include <string>

#include "check.h"

namespace fleetcheck {

std::string renderhtml(const Problem &problem, const ResultPlan &plan, const Report &report);

// Text made safe for an HTML page's text and attribute values.
std::string escape(const std::string &text);

} // namespace fleetcheck
