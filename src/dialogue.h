// The console dialogue: the six questions and their answers.
#pragma once

#include <iosfwd>
#include <string>

#include "answers.h"

// Asks the six questions on `out` and reads the answers from `in`. Throws
// InputError on a refused or missing answer.
Answers askanswers(std::istream &in, std::ostream &out);

// Reads `word` as an optionally signed decimal integer that fits an int, and
// nothing else. Returns why it is refused, or an empty text and sets `value`.
std::string wholenumber(const std::string &word, int &value);
