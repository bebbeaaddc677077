// Fuzz target: the problem file reader on arbitrary bytes.
//
// A read must either refuse the file with InputError (or run out of its
// memory budget) or yield a problem that keeps every limit the planner
// relies on; anything else, and any out-of-bounds access, is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "budget.h"
#include "fileread.h"

namespace {

// 64 MiB, or 67,108,864 bytes.
constexpr std::size_t kBudget = 64u << 20;

[[noreturn]] void accepted(const char *what) {
    std::fprintf(stderr, "fuzz_reader: the reader accepted %s.\n", what);
    std::abort();
}

// The bytes as a file the reader can open by name.
std::string problemfile(const std::uint8_t *data, std::size_t size) {
    // One descriptor serves every input in the process, so the file must be cut to zero first:
    // otherwise a 10-byte input after a 100-byte one would keep 90 stale bytes at its end.
    static const int fd = ::memfd_create("problem", 0);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("fuzz_reader: cannot write the problem to a memory file");
        std::abort();
    }
    // Opening this path starts a new read at offset 0, so the reader needs no rewind of fd.
    return "/proc/self/fd/" + std::to_string(fd);
}

bool istype(int type, int types) {
    return type >= 1 && type <= types;
}

// Slot 0 of cars and subs holds the count of the entries that follow from slot 1. The type count
// is checked first because it bounds the loops and every later istype call. The list is not const
// since walking it moves Current.
void checkproblem(const GlobalAttrib &glob, const CarArray &cars, const SubsArray &subs,
                  OrderListClass &list) {
    const int types = cars[0].RType;
    if (!istype(types, kMaxCarTypes))
        accepted("a number of car types outside 1 to 25");
    if (glob.glsttime < 0 || glob.glsttime > kLastDay || glob.glendtime < 0 ||
        glob.glendtime > kLastDay)
        accepted("a horizon outside days 0 to 730");
    if (glob.glmcap > kMaxShopSlots)
        accepted("a shop capacity above 10");
    // The sum is what is bounded: Stock 30 with Maxbuy 20 passes, 30 with 21 does not.
    for (int t = 1; t <= types; ++t)
        if (cars[t].Stock < 0 || cars[t].Maxbuy < 0 ||
            cars[t].Stock + cars[t].Maxbuy > kMaxCarsPerType)
            accepted("a car type with Stock plus Maxbuy outside 0 to 50");
    if (subs[0].Rtype1 < 0 || subs[0].Rtype1 > kMaxSubsPairs)
        accepted("more than 25 substitution pairs");
    for (int p = 1; p <= subs[0].Rtype1; ++p)
        if (!istype(subs[p].Rtype1, types) || !istype(subs[p].Rtype2, types))
            accepted("a substitution pair naming no car type");
    if (list.getnumorder() < 1)
        accepted("a problem without order entries");
    for (list.gotohead(); !list.last(); list.gotonext()) {
        const orderstruct &entry = *list.Current;
        // car[0] counts the acceptable types listed from car[1]; straight after a read it must be
        // 1, the ordered type alone.
        if (entry.car[0] != 1 || !istype(entry.car[1], types))
            accepted("an order entry naming no car type");
        // An entry may start and end on the same day.
        if (entry.sttime < 0 || entry.sttime > entry.endtime || entry.endtime > kLastDay)
            accepted("an order entry outside days 0 to 730 or ending before it starts");
        if (entry.require != 1 || entry.index < 1 || entry.alloc)
            accepted("an order entry not split into single unserved cars");
    }
}

// Every refusal of a file that opened names the file and a line from 1.
void checkmessage(const std::string &path, const char *message) {
    const std::string text = message;
    const std::string start = path + ":";
    std::size_t end = start.size();
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    // With the path "/proc/self/fd/3" and the text "/proc/self/fd/3:12: ...", start is 16 long and
    // end stops at 18. A line number of 0 or with a leading zero fails.
    const bool numbered = end > start.size() && text[start.size()] != '0';
    // The order matters: for a text too short to hold a number, numbered is false and ends the
    // test before compare, which throws when its position lies past the end.
    if (text.rfind(start, 0) != 0 || !numbered || text.compare(end, 2, ": ") != 0 ||
        text.back() != '.') {
        std::fprintf(stderr, "fuzz_reader: a refusal without its file and line: %s\n", message);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string path = problemfile(data, size);
    const auto reader = std::make_unique<filereadclass>();
    GlobalAttrib glob{};
    CarArray cars{};
    SubsArray subs{};
    OrderListClass list;
    // Opened after the reader and list are built, so only what ReadFile allocates is charged.
    openbudget(kBudget);
    try {
        reader->ReadFile(path.c_str(), glob, cars, list, subs);
    } catch (const InputError &error) {
        // Closed before checkmessage, whose strings allocate too: a std::bad_alloc thrown inside
        // this handler would not reach the one below.
        closebudget();
        checkmessage(path, error.what());
        return 0;
    } catch (const std::bad_alloc &) {
        closebudget();
        return 0;
    }
    closebudget();
    checkproblem(glob, cars, subs, list);
    return 0;
}
