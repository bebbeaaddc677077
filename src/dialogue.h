// The console dialogue: the six questions and their answers.
#pragma once

#include <iosfwd>
#include <string>

// The six answers as typed, before any of them takes effect.
struct Answers {
    std::string problem;  // answer 1: the problem file name
    std::string result;   // answer 2: the result file name
    int size = 0;         // answer 3: the search window size
    char type = '\0';     // answer 4: search type letter
    char subschar = '\0'; // answer 5: substitution letter
    char buytype = '\0';  // answer 6: buy heuristic letter
};

// Asks the six questions on `out` and reads the answers from `in`. Throws
// InputError on a refused or missing answer.
Answers askanswers(std::istream &in, std::ostream &out);
