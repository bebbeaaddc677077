// The maintenance shop: resetting the timetable, the run test on four slots
// and the booking on every slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "maint.h"

namespace {

constexpr ACar kCar{1, 1, 10};
constexpr ACar kOther{9, 9, 99};

std::unique_ptr<maintclass> shop(int slots) {
    auto m = std::make_unique<maintclass>();
    m->Maintenance = true;
    m->setavailcap(0, slots);
    return m;
}

// Another car's booking of one cell.
void occupy(maintclass &m, int slot, int day) {
    m.rebook(maintclass::Booking{true, slot, day, day}, kOther);
}

// Days on which `car` holds `slot`, over days lo..hi.
std::vector<int> bookeddays(const maintclass &m, int slot, ACar car, int lo, int hi) {
    std::vector<int> days;
    for (int d = lo; d <= hi; ++d) {
        const ACar &held = m.timetable()[d].Cars[slot];
        if (held.CarID == car.CarID && held.number == car.number && held.orderno == car.orderno)
            days.push_back(d);
    }
    return days;
}

TEST(ShopReset, EveryDayGetsTheCapacityFromTheStartDay) {
    auto m = shop(3);
    for (int d : {0, 1, 365, 730}) {
        EXPECT_EQ(m->timetable()[d].maintavailable, 3);
        EXPECT_EQ(m->timetable()[d].Cars[0].CarID, 3);
        for (int s = 1; s <= 3; ++s)
            EXPECT_EQ(m->timetable()[d].Cars[s].CarID, 0);
    }
    occupy(*m, 1, 50);
    m->setavailcap(100, 2);
    EXPECT_EQ(m->timetable()[50].Cars[1].CarID, kOther.CarID);
    EXPECT_EQ(m->timetable()[99].maintavailable, 3);
    EXPECT_EQ(m->timetable()[99].Cars[0].CarID, 3);
    EXPECT_EQ(m->timetable()[100].maintavailable, 2);
    EXPECT_EQ(m->timetable()[730].Cars[0].CarID, 2);
}

TEST(ShopBooking, OneSlotTakesTwoRunsThenHasNoRoom) {
    auto m = shop(1);
    ASSERT_TRUE(m->maintfeasible(1, 2, 10, 14));
    m->maintalloc(kCar, 1, 10, 14, 2);
    EXPECT_EQ(bookeddays(*m, 1, kCar, 0, 20), (std::vector<int>{10, 11}));
    EXPECT_EQ(m->timetable()[10].maintavailable, 0);
    EXPECT_EQ(m->timetable()[11].maintavailable, 0);
    EXPECT_EQ(m->timetable()[12].maintavailable, 1);

    const ACar second{1, 2, 11};
    ASSERT_TRUE(m->maintfeasible(1, 2, 10, 14));
    m->maintalloc(second, 1, 10, 14, 2);
    EXPECT_EQ(bookeddays(*m, 1, second, 0, 20), (std::vector<int>{12, 13}));
    EXPECT_FALSE(m->maintfeasible(1, 2, 10, 14));
}

TEST(ShopRunSearch, OccupiedSlotBreaksOnlyItsOwnRunUnderMcapOne) {
    auto m = shop(2);
    occupy(*m, 1, 11);
    EXPECT_TRUE(m->maintfeasible(1, 3, 10, 12));
    m->maintalloc(kCar, 1, 10, 12, 3);
    EXPECT_EQ(bookeddays(*m, 2, kCar, 0, 20), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(m->timetable()[11].maintavailable, 0);
}

TEST(ShopRunSearch, DayBelowMcapRestartsEveryCounter) {
    auto m = shop(2);
    occupy(*m, 1, 11);
    EXPECT_FALSE(m->maintfeasible(2, 3, 10, 12));
    m->maintalloc(kCar, 2, 10, 12, 3);
    EXPECT_TRUE(bookeddays(*m, 2, kCar, 0, 20).empty());
    EXPECT_EQ(m->timetable()[10].maintavailable, 2);
}

TEST(ShopRunSearch, NoSlotFreeOnConsecutiveDaysFindsNoRun) {
    auto m = shop(2);
    occupy(*m, 1, 11);
    occupy(*m, 2, 10);
    occupy(*m, 2, 12);
    EXPECT_FALSE(m->maintfeasible(1, 2, 10, 12));
    m->maintalloc(kCar, 1, 10, 12, 2);
    for (int d = 10; d <= 12; ++d)
        for (int s = 1; s <= 2; ++s)
            EXPECT_NE(m->timetable()[d].Cars[s].orderno, kCar.orderno)
                << "day " << d << " slot " << s;
}

TEST(ShopRunSearch, RunEndingFirstWinsThenLowestSlot) {
    auto m = shop(3);
    occupy(*m, 1, 10);
    // Slots 2 and 3 both complete a run on day 11; slot 1 only on day 12.
    m->maintalloc(kCar, 1, 10, 13, 2);
    EXPECT_EQ(bookeddays(*m, 2, kCar, 0, 20), (std::vector<int>{10, 11}));
    EXPECT_TRUE(bookeddays(*m, 1, kCar, 0, 20).empty());
    EXPECT_TRUE(bookeddays(*m, 3, kCar, 0, 20).empty());
}

// The test watches slots 1 to 4 only, while the booking uses every slot.
TEST(ShopRunSearch, FeasibilityWatchesFourSlotsWhileBookingWatchesAll) {
    auto m = shop(6);
    for (int d = 10; d <= 14; ++d)
        for (int s = 1; s <= 4; ++s)
            occupy(*m, s, d);
    EXPECT_FALSE(m->maintfeasible(1, 2, 10, 14));
    m->maintalloc(kCar, 1, 10, 14, 2);
    EXPECT_EQ(bookeddays(*m, 5, kCar, 0, 20), (std::vector<int>{10, 11}));
}

TEST(ShopRunSearch, BookingMayTakeAnEarlierRunThanTheTestFound) {
    auto m = shop(5);
    // Slots 1..4 are free only from day 12; slot 5 is free throughout.
    for (int d = 10; d <= 11; ++d)
        for (int s = 1; s <= 4; ++s)
            occupy(*m, s, d);
    EXPECT_TRUE(m->maintfeasible(1, 2, 10, 14));
    m->maintalloc(kCar, 1, 10, 14, 2);
    EXPECT_EQ(bookeddays(*m, 5, kCar, 0, 20), (std::vector<int>{10, 11}));
    EXPECT_TRUE(bookeddays(*m, 1, kCar, 0, 20).empty());
}

TEST(ShopRunSearch, McapThresholdCountsFreeSlotsOfTheDay) {
    struct Case {
        int mcap;
        bool feasible;
    };
    // Three slots with one taken on every day: two free slots a day.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}}) {
        auto m = shop(3);
        for (int d = 10; d <= 12; ++d)
            occupy(*m, 1, d);
        EXPECT_EQ(m->maintfeasible(c.mcap, 3, 10, 12), c.feasible) << "Mcap " << c.mcap;
    }
}

TEST(ShopRunSearch, WindowTooShortOrEmptyHasNoRun) {
    auto m = shop(2);
    EXPECT_FALSE(m->maintfeasible(1, 3, 10, 11));
    EXPECT_TRUE(m->maintfeasible(1, 2, 10, 11));
    EXPECT_FALSE(m->maintfeasible(1, 1, 10, 9));
    EXPECT_FALSE(m->maintfeasible(1, 1, 12, 3));
}

TEST(ShopRunSearch, LengthZeroIsFoundAtOnceAndBooksNothing) {
    auto m = shop(1);
    for (int d = 10; d <= 12; ++d)
        occupy(*m, 1, d);
    EXPECT_TRUE(m->maintfeasible(1, 0, 10, 12));
    EXPECT_TRUE(m->maintfeasible(1, 0, 10, 9));
    auto empty = shop(1);
    empty->maintalloc(kCar, 1, 10, 12, 0);
    for (int d = 0; d <= 20; ++d) {
        EXPECT_EQ(empty->timetable()[d].maintavailable, 1);
        EXPECT_EQ(empty->timetable()[d].Cars[1].CarID, 0);
    }
}

TEST(ShopRunSearch, ShopOffAnswersYesWithoutLookingAtTheTimetable) {
    auto m = shop(1);
    for (int d = 10; d <= 12; ++d)
        occupy(*m, 1, d);
    m->Maintenance = false;
    EXPECT_TRUE(m->maintfeasible(1, 3, 10, 12));
    EXPECT_TRUE(m->maintfeasible(1, 3, 12, 10));
}

// Windows found empty one after another must not add up to an empty window
// that holds a run across their edge: days 10 and 11 are the only free pair.
TEST(ShopRunSearch, EmptyWindowsSideBySideKeepTheRunAcrossTheirEdge) {
    auto m = shop(1);
    for (int d = 0; d <= 20; ++d)
        if (d != 10 && d != 11)
            occupy(*m, 1, d);
    EXPECT_LT(m->latestrun(1, 2, 0, 10), 0);
    EXPECT_LT(m->latestrun(1, 2, 11, 15), 11);
    EXPECT_EQ(m->latestrun(1, 2, 0, 15), 10);
    EXPECT_EQ(m->latestrun(1, 2, 9, 11), 10);
    EXPECT_LT(m->latestrun(1, 2, 11, 20), 11);
}

// The latest run as the shop answers it from its day masks and its memo of
// windows without a run, against the run test that walks the timetable: a
// run starts on the answer and none on the day after, or none in the window
// at all. Bookings, frees of the latest bookings, a timetable copied in part
// from another shop, days of other slot counts and repeated or nested
// windows come in random order, as in a trial and its undoing; with each
// way of reading a word's slots.
// A repeatable random source for the shop's randomized runs: draw(n) is 0..n-1.
struct Draws {
    std::uint64_t seed;
    int operator()(int below) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(below));
    }
};

