/*
 * Turns the sweep's answer letters into words and window lists into combinations. parsewindows
 * reads a list as typed, keeping its order and repeats, and combinations then sorts the sizes,
 * drops repeats and crosses them with the letters. The result's order is itself a rule, because
 * ties are settled by position.
 */
#include "combination.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

const char *searchword(char search) {
    return search == 'r' ? "required" : "all";
}

const char *substitutionword(char substitution) {
    return substitution == 'n' ? "not" : "allow";
}

const char *buyword(char buy) {
    return buy == 'r' ? "rent" : "allocation";
}

std::string describe(const Combination &c) {
    return "window " + std::to_string(c.window) + ", " + searchword(c.search) + ", " +
           substitutionword(c.substitution) + ", " + buyword(c.buy);
}

std::vector<Combination> combinations(std::vector<int> windows, SubstitutionChoice substitution) {
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    std::vector<char> substitutions;
    // Each test rules out only the opposite choice, so both passes the two of them and gets 'a'
    // ahead of 'n'.
    if (substitution != SubstitutionChoice::no)
        substitutions.push_back('a');
    if (substitution != SubstitutionChoice::allow)
        substitutions.push_back('n');
    std::vector<Combination> all;
    // The loop nesting sets the tie order. Window 2 with both substitution answers gives 1 x 2 x 2
    // x 2 = 8 combinations, from 2 a a a to 2 r n r.
    for (const int window : windows)
        for (const char search : {'a', 'r'})
            for (const char subs : substitutions)
                for (const char buy : {'a', 'r'})
                    all.push_back(Combination{window, search, subs, buy});
    return all;
}

namespace {

// The largest window worth naming: a window reaches back over at most every
// earlier entry, and a problem has far fewer than this.
constexpr int kMaxWindow = 1000000;

// One window size of the list `whole`, written `text`; a refusal names
// `item`, the list's item it stands in (a range's, for either end of one).
int parsewindow(const std::string &text, const std::string &item, const std::string &whole) {
    int value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The stop == end test refuses a number with anything after it, such as "3x"; a number too
    // large for an int comes back as an error.
    if (!text.empty() && error == std::errc() && stop == end && value >= 0 && value <= kMaxWindow)
        return value;
    const std::string held = item.empty() ? "an empty item" : "\"" + item + "\"";
    throw std::invalid_argument("the window list \"" + whole + "\" holds " + held +
                                ", which is neither a window size from 0 to " +
                                std::to_string(kMaxWindow) + " nor a range of them such as 0-8");
}

} // namespace

std::vector<int> parsewindows(const std::string &text) {
    std::vector<int> windows;
    std::size_t from = 0;
    // The bound is <= so that empty text or a trailing comma still yields one last, empty item,
    // which parsewindow refuses. For "0,2," the third round starts at 4, the text's size.
    while (from <= text.size()) {
        std::size_t comma = text.find(',', from);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string item = text.substr(from, comma - from);
        // Only the first dash splits the item: "-3" leaves an empty first end and "1-2-3" leaves
        // "2-3" as the second, and parsewindow refuses both.
        const std::size_t dash = item.find('-');
        if (dash == std::string::npos) {
            windows.push_back(parsewindow(item, item, text));
        } else {
            const int first = parsewindow(item.substr(0, dash), item, text);
            const int last = parsewindow(item.substr(dash + 1), item, text);
            if (first > last)
                throw std::invalid_argument("the window range \"" + item + "\" runs backwards");
            for (int w = first; w <= last; ++w)
                windows.push_back(w);
        }
        from = comma + 1;
    }
    return windows;
}
