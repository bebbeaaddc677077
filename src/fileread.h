// The problem file reader.
//
// A line-oriented format: the global line, the resource lines, optional
// substitution lines (the section starts at a line beginning with 's') and the
// order lines (from a line beginning with 'o' to the end of the file or the
// first empty line). Fields start at a fixed column per line kind and end at
// ',' or ')'. A file outside the format or the model's limits is refused with
// an InputError naming the file and the line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "oneline.h"
#include "orderlist.h"
#include "typecons.h"

// A problem that stops the run before any planning: bad input or an unusable file.
class InputError : public std::runtime_error {
public:
    explicit InputError(const std::string &what) : std::runtime_error(oneline(what)) {}
};

constexpr int kMaxLineLength = 253; // characters before the line end
constexpr int kMaxFieldDigits = 6;  // characters of a number field from its first digit on
// The largest number a field can hold: kMaxFieldDigits nines.
constexpr int kMaxFieldValue = [] {
    int most = 0;
    for (int d = 0; d < kMaxFieldDigits; ++d)
        most = most * 10 + 9;
    return most;
}();

// Which file a name stood for when it was opened.
struct fileidentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// The file is opened and read once, by the first call that names it; every
// later call with the same name reads the same bytes again, so a FIFO, a
// /dev/fd name or a file replaced during the run gives one problem throughout.
class filereadclass {
public:
    filereadclass() = default;
    filereadclass(const filereadclass &) = delete;
    filereadclass &operator=(const filereadclass &) = delete;
    ~filereadclass() { closefile(); }

    void ReadFile(const char *InFileName, GlobalAttrib &glob, CarArray &cars,
                  OrderListClass &OrderList, SubsArray &subs);
    // Reads the file as ReadFile does but builds no order entry, and returns
    // how many entries its order lines ask for.
    long long CountEntries(const char *InFileName, GlobalAttrib &glob, CarArray &cars,
                           SubsArray &subs);
    // The file read last, as it was when opened.
    const fileidentity &identity() const { return opened; }
    // While CountEntries reads, asked every few thousand order lines with the
    // entries asked for so far and the bytes of the file kept so far (its
    // storage, which doubles as it grows): why they cannot fit, which stops
    // the read, or "" to go on. So an endless or huge file is refused before
    // its bytes fill the memory, also when its lines ask for no car.
    std::function<std::string(long long entries, std::uint64_t keptbytes)> entriesfit;

private:
    std::FILE *InputFile = nullptr; // open only while the file is read the first time
    std::string loadedname;         // the file whose bytes are kept
    std::string bytes;              // its bytes, as far as reading has needed them
    bool loaded = false;            // bytes hold everything a read of the file takes
    std::size_t at = 0;             // the next byte to read
    fileidentity opened;
    long long entries = 0;                // entries the order lines read so far ask for
    char buffer[kMaxLineLength + 2] = {}; // the line in hand, without its line end
    int length = 0;                       // characters in buffer
    bool atend = false;                   // no line in hand: the file has ended
    int lineno = 0;                       // the line in hand, counted from 1
    int i = 0;                            // the current column
    bool subsavail = false;
    const char *FileName = nullptr;
    int numtypes = 0; // resource lines read, for checking type numbers

    void readproblem(const char *InFileName, GlobalAttrib &glob, CarArray &cars,
                     OrderListClass *OrderList, SubsArray &subs);
    void openfile();
    int nextchar();
    // Builds the entries of each order line, or only counts them when OrderList is null.
    void ReadOrder(OrderListClass *OrderList);
    void ReadGlobal(GlobalAttrib &glob);
    void ReadResource(CarArray &cars);
    void ReadSubs(SubsArray &subs);
    // Reads the number field at column i, then moves i past its separator plus x - 1.
    int Anumber(int &column, int x, const char *field);

    bool readline();
    void closefile();
    char firstchar() const { return length > 0 ? buffer[0] : '\0'; }
    void startcolumn(int column);
    void expectline();
    [[noreturn]] void fail(const std::string &what) const;
    void checktype(int type, const char *field) const;
    void checkday(int day, const char *field) const;
};
