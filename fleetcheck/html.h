// The plan as one self-contained HTML page: a timeline with a row per car,
// grouped by type, the rented entries of each type counted per day, the
// shop's occupancy per day, and the figures and findings beside it. Inline
// CSS and script only, nothing fetched; every bar carries its tooltip.
#pragma once

#include <string>

#include "check.h"

namespace fleetcheck {

std::string renderhtml(const Problem &problem, const ResultPlan &plan, const Report &report);

// Text made safe for an HTML page's text and attribute values; a line end
// becomes a character reference, so tooltips keep their lines.
std::string escape(const std::string &text);

} // namespace fleetcheck