void latestrunagreesthroughbookings();

// Runs `check` with each way of reading a word's slots the processor has.
void witheachrunsearch(void (*check)()) {
    struct Widest {
        ~Widest() { setrunsearch(widestrunsearch()); }
    } restore;
    for (const RunSearch way : {RunSearch::slotbyslot, RunSearch::allslots}) {
        if (way > widestrunsearch())
            continue;
        setrunsearch(way);
        SCOPED_TRACE(way == RunSearch::allslots ? "all slots at once" : "slot by slot");
        check();
    }
}

TEST(ShopRunSearch, LatestRunAgreesWithTheRunTestThroughBookingsAndFrees) {
    witheachrunsearch(latestrunagreesthroughbookings);
}

void latestrunagreesthroughbookings() {
    Draws draw{777};
    for (int round = 0; round < 60; ++round) {
        const int slots = round % 6 == 5 ? 10 : 1 + round % 4;
        auto m = shop(slots);
        auto other = shop(slots);
        if (round % 3 == 2)
            m->setavailcap(1 + draw(700), draw(slots + 2));
        // Bookings and windows crowd the first days, so that many windows hold no run.
        const int horizon = 40 + draw(kShopDays - 40);
        std::vector<maintclass::Booking> made; // freed latest first, as a trial undoes
        struct Query {
            int capacity = 1, duration = 1, first = 0, end = 0;
        } last;
        for (int step = 0; step < 1500; ++step) {
            const int what = draw(10);
            if (what < 4) {
                const int start = draw(horizon);
                const maintclass::Booking booking = m->maintbook(
                    ACar{1, 1 + draw(5), step}, 1 + draw(2), start, start + draw(40), 1 + draw(6));
                if (booking.made)
                    made.push_back(booking);
                other->maintbook(kOther, 1, draw(horizon), kLastDay, 1 + draw(3));
            } else if (what < 6 && !made.empty()) {
                m->unbook(made.back());
                made.pop_back();
            } else if (what == 6 && draw(20) == 0) {
                m->copydays(*other, draw(horizon));
                made.clear();
            } else {
                // A new window, or one of the last one's capacity and
                // duration: the same days, days inside them, days reaching
                // past them or days that begin near their end.
                int capacity = 1 + draw(3);
                int duration = draw(8) == 0 ? 60 + draw(12) : 1 + draw(7);
                int first = draw(horizon);
                int end = first + draw(horizon / 2);
                if (what >= 7) {
                    capacity = last.capacity;
                    duration = last.duration;
                    const int shape = draw(4);
                    first = std::max(0, shape == 3 ? last.end - duration + draw(4)
                                                   : last.first + draw(shape + 1));
                    end = shape == 0   ? last.end
                          : shape == 1 ? last.end - draw(5)
                                       : last.end + draw(shape == 2 ? 4 : 30);
                }
                last = Query{capacity, duration, first, end};
                const int latest = m->latestrun(capacity, duration, first, end);
                const auto where = [&] {
                    return "round " + std::to_string(round) + " step " + std::to_string(step) +
                           " capacity " + std::to_string(capacity) + " duration " +
                           std::to_string(duration) + " days " + std::to_string(first) + ".." +
                           std::to_string(end) + " latest " + std::to_string(latest);
                };
                if (latest >= first) {
                    ASSERT_LE(latest, end) << where();
                    ASSERT_TRUE(m->maintfeasible(capacity, duration, latest, end)) << where();
                    ASSERT_FALSE(m->maintfeasible(capacity, duration, latest + 1, end)) << where();
                } else {
                    ASSERT_FALSE(m->maintfeasible(capacity, duration, first, end)) << where();
                }
            }
        }
    }
}

