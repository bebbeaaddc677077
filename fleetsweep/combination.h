// The answer combinations a sweep plans, in the order that settles ties.
#pragma once

#include <string>
#include <vector>

// One set of the four search answers, as the dialogue's letters.
struct Combination {
    int window = 0;          // search window size
    char search = 'a';       // 'a': every earlier entry; 'r': related types only
    char substitution = 'a'; // 'a': substitutes allowed; 'n': requested types only
    char buy = 'a';          // 'a': allocation heuristic; 'r': rent heuristic
};

// Which substitution answers a sweep tries.
enum class SubstitutionChoice { allow, no, both };

// The words the options, tables and files use for the letters.
const char *searchword(char search);
const char *substitutionword(char substitution);
const char *buyword(char buy);
// "window 2, all, allow, allocation".
std::string describe(const Combination &combination);

// Every combination of `windows` (ascending, each once) with both search
// types, the chosen substitution answers and both buy heuristics. Ties go to
// the earlier one: the smallest window first, then all before required,
// allow before not, allocation before rent.
std::vector<Combination> combinations(std::vector<int> windows, SubstitutionChoice substitution);

// Reads a window list such as "0-8", "2" or "0,2,5-7". Throws
// std::invalid_argument with one sentence on anything else.
std::vector<int> parsewindows(const std::string &text);
