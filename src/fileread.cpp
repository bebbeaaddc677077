/*
 * Turns a text problem file with fixed starting columns into global settings, car types,
 * substitution pairs and order entries, refusing bad input with an InputError. The sections are
 * parsed in one fixed order, with one line of lookahead: the loop that ends a section has already
 * read the next section's first line into the shared buffer. Bytes read are kept in memory, so
 * counting the entries and then reading the same name parses the same bytes without opening the
 * file twice.
 */
#include "fileread.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

bool isdigitchar(char c) {
    return c >= '0' && c <= '9';
}

// Characters allowed after a field's first digit; Anumber uses it to bound the value to
// kMaxFieldDigits decimal digits.
constexpr int kMaxDigitsAfterFirst = kMaxFieldDigits - 1;
// The column constants are zero-based offsets into buffer where the first field of each kind of
// line starts; what stands before them is not parsed as a field.
constexpr int kGlobalColumn = 8;
constexpr int kResourceColumn = 9;
constexpr int kSubsColumn = 13;
constexpr int kOrderColumn = 6;
constexpr int kSkipResource = 1; // the next field starts right after the separator
constexpr int kSkipFiller = 2;   // one filler character follows the separator

} // namespace

// Does not return. The message uses lineno as it stands, so code that fails while still reading a
// line must count that line first.
void filereadclass::fail(const std::string &what) const {
    throw InputError(std::string(FileName) + ":" + std::to_string(lineno) + ": " + what + ".");
}

// May be called with nothing open, as happens after a replay from memory; the null pointer also
// tells nextchar that there is no stream behind the kept bytes.
void filereadclass::closefile() {
    if (InputFile != nullptr)
        std::fclose(InputFile);
    InputFile = nullptr;
}

void filereadclass::openfile() {
    InputFile = std::fopen(FileName, "rb");
    if (InputFile == nullptr)
        throw InputError(std::string(FileName) + ": cannot open: " + std::strerror(errno) + ".");
    // Opening a folder for reading can succeed and fail only at the first read, so the kind is
    // tested here. The stream is closed before the throw because readproblem calls openfile
    // outside its try block.
    struct stat info {};
    opened = fileidentity{};
    if (::fstat(::fileno(InputFile), &info) == 0 && S_ISDIR(info.st_mode)) {
        closefile();
        throw InputError(std::string(FileName) + ": is a folder, not a problem file.");
    }
    if (::fstat(::fileno(InputFile), &info) == 0)
        opened = fileidentity{static_cast<std::uint64_t>(info.st_dev),
                              static_cast<std::uint64_t>(info.st_ino)};
}

// The kept bytes first; past them, the open file, whose bytes are kept too.
int filereadclass::nextchar() {
    // The cast keeps a byte of 0xff apart from EOF. During a first read, at equals the size of
    // bytes, so each call goes on to the stream.
    if (at < bytes.size())
        return static_cast<unsigned char>(bytes[at++]);
    if (InputFile == nullptr)
        return EOF;
    const int c = std::getc(InputFile);
    if (c != EOF) {
        bytes.push_back(static_cast<char>(c));
        ++at;
    }
    return c;
}

// Reads the next line into buffer; a carriage return before the line feed is
// dropped. Returns false, with atend set, when the file has no further line.
bool filereadclass::readline() {
    length = 0;
    bool any = false;
    int c;
    while ((c = nextchar()) != EOF) {
        any = true;
        if (c == '\n')
            break;
        // Lets one character more than the limit into buffer, since it may be the carriage return
        // dropped below; the length is tested again after that.
        if (length > kMaxLineLength) {
            ++lineno;
            fail("the line is longer than " + std::to_string(kMaxLineLength) + " characters");
        }
        buffer[length++] = static_cast<char>(c);
    }
    // EOF from getc means either the end or a read error; without this test a failing disk would
    // look like a shorter file.
    if (c == EOF && InputFile != nullptr && std::ferror(InputFile)) {
        ++lineno;
        fail(std::string("cannot read: ") + std::strerror(errno));
    }
    if (c == '\n' && length > 0 && buffer[length - 1] == '\r')
        --length;
    if (length > kMaxLineLength) {
        ++lineno;
        fail("the line is longer than " + std::to_string(kMaxLineLength) + " characters");
    }
    buffer[length] = '\0';
    // An empty line still counts as a line, because its line feed sets any; only a read that
    // yields no byte at all is the end.
    atend = !any;
    if (any)
        ++lineno;
    return any;
}

void filereadclass::expectline() {
    if (!readline()) {
        // Points the message at the line that should have followed the last one.
        ++lineno;
        fail("the file ends before its first order line");
    }
}