// The booking takes the run that ends first, lowest slot on ties, among all
// slots (past the four the run test watches too), days without enough free
// slots breaking every run. Checked against that rule read straight off the
// timetable through bookings, frees of the latest bookings, timetables
// copied in part from another shop and masks rebuilt day by day, with each
// way of reading a word's slots; runs of up to 64 days and longer ones.
std::string firstrunbreaks(const maintclass &m, int capacity, int length, int start, int end,
                           const maintclass::Booking &made) {
    const StatusArray &days = m.timetable();
    const auto fits = [&](int slot, int lastday) {
        for (int d = lastday - length + 1; d <= lastday; ++d)
            if (days[d].maintavailable < capacity || slot > days[d].Cars[0].CarID ||
                days[d].Cars[slot].CarID != 0)
                return false;
        return true;
    };
    for (int lastday = std::max(start, 0) + length - 1; lastday <= std::min(end, kLastDay);
         ++lastday)
        for (int slot = 1; slot <= kMaxShopSlots; ++slot)
            if (fits(slot, lastday)) {
                if (made.made && made.slot == slot && made.lastday == lastday &&
                    made.firstday == lastday - length + 1)
                    return "";
                return "the first run ends on day " + std::to_string(lastday) + " in slot " +
                       std::to_string(slot);
            }
    return made.made ? "booked where no run fits" : "";
}

