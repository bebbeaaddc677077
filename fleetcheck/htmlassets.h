// The page's inline style sheet and script, kept apart from the code that
// writes its markup.
#pragma once

namespace fleetcheck {

extern const char *const kPageStyle;
extern const char *const kPageScript;

} // namespace fleetcheck
