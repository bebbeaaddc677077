// The result file: rent, buy, alloc and maint lines in four sections, each of
// the first three closed by one empty line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fleetcheck {

// One record line: keyword(a,b,c), with its line number in the file.
struct ResultLine {
    int line = 0;
    int a = 0;
    int b = 0;
    int c = 0;
};

// rent(requested type, order, count), buy(type, purchase day, car),
// alloc(type, order, car), maint(type, car, first day).
struct ResultPlan {
    std::string file;
    std::vector<ResultLine> rents;
    std::vector<ResultLine> buys;
    std::vector<ResultLine> allocs;
    std::vector<ResultLine> maints;
};

// Reads a result file; throws InputError ("<file>:<line>: ...") on a line
// that is not a record of its section, on line `maxlines` + 1 when it is not
// negative, or on a file that cannot be read.
ResultPlan readresult(const std::string &path, std::int64_t maxlines = -1);
// The same, from text already in hand; `file` names it in messages.
ResultPlan parseresult(const std::string &file, const std::string &text);

} // namespace fleetcheck