void bookingstaketherunthatendsfirst() {
    Draws draw{4242};
    for (int round = 0; round < 40; ++round) {
        const int slots = 4 + round % 7;
        auto m = shop(slots);
        auto other = shop(slots);
        if (round % 4 == 3)
            m->setavailcap(1 + draw(700), slots);
        const int horizon = 40 + draw(kShopDays - 40);
        std::vector<maintclass::Booking> made;
        for (int step = 0; step < 1200; ++step) {
            const int what = draw(10);
            if (what < 6) {
                const int capacity = draw(4);
                const int length = draw(10) == 0 ? 55 + draw(15) : 1 + draw(9);
                const int start = draw(horizon) - 5;
                const int end = start + draw(60);
                const maintclass::Booking booking =
                    m->maintbook(ACar{2, 1 + draw(5), step}, capacity, start, end, length);
                if (booking.made) {
                    m->unbook(booking);
                    const std::string broken =
                        firstrunbreaks(*m, capacity, length, start, end, booking);
                    ASSERT_EQ(broken, "") << "round " << round << " step " << step;
                    m->rebook(booking, ACar{2, 1, step});
                    made.push_back(booking);
                } else {
                    ASSERT_EQ(firstrunbreaks(*m, capacity, length, start, end, booking), "")
                        << "round " << round << " step " << step;
                }
                other->maintbook(kOther, 1, draw(horizon), kLastDay, 1 + draw(4));
            } else if (what == 9) {
                if (draw(10) == 0) {
                    m->copydays(*other, draw(horizon));
                    made.clear();
                }
            } else if (!made.empty()) {
                m->unbook(made.back());
                made.pop_back();
            }
        }
    }
}

TEST(ShopBooking, TakesTheRunThatEndsFirstThroughBookingsAndFrees) {
    witheachrunsearch(bookingstaketherunthatendsfirst);
}

} // namespace