// Sets the shared cursor i, which each Anumber call then moves on to the next field of the line.
void filereadclass::startcolumn(int column) {
    if (length <= column)
        fail("the line is too short to reach column " + std::to_string(column) +
             ", where its fields start");
    i = column;
}

// A field runs from `column` to the first ',' or ')' after it. Each digit adds
// its value times ten to the number of characters that follow it in the field;
// any other character adds nothing, so leading blanks and signs are ignored.
int filereadclass::Anumber(int &column, int x, const char *field) {
    int separator = -1;
    // The search starts one past column, so a separator standing at column itself does not end the
    // field.
    for (int p = column + 1; p < length; ++p) {
        if (buffer[p] == ',' || buffer[p] == ')') {
            separator = p;
            break;
        }
    }
    if (column >= length || separator < 0)
        fail(std::string("the field ") + field + " has no ',' or ')' after it");
    int value = 0;
    bool seendigit = false;
    for (int p = column; p < separator; ++p) {
        // After the first digit a non-digit still shifts the value by one place: "7 5," gives 7,
        // then 70, then 705, and "12 ," gives 120. Before it the value is 0 and stays 0.
        if (!isdigitchar(buffer[p]))
            value *= seendigit ? 10 : 1;
        else {
            // Tested once, at the first digit, before the value can grow; blanks after that digit
            // count too, as they also multiply by ten.
            if (!seendigit && separator - p - 1 > kMaxDigitsAfterFirst)
                fail(std::string("the field ") + field + " has more than " +
                     std::to_string(kMaxDigitsAfterFirst) + " characters after its first digit");
            value = value * 10 + (buffer[p] - '0');
            seendigit = true;
        }
    }
    // With the separator at offset 12, the next field starts at 13 for kSkipResource and at 14 for
    // kSkipFiller.
    column = separator + x;
    return value;
}

// Needs numtypes, so it holds only once ReadResource has finished.
void filereadclass::checktype(int type, const char *field) const {
    if (type < 1 || type > numtypes)
        fail(std::string("the ") + field + " " + std::to_string(type) +
             " is not a car type (the file has " + std::to_string(numtypes) +
             (numtypes == 1 ? " resource line)" : " resource lines)"));
}

void filereadclass::checkday(int day, const char *field) const {
    if (day > kLastDay)
        fail(std::string("the ") + field + " " + std::to_string(day) + " is after day " +
             std::to_string(kLastDay));
}

void filereadclass::ReadFile(const char *InFileName, GlobalAttrib &glob, CarArray &cars,
                             OrderListClass &OrderList, SubsArray &subs) {
    readproblem(InFileName, glob, cars, &OrderList, subs);
}

// Runs the same parse and checks as ReadFile with no list to fill; the result is the sum of the
// require fields, which is how many entries ReadFile adds.
long long filereadclass::CountEntries(const char *InFileName, GlobalAttrib &glob, CarArray &cars,
                                      SubsArray &subs) {
    readproblem(InFileName, glob, cars, nullptr, subs);
    return entries;
}

void filereadclass::readproblem(const char *InFileName, GlobalAttrib &glob, CarArray &cars,
                                OrderListClass *OrderList, SubsArray &subs) {
    subsavail = false;
    FileName = InFileName;
    lineno = 0;
    numtypes = 0;
    entries = 0;
    at = 0;
    // A name already read to the end without error is replayed from bytes; any other is opened
    // afresh, with loaded cleared first so that a failed open leaves nothing to replay.
    if (!loaded || loadedname != InFileName) {
        closefile();
        loaded = false;
        loadedname = InFileName;
        bytes.clear();
        openfile();
    }
    try {
        ReadGlobal(glob);
        ReadResource(cars);
        if (subsavail)
            ReadSubs(subs);
        ReadOrder(OrderList);
    } catch (...) {
        closefile();
        loaded = false; // a refused file is read afresh when named again
        throw;
    }
    closefile();
    loaded = true;
}

void filereadclass::ReadGlobal(GlobalAttrib &glob) {
    expectline();
    startcolumn(kGlobalColumn);
    glob.glsttime = Anumber(i, kSkipFiller, "glsttime");
    glob.glendtime = Anumber(i, kSkipFiller, "glendtime");
    glob.glmcap = Anumber(i, kSkipFiller, "glmcap");
    checkday(glob.glsttime, "glsttime");
    checkday(glob.glendtime, "glendtime");
    if (glob.glmcap > kMaxShopSlots)
        fail("the shop capacity glmcap " + std::to_string(glob.glmcap) + " is above " +
             std::to_string(kMaxShopSlots));
}

