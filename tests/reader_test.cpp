// The problem file reader: number fields, line kinds and section borders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fileread.h"
#include "testutil.h"

namespace {

using testutil::TempDir;

// Writes small problem files, reads them and compares the tables and order entries with the values
// expected from the text. A problem starts zeroed, and tests that need to see what the reader
// leaves alone put marker values in first. Element 0 of the car and substitution tables holds a
// count, and the data starts at element 1. Each reader object keeps the bytes it first read under
// a name, so a test that rewrites a file needs a new reader to see the change.
struct Problem {
    GlobalAttrib glob{};
    CarArray cars{};
    SubsArray subs{};
    OrderListClass orders;
};

// Uses a new reader on each call, so two calls with the same directory read two different texts
// although the file name is the same.
void readtext(const TempDir &dir, const std::string &text, Problem &problem) {
    const std::string path = dir.file("problem.txt");
    testutil::writefile(path, text);
    filereadclass reader;
    reader.ReadFile(path.c_str(), problem.glob, problem.cars, problem.orders, problem.subs);
}

// The part of an entry the reader fills from an order line, in a form that compares member by
// member. The type is the car type the order asks for.
struct Node {
    int onumber, index, sttime, endtime, require, type;
    bool operator==(const Node &) const = default;
};

// Flattens the list for comparison and, on the way, checks what holds for every freshly read
// entry: one car type listed, in car[1], and no car allocated.
std::vector<Node> nodes(OrderListClass &list) {
    std::vector<Node> result;
    for (orderstruct *entry : testutil::entries(list)) {
        EXPECT_EQ(entry->car[0], 1);
        EXPECT_FALSE(entry->alloc);
        result.push_back({entry->onumber, entry->index, entry->sttime, entry->endtime,
                          entry->require, entry->car[1]});
    }
    return result;
}

// Lists the values in the order in which a resource line gives them, so an expected list can be
// copied from the line.
std::vector<long long> fields(const CarAttrib &car) {
    return {car.RType, car.Stock, car.Utime, car.Mtime,  car.Mcap,   car.Crent,
            car.Cafix, car.Catd,  car.Cbuy,  car.Cstock, car.Cmaint, car.Maxbuy};
}

// The least a file needs after its resources: an order line ends that section. It gives one entry
// for a car of type 1.
const char *const kOrderTail = "order(1, 0, 5, 1, 1)\n";

TEST(Reader, WorkedExampleYieldsItsListedValues) {
    TempDir dir;
    Problem p;
    readtext(dir,
             "global (0, 364, 3)\n"
             "resource(1,4,30,2,1,60,20,5,900,3,15,2)\n"
             "resource(2, 6, 25, 3, 1, 45, 15, 4, 700, 2, 10, 0)\n"
             "substitution(1, 2)\n"
             "order(7, 10, 15, 2, 1)\n"
             "order(8, 12, 20, 1, 2)\n"
             "\n",
             p);
    EXPECT_EQ(p.glob.glsttime, 0);
    EXPECT_EQ(p.glob.glendtime, 364);
    EXPECT_EQ(p.glob.glmcap, 3);
    // Element 0 counts the types read, here two.
    EXPECT_EQ(p.cars[0].RType, 2);
    EXPECT_EQ(fields(p.cars[1]),
              (std::vector<long long>{1, 4, 30, 2, 1, 60, 20, 5, 900, 3, 15, 2}));
    EXPECT_EQ(fields(p.cars[2]),
              (std::vector<long long>{2, 6, 25, 3, 1, 45, 15, 4, 700, 2, 10, 0}));
    // The number of pairs is kept in the first field of element 0, so the single pair is in
    // element 1.
    EXPECT_EQ(p.subs[0].Rtype1, 1);
    EXPECT_EQ(p.subs[1].Rtype1, 1);
    EXPECT_EQ(p.subs[1].Rtype2, 2);
    // Order 7 asks for two cars and becomes entries 1 and 2, each requiring one car.
    EXPECT_EQ(
        nodes(p.orders),
        (std::vector<Node>{{7, 1, 10, 15, 1, 1}, {7, 2, 10, 15, 1, 1}, {8, 1, 12, 20, 1, 2}}));
}

// Each digit counts with the place of the characters that follow it in the
// field; anything before the first digit is ignored.
TEST(Reader, NumberFieldValueFollowsItsCharacterPlaces) {
    struct Case {
        const char *field;
        int value;
    };
    // In "12 " the 1 has two characters after it and the 2 has one, so the value is 100 + 20 =
    // 120. In "1 2" the blank holds a place, giving 100 + 2 = 102. In "x9y" the x is ignored but
    // the y still shifts the 9 to 90. A sign is ignored like other leading characters, so "-5"
    // reads as 5.
    const Case cases[] = {
        {"12", 12}, {"12 ", 120}, {"1 2", 102}, {"-5", 5},   {"100000", 100000},
        {" 7", 7},  {"7 ", 70},   {"+3", 3},    {"x9y", 90}, {"0", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("field \"") + c.field + "\"");
        TempDir dir;
        Problem p;
        readtext(dir,
                 std::string("global (0, 364, 3)\nresource(1,4,30,2,1,") + c.field +
                     ",20,5,900,3,15,2)\n" + kOrderTail,
                 p);
        EXPECT_EQ(p.cars[1].Crent, c.value);
        // The odd field must not shift the one after it.
        EXPECT_EQ(p.cars[1].Cafix, 20);
    }
}

TEST(Reader, BlankBeforeSeparatorOnOrderLineMultipliesByTen) {
    TempDir dir;
    Problem p;
    // The fourth field reads as "1 ", that is 10, so the order splits into ten entries instead of
    // one.
    readtext(dir,
             "global (0, 364, 3)\nresource(1,4,30,2,1,60,20,5,900,3,15,2)\norder(7, 1, 5, 1 , 1)\n",
             p);
    EXPECT_EQ(p.orders.getnumorder(), 10);
}

TEST(Reader, ResourceLineReadsTheSameWithOrWithoutBlanksAfterCommas) {
    TempDir dir;
    Problem tight;
    Problem spaced;
    readtext(dir,
             "global (0, 364, 3)\nresource(1,4,30,2,1,60,20,5,900,3,15,2)\n" +
                 std::string(kOrderTail),
             tight);
    // A blank after a comma becomes a leading character of the field here and so adds nothing to
    // its value.
    readtext(dir,
             "global (0, 364, 3)\nresource(1, 4, 30, 2, 1, 60, 20, 5, 900, 3, 15, 2)\n" +
                 std::string(kOrderTail),
             spaced);
    EXPECT_EQ(fields(tight.cars[1]), fields(spaced.cars[1]));
    EXPECT_EQ(fields(tight.cars[1]),
              (std::vector<long long>{1, 4, 30, 2, 1, 60, 20, 5, 900, 3, 15, 2}));
}

// On global, substitution and order lines the character after a separator is
// skipped unseen, so a missing blank costs the next field its first character.
TEST(Reader, MissingBlankAfterCommaLosesTheNextFieldsFirstCharacter) {
    TempDir dir;
    Problem p;
    readtext(dir,
             "global (0,364, 3)\n"
             "resource(1,4,30,2,1,60,20,5,900,3,15,2)\n"
             "resource(2,4,30,2,1,60,20,5,900,3,15,2)\n"
             "substitution(1,12)\n"
             "order(7,110, 15, 1, 1)\n",
             p);
    EXPECT_EQ(p.glob.glsttime, 0);
    // The 3 of 364 stands where the blank is expected and is lost, which leaves 64. In the same
    // way 12 becomes 2 in the substitution and 110 becomes 10 in the order, while the resource
    // lines without blanks read in full.
    EXPECT_EQ(p.glob.glendtime, 64);
    EXPECT_EQ(p.glob.glmcap, 3);
    EXPECT_EQ(p.subs[1].Rtype2, 2);
    EXPECT_EQ(nodes(p.orders), (std::vector<Node>{{7, 1, 10, 15, 1, 1}}));
}

TEST(Reader, OrderLineSplitsIntoOneEntryPerCar) {
    TempDir dir;
    Problem p;
    readtext(dir,
             "global (0, 364, 3)\nresource(1,4,30,2,1,60,20,5,900,3,15,2)\n"
             "order(4, 2, 9, 3, 1)\norder(5, 3, 8, 0, 1)\norder(6, 1, 4, 1, 1)\n",
             p);
    // An order for no cars leaves no entry at all, and the index starts again at 1 for each order.
    EXPECT_EQ(nodes(p.orders),
              (std::vector<Node>{
                  {4, 1, 2, 9, 1, 1}, {4, 2, 2, 9, 1, 1}, {4, 3, 2, 9, 1, 1}, {6, 1, 1, 4, 1, 1}}));
}

// Only a lower-case 's' or 'o' in the first column ends the resources.
TEST(Reader, UpperCaseSAndOLinesAreResourceLines) {
    TempDir dir;
    Problem p;
    // The two names are padded to eight characters, so that the opening bracket stands in the same
    // column as on a resource line.
    readtext(dir,
             "global (0, 364, 3)\n"
             "resource(1,4,30,2,1,60,20,5,900,3,15,2)\n"
             "Sedan   (2,5,30,2,1,60,20,5,900,3,15,2)\n"
             "Other   (3,6,30,2,1,60,20,5,900,3,15,2)\n"
             "order(1, 0, 5, 1, 3)\n",
             p);
    EXPECT_EQ(p.cars[0].RType, 3);
    EXPECT_EQ(p.cars[2].Stock, 5);
    EXPECT_EQ(p.cars[3].Stock, 6);
    // The line beginning with a capital S was not counted as a substitution.
    EXPECT_EQ(p.subs[0].Rtype1, 0);
}

TEST(Reader, FileWithoutSubstitutionsLeavesTheTableUntouched) {
    TempDir dir;
    Problem p;
    // Marks every element, the count in element 0 included, so that a single write by the reader
    // would show.
    for (int k = 0; k <= kMaxSubsPairs; ++k)
        p.subs[k] = SubsAttrib{40 + k, 70 + k};
    readtext(dir,
             "global (0, 364, 3)\nresource(1,4,30,2,1,60,20,5,900,3,15,2)\n" +
                 std::string(kOrderTail),
             p);
    // The count is not reset to zero either: a table reused from an earlier problem keeps its old
    // pairs and count, so the caller has to clear it first.
    for (int k = 0; k <= kMaxSubsPairs; ++k) {
        EXPECT_EQ(p.subs[k].Rtype1, 40 + k);
        EXPECT_EQ(p.subs[k].Rtype2, 70 + k);
    }
}

TEST(Reader, SubstitutionCountLeavesElementZerosSecondFieldAlone) {
    TempDir dir;
    Problem p;
    // Only the first field of element 0 is the count; the marker shows that the second is not
    // written along with it.
    p.subs[0].Rtype2 = 99;
    p.cars[3].Stock = 17; // past the two types read
    readtext(dir,
             "global (0, 364, 3)\n"
             "resource(1,4,30,2,1,60,20,5,900,3,15,2)\n"
             "resource(2,4,30,2,1,60,20,5,900,3,15,2)\n"
             "substitution(1, 2)\n"
             "substitution(2, 1)\n" +
                 std::string(kOrderTail),
             p);
    // Two pairs were read, and they fill elements 1 and 2 in file order.
    EXPECT_EQ(p.subs[0].Rtype1, 2);
    EXPECT_EQ(p.subs[0].Rtype2, 99);
    EXPECT_EQ(p.subs[2].Rtype1, 2);
    EXPECT_EQ(p.subs[2].Rtype2, 1);
    EXPECT_EQ(p.cars[3].Stock, 17);
}

TEST(Reader, OrderLinesAfterTheFirstEmptyLineAreIgnored) {
    TempDir dir;
    Problem p;
    readtext(dir,
             "global (0, 364, 3)\nresource(1,4,30,2,1,60,20,5,900,3,15,2)\n"
             "order(1, 0, 5, 1, 1)\n\norder(2, 0, 5, 1, 1)\norder(3, 0, 5, 1, 1)\n",
             p);
    // The empty line ends the orders for good; reading does not resume with orders 2 and 3.
    EXPECT_EQ(nodes(p.orders), (std::vector<Node>{{1, 1, 0, 5, 1, 1}}));
}

TEST(Reader, LastLineWithoutLineEndIsRead) {
    TempDir dir;
    Problem p;
    readtext(dir,
             "global (0, 364, 3)\nresource(1,4,30,2,1,60,20,5,900,3,15,2)\n"
             "order(1, 0, 5, 1, 1)\norder(2, 3, 6, 2, 1)",
             p);
    // The end of the file closes the last line just as a line end would, so both cars of order 2
    // are there.
    EXPECT_EQ(nodes(p.orders),
              (std::vector<Node>{{1, 1, 0, 5, 1, 1}, {2, 1, 3, 6, 1, 1}, {2, 2, 3, 6, 1, 1}}));
}

TEST(Reader, CrLfFileReadsLikeLfFile) {
    // The empty line tests more than the line ends: with a carriage return on it, it must still
    // count as empty and keep order 9 out.
    const std::string lines[] = {"global (0, 364, 3)",
                                 "resource(1,4,30,2,1,60,20,5,900,3,15,2)",
                                 "resource(2, 6, 25, 3, 1, 45, 15, 4, 700, 2, 10, 0)",
                                 "substitution(1, 2)",
                                 "order(7, 10, 15, 2, 1)",
                                 "order(8, 12, 20, 1, 2)",
                                 "",
                                 "order(9, 12, 20, 1, 2)"};
    std::string lf;
    std::string crlf;
    for (const std::string &line : lines) {
        lf += line + "\n";
        crlf += line + "\r\n";
    }
    TempDir dir;
    Problem unix;
    Problem windows;
    readtext(dir, lf, unix);
    readtext(dir, crlf, windows);
    EXPECT_EQ(windows.glob.glmcap, unix.glob.glmcap);
    EXPECT_EQ(windows.cars[0].RType, 2);
    EXPECT_EQ(fields(windows.cars[1]), fields(unix.cars[1]));
    EXPECT_EQ(fields(windows.cars[2]), fields(unix.cars[2]));
    EXPECT_EQ(windows.subs[0].Rtype1, 1);
    EXPECT_EQ(windows.subs[1].Rtype2, unix.subs[1].Rtype2);
    EXPECT_EQ(nodes(windows.orders), nodes(unix.orders));
    // Two entries from order 7 and one from order 8; a fourth would mean that reading went on past
    // the empty line.
    EXPECT_EQ(windows.orders.getnumorder(), 3);
}

TEST(Reader, SameFileIntoTwoListsGivesTheSameEntries) {
    TempDir dir;
    const std::string path = dir.file("problem.txt");
    testutil::writefile(path, "global (0, 364, 3)\nresource(1,4,30,2,1,60,20,5,900,3,15,2)\n"
                              "order(3, 4, 9, 2, 1)\norder(1, 2, 5, 1, 1)\n");
    // One reader serves both calls, so nothing left over from the first read may change the
    // second. The entries go to separate lists, while the other tables are simply written again
    // with the same values.
    Problem p;
    OrderListClass second;
    filereadclass reader;
    reader.ReadFile(path.c_str(), p.glob, p.cars, p.orders, p.subs);
    reader.ReadFile(path.c_str(), p.glob, p.cars, second, p.subs);
    EXPECT_EQ(nodes(p.orders), nodes(second));
    EXPECT_EQ(second.getnumorder(), 3);
}

// A file replaced or removed while the run goes on: every read gives what the
// first read found, so the lists agree with each other.
TEST(Reader, LaterReadsOfTheSameNameReadTheFirstBytes) {
    TempDir dir;
    const std::string path = dir.file("problem.txt");
    const std::string first = "global (0, 364, 3)\nresource(1,4,30,2,1,60,20,5,900,3,15,2)\n"
                              "order(3, 4, 9, 2, 1)\norder(1, 2, 5, 1, 1)\n";
    testutil::writefile(path, first);
    Problem p;
    filereadclass reader;
    reader.ReadFile(path.c_str(), p.glob, p.cars, p.orders, p.subs);
    // The new text differs in horizon, stock and orders, so a read that took any of it would show
    // in one of the checks below.
    testutil::writefile(path, "global (0, 99, 1)\nresource(1,1,30,2,1,60,20,5,900,3,15,2)\n"
                              "order(8, 1, 2, 1, 1)\n");
    OrderListClass second;
    reader.ReadFile(path.c_str(), p.glob, p.cars, second, p.subs);
    // The second read wrote these tables again and still gave 364 and 4, not the 99 and 1 now in
    // the file.
    EXPECT_EQ(p.glob.glendtime, 364);
    EXPECT_EQ(p.cars[1].Stock, 4);
    // With the file gone the read can succeed only from the bytes the reader kept.
    std::filesystem::remove(path);
    OrderListClass third;
    reader.ReadFile(path.c_str(), p.glob, p.cars, third, p.subs);
    EXPECT_EQ(nodes(second), nodes(p.orders));
    EXPECT_EQ(nodes(third), nodes(p.orders));
    EXPECT_EQ(p.orders.getnumorder(), 3);
}

TEST(Reader, CountingEntriesBuildsNoneAndChecksTheWholeFile) {
    TempDir dir;
    const std::string path = dir.file("problem.txt");
    Problem p;
    filereadclass reader;
    // Two orders of 999999 cars each make 1999998 entries. The call takes no order list, so the
    // size of a problem can be learned before the memory for its entries is spent.
    testutil::writefile(path, "global (0, 364, 3)\nresource(1,4,30,2,1,60,20,5,900,3,15,2)\n"
                              "order(1, 0, 5, 999999, 1)\norder(2, 0, 5, 999999, 1)\n");
    EXPECT_EQ(reader.CountEntries(path.c_str(), p.glob, p.cars, p.subs), 1999998);
    // Order 2 asks for type 7 where only type 1 exists. The bad line is the last one, so the count
    // has to check the orders to the end to find it.
    testutil::writefile(path, "global (0, 364, 3)\nresource(1,4,30,2,1,60,20,5,900,3,15,2)\n"
                              "order(1, 0, 5, 2, 1)\norder(2, 0, 5, 1, 7)\n");
    // The first reader would answer from the bytes it kept and never see the new text.
    filereadclass fresh;
    EXPECT_THROW(fresh.CountEntries(path.c_str(), p.glob, p.cars, p.subs), InputError);
}

} // namespace
