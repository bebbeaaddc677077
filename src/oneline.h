// A message to the operator stays on one line: a line feed, an escape or any
// other control byte in a file name or a typed value is shown as \xNN.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

inline std::string oneline(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            shown += c;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        shown += escaped;
    }
    return shown;
}
