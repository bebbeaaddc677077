// Writing a result file so that it is never seen half written.
#pragma once

#include <string>

// Writes `text` to the file `path`, replacing it only once complete. Throws
// InputError when the file cannot be created or written.
void writeatomically(const char *path, const std::string &text);