void filereadclass::ReadResource(CarArray &cars) {
    expectline();
    int j = 0;
    do {
        // Tested before the increment, so the highest index used is kMaxCarTypes.
        if (j == kMaxCarTypes)
            fail("the file has more than " + std::to_string(kMaxCarTypes) + " resource lines");
        startcolumn(kResourceColumn);
        CarAttrib &car = cars[++j];
        car.RType = Anumber(i, kSkipResource, "RType");
        car.Stock = Anumber(i, kSkipResource, "Stock");
        car.Utime = Anumber(i, kSkipResource, "Utime");
        car.Mtime = Anumber(i, kSkipResource, "Mtime");
        car.Mcap = Anumber(i, kSkipResource, "Mcap");
        car.Crent = Anumber(i, kSkipResource, "Crent");
        car.Cafix = Anumber(i, kSkipResource, "Cafix");
        car.Catd = Anumber(i, kSkipResource, "Catd");
        car.Cbuy = Anumber(i, kSkipResource, "Cbuy");
        car.Cstock = Anumber(i, kSkipResource, "Cstock");
        car.Cmaint = Anumber(i, kSkipResource, "Cmaint");
        car.Maxbuy = Anumber(i, kSkipResource, "Maxbuy");
        if (car.Stock + car.Maxbuy > kMaxCarsPerType)
            fail("Stock " + std::to_string(car.Stock) + " plus Maxbuy " +
                 std::to_string(car.Maxbuy) + " exceeds " + std::to_string(kMaxCarsPerType) +
                 " cars");
        // Reads ahead to see whether the section ends; a line starting with 's' or 'o' stays in
        // buffer for the next reader.
        expectline();
    } while (firstchar() != 's' && firstchar() != 'o');
    // Types are stored from index 1, and element 0 carries their count.
    cars[0].RType = j;
    numtypes = j;
    subsavail = firstchar() == 's';
}

// Called only when an 's' line follows the resource lines; otherwise subs stays as the caller
// passed it. Pairs start at index 1, with their count in element 0.
void filereadclass::ReadSubs(SubsArray &subs) {
    int j = 0;
    do {
        if (j == kMaxSubsPairs)
            fail("the file has more than " + std::to_string(kMaxSubsPairs) + " substitution lines");
        startcolumn(kSubsColumn);
        SubsAttrib &pair = subs[++j];
        pair.Rtype1 = Anumber(i, kSkipFiller, "Rtype1");
        pair.Rtype2 = Anumber(i, kSkipFiller, "Rtype2");
        checktype(pair.Rtype1, "Rtype1");
        checktype(pair.Rtype2, "Rtype2");
        expectline();
    } while (firstchar() != 'o');
    subs[0].Rtype1 = j;
}

void filereadclass::ReadOrder(OrderListClass *OrderList) {
    constexpr long long kFitCheckLines = 1 << 16;
    // The first order line is already in buffer, so lineno is its number.
    const int firstorderline = lineno;
    long long lines = 0;
    bool anyentry = false;
    orderstruct ordernode{};
    do {
        startcolumn(kOrderColumn);
        ordernode.onumber = Anumber(i, kSkipFiller, "onumber");
        ordernode.sttime = Anumber(i, kSkipFiller, "sttime");
        ordernode.endtime = Anumber(i, kSkipFiller, "endtime");
        ordernode.require = Anumber(i, kSkipFiller, "require");
        ordernode.car[1] = Anumber(i, kSkipFiller, "car type");
        checkday(ordernode.sttime, "sttime");
        checkday(ordernode.endtime, "endtime");
        if (ordernode.endtime < ordernode.sttime)
            fail("the endtime " + std::to_string(ordernode.endtime) + " is before the sttime " +
                 std::to_string(ordernode.sttime));
        checktype(ordernode.car[1], "car type");
        ordernode.car[0] = 1;
        ordernode.alloc = false;
        const int amount = ordernode.require;
        entries += amount;
        // Only the counting pass asks whether the entries fit, once every 65536 lines, so that a
        // huge file can be refused before it is read to its end.
        if (OrderList == nullptr && entriesfit && ++lines % kFitCheckLines == 0) {
            const std::string why = entriesfit(entries, bytes.capacity());
            if (!why.empty())
                fail(why);
        }
        // An order for several cars becomes that many entries of one car each: require 3 adds
        // three entries with index 1, 2 and 3, while require 0 adds none.
        for (int k = 1; OrderList != nullptr && k <= amount; ++k) {
            ordernode.require = 1;
            ordernode.index = k;
            OrderList->add(ordernode);
        }
        anyentry = anyentry || amount > 0;
    } while (readline() && length > 0);
    if (!anyentry) {
        // The loop has moved past the orders, so the message is set back to where they start.
        lineno = firstorderline;
        fail("the file yields no order entry");
    }
}
