// Files fleetcheck writes: never one of its inputs, and never seen half
// written.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fleetcheck {

// Throws InputError when `output` is the same file as one of `inputs` (the
// same device and inode, whatever the names).
void refuseinputasoutput(const std::string &output, const std::vector<std::string> &inputs);

// Writes each (path, text) to a temporary file beside its path and renames
// them over their paths only once all are complete, so a failed write leaves
// every old file as it was; throws InputError. An empty path is skipped.
void writeoutputs(const std::vector<std::pair<std::string, std::string>> &files);

} // namespace fleetcheck
