/*
 * Reads a result file in one forward pass and returns its records sorted into the four lists of a
 * ResultPlan. The line source hands over one bounded line at a time; the parsing loop keeps the
 * current section, which an empty line moves on, and appends each parsed record to that section's
 * list. The first fault throws InputError, so a plan comes back only from a file accepted to its
 * end. Only form is judged here: whether a type, order or car exists in the problem is not looked
 * at.
 */
#include "resultfile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "fileread.h"

namespace fleetcheck {

namespace {

// The index is the section number, shared by kForms, keywordof and the cases of sectionlines, so a
// change of order must be made in all of them.
constexpr const char *kKeywords[] = {"rent", "buy", "alloc", "maint"};
constexpr const char *kForms[] = {"rent(type,order,count)", "buy(type,day,car)",
                                  "alloc(type,order,car)", "maint(type,car,day)"};
constexpr int kSections = 4;
// The longest record, three numbers of the int range: alloc(-2147483648,...), with room to spare.
constexpr std::size_t kMaxResultLine = 64;

[[noreturn]] void refuse(const std::string &file, int line, const std::string &what) {
    throw InputError(file + ":" + std::to_string(line) + ": " + what + ".");
}

// A wrong shape outranks a wrong size: digits too large but not followed by `stop` count as
// malformed.
enum class NumberRead { ok, malformed, outofrange };

// An optionally signed decimal integer that fits an int, ending at `stop`.
NumberRead readnumber(const std::string &text, std::size_t &p, char stop, int &value) {
    const bool negative = p < text.size() && text[p] == '-';
    if (negative)
        ++p;
    const std::size_t first = p;
    // 2147483648, the size of the least int and one more than the greatest, so that -2147483648
    // can be gathered as a positive number first.
    constexpr long long kLeast = -static_cast<long long>(std::numeric_limits<int>::min());
    long long v = 0;
    bool toolarge = false;
    // Past the limit the digits are still stepped over but no longer added, so v cannot overflow
    // however long the number is, and p still reaches the character to compare with `stop`.
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p)
        if (!toolarge) {
            v = v * 10 + (text[p] - '0');
            toolarge = v > kLeast;
        }
    if (p == first || p >= text.size() || text[p] != stop)
        return NumberRead::malformed;
    // 2147483648 is not above kLeast, so without a minus sign it is caught by the second test;
    // with one it fits.
    if (toolarge || (!negative && v > std::numeric_limits<int>::max()))
        return NumberRead::outofrange;
    value = static_cast<int>(negative ? -v : v);
    // Steps past `stop`, so the next call begins at the next field.
    ++p;
    return NumberRead::ok;
}

int keywordof(const std::string &text) {
    for (int k = 0; k < kSections; ++k) {
        const std::size_t n = std::strlen(kKeywords[k]);
        // The '(' must follow at once: "rental(1,2,3)" and "rent (1,2,3)" both give -1.
        if (text.compare(0, n, kKeywords[k]) == 0 && text.size() > n && text[n] == '(')
            return k;
    }
    return -1;
}

ResultLine parserecord(const std::string &file, int lineno, const std::string &text, int section) {
    const int keyword = keywordof(text);
    if (keyword < 0)
        refuse(file, lineno,
               std::string("the line is not a record: the ") + kKeywords[section] +
                   " section holds lines of the form " + kForms[section]);
    if (keyword != section)
        refuse(file, lineno,
               std::string("a ") + kKeywords[keyword] + " line stands in the " +
                   kKeywords[section] +
                   " section; the sections come rent, buy, alloc, maint, each of the first "
                   "three closed by one empty line");
    ResultLine record;
    record.line = lineno;
    // Just past the '(' that keywordof found: 5 for rent, 4 for buy.
    std::size_t p = std::strlen(kKeywords[keyword]) + 1;
    NumberRead read = NumberRead::ok;
    // The first field that fails ends the reading, and its result decides the message below.
    for (auto [field, stop] : {std::pair{&record.a, ','}, {&record.b, ','}, {&record.c, ')'}})
        if (read == NumberRead::ok)
            read = readnumber(text, p, stop, *field);
    if (read == NumberRead::outofrange)
        refuse(file, lineno,
               std::string("a number of the ") + kKeywords[section] +
                   " record lies outside the range -2147483648 to 2147483647");
    // Here p stands behind the ')', so even a trailing space is refused.
    if (read == NumberRead::malformed || p != text.size())
        refuse(file, lineno,
               std::string("the line is not of the form ") + kForms[section] +
                   " with three whole numbers and nothing after the ')'");
    return record;
}

std::vector<ResultLine> &sectionlines(ResultPlan &plan, int section) {
    switch (section) {
    case 0:
        return plan.rents;
    case 1:
        return plan.buys;
    case 2:
        return plan.allocs;
    default:
        return plan.maints;
    }
}

} // namespace

