// The six answers that set up one planning run, from the dialogue or the flags.
#pragma once

#include <string>

struct Answers {
    std::string problem;  // answer 1: the problem file name
    std::string result;   // answer 2: the result file name; empty: none is written
    int size = 0;         // answer 3: the search window size
    char type = '\0';     // answer 4: search type letter
    char subschar = '\0'; // answer 5: substitution letter
    char buytype = '\0';  // answer 6: buy heuristic letter
};
