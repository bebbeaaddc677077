// The words the checker's messages, report and page share.
#pragma once

#include <string>

namespace fleetcheck {

inline std::string carname(int type, int car) {
    return "type " + std::to_string(type) + " car " + std::to_string(car);
}

// "days 3 to 9": an order's days, an idle gap, a run of shop days.
inline std::string period(int from, int to) {
    return "days " + std::to_string(from) + " to " + std::to_string(to);
}

// "1 entry", "2 entries".
inline std::string counted(long long n, const std::string &one, const std::string &many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "1,268,337": figures with thousands separators.
inline std::string grouped(long long n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (std::size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0)
            out += ',';
        out += digits[k];
    }
    return out;
}

} // namespace fleetcheck