namespace {

// Hands out the file's lines one by one, refusing a line longer than any
// record as soon as it runs past the limit, and more lines than the problem
// can need at the first line over, so a huge or endless file is never held.
class LineSource {
public:
    LineSource(const std::string &file, std::istream &in, std::int64_t maxlines)
        : file(file), in(in), maxlines(maxlines) {}

    bool next(std::string &line) {
        line.clear();
        // Peeking first keeps a final newline from counting as one more, empty line, which would
        // otherwise close a section.
        if (in.peek() == std::char_traits<char>::eof()) {
            if (in.bad())
                throw InputError(file + ": cannot read: " + std::strerror(errno) + ".");
            return false;
        }
        ++number;
        if (maxlines >= 0 && number > maxlines)
            refuse(file, number,
                   "the file has more lines than any plan of this problem needs (at most " +
                       std::to_string(maxlines) + ")");
        // The length is tested before the character is added: 64 characters pass, a '\r' included,
        // and the 65th is refused.
        for (int c = in.get(); c != std::char_traits<char>::eof() && c != '\n'; c = in.get()) {
            if (line.size() == kMaxResultLine)
                refuse(file, number,
                       "the line is longer than " + std::to_string(kMaxResultLine) +
                           " characters, longer than any record");
            line.push_back(static_cast<char>(c));
        }
        if (in.bad())
            throw InputError(file + ":" + std::to_string(number) +
                             ": cannot read: " + std::strerror(errno) + ".");
        // Without this, an empty line ending in "\r\n" would not be empty and could not close its
        // section.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }
    int line() const { return static_cast<int>(number); }

private:
    // Held by reference, so the name and the stream must outlive this object.
    const std::string &file;
    std::istream &in;
    std::int64_t maxlines;
    std::int64_t number = 0;
};

ResultPlan parselines(const std::string &file, std::istream &in, std::int64_t maxlines) {
    ResultPlan plan;
    plan.file = file;
    int section = 0;
    int trailingempty = 0; // empty lines after the maint section began
    LineSource source(file, in, maxlines);
    std::string line;
    while (source.next(line)) {
        const int lineno = source.line();
        if (line.empty()) {
            // A section without records is just its empty line: a file of three empty lines gives
            // an empty plan.
            if (section < kSections - 1)
                ++section;
            else
                ++trailingempty;
            continue;
        }
        if (trailingempty > 0)
            refuse(file, lineno,
                   "a record follows an empty line after the maint section; the file has "
                   "only three empty lines, closing the rent, buy and alloc sections");
        sectionlines(plan, section).push_back(parserecord(file, lineno, line, section));
    }
    if (section < kSections - 1)
        refuse(file, source.line() + 1,
               std::string("the file ends inside its ") + kKeywords[section] +
                   " section; a result file has three empty lines, closing the rent, buy "
                   "and alloc sections");
    return plan;
}

} // namespace

ResultPlan parseresult(const std::string &file, const std::string &text) {
    std::istringstream in(text);
    return parselines(file, in, -1);
}

ResultPlan readresult(const std::string &path, std::int64_t maxlines) {
    std::error_code ignored;
    // With an error code the test does not throw; a path that does not exist gives false and is
    // reported by the failed open below.
    if (std::filesystem::is_directory(path, ignored))
        throw InputError(path + ": is a folder, not a result file.");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw InputError(path + ": cannot open: " + std::strerror(errno) + ".");
    return parselines(path, in, maxlines);
}

} // namespace fleetcheck
