// The console dialogue: the six questions and their answers.
#pragma once

#include <iosfwd>
#include <string>

#include "answers.h"

// Asks the six questions on `out` and reads the answers from `in`, one word
// each; of answers 4 to 6 the first character counts. Throws InputError on
// a refused or missing answer, except that with `terminal` (the operator
// types the answers) a refused answer is asked again with the reason, a
// problem file that cannot be opened is refused at once, and so is a result
// file in a folder that does not exist, that names the problem file, a folder
// or a file that may not be written.
Answers askanswers(std::istream &in, std::ostream &out, bool terminal = false);

// Reads `word` as an optionally signed decimal integer that fits an int, and
// nothing else. Returns why it is refused, or an empty text and sets `value`.
std::string wholenumber(const std::string &word, int &value);

// A refused answer for a message: in quotes, at most a short prefix of it,
// with quotes, backslashes and bytes outside printable ASCII escaped.
std::string quoteanswer(const std::string &answer);
