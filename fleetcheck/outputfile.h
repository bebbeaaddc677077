// Files fleetcheck writes: never one of its inputs, and never seen half
// written.
#pragma once

#include <string>
#include <vector>

namespace fleetcheck {

// Throws InputError when `output` is the same file as one of `inputs` (the
// same device and inode, whatever the names).
void refuseinputasoutput(const std::string &output, const std::vector<std::string> &inputs);

// Writes `text` to a temporary file beside `path` and renames it over `path`
// once complete, so a failed write leaves the old file; throws InputError.
void writeoutput(const std::string &path, const std::string &text);

} // namespace fleetcheck
