// The shop's days: no day holds more cars than its slots, and every stay
// finds its type's free slots on each of its days when it is booked.
#include "checker.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "text.h"

namespace fleetcheck::detail {

constexpr int kMaxJointBookings = 14; // stays booked in an unknown order, tried in every order
constexpr int kIdle = std::numeric_limits<int>::max(); // a stay that prepares no order

// A stay as the shop sees it: its days, the free slots it needs and when it
// is booked (the start day of the order it prepares).
struct Booking {
    int index = 0; // into the report's stays
    int line = 0;
    int type = 0;
    int car = 0;
    int first = 0;
    int last = -1;
    int need = 0;
    int when = kIdle;
};

// The stay that does not fit is the first one listed beyond the capacity.
void checkslots(const std::vector<Booking> &bookings, int capacity,
                std::vector<Finding> &findings) {
    std::vector<std::vector<int>> onday(kShopDays);
    for (const Booking &b : bookings)
        for (int d = b.first; d <= b.last; ++d)
            onday[static_cast<std::size_t>(d)].push_back(b.line);
    auto over = [&](int d) {
        return static_cast<int>(onday[static_cast<std::size_t>(d)].size()) > capacity;
    };
    for (int d = 0; d < kShopDays; ++d) {
        if (!over(d))
            continue;
        int last = d;
        while (last + 1 < kShopDays && over(last + 1))
            ++last;
        std::vector<int> lines = onday[static_cast<std::size_t>(d)];
        std::sort(lines.begin(), lines.end());
        const std::string when = d == last ? "day " + std::to_string(d) : period(d, last);
        findings.push_back(Finding{Kind::violation, lines[static_cast<std::size_t>(capacity)],
                                   "the shop holds " + std::to_string(lines.size()) + " cars on " +
                                       when + ", above its capacity of " +
                                       std::to_string(capacity)});
        d = last;
    }
}

// Stays booked at one moment in an unknown order: the set of stays that can
// be booked first, grown one stay at a time, each finding its free slots
// with the earlier ones of the set in the shop. The largest set reached
// tells which stay is left without room.
std::vector<std::size_t> bookable(const std::vector<const Booking *> &joint,
                                  const std::vector<int> &booked, int capacity) {
    const std::size_t n = joint.size();
    std::vector<bool> reached(std::size_t{1} << n, false);
    reached[0] = true;
    std::size_t best = 0;
    for (std::size_t mask = 0; mask < reached.size(); ++mask) {
        if (!reached[mask])
            continue;
        if (std::popcount(mask) > std::popcount(best))
            best = mask;
        for (std::size_t k = 0; k < n; ++k) {
            if ((mask >> k) & 1U)
                continue;
            bool fits = true;
            for (int d = joint[k]->first; d <= joint[k]->last && fits; ++d) {
                int taken = booked[static_cast<std::size_t>(d)];
                for (std::size_t j = 0; j < n; ++j)
                    taken += ((mask >> j) & 1U) != 0 && joint[j]->first <= d && d <= joint[j]->last;
                fits = capacity - taken >= joint[k]->need;
            }
            if (fits)
                reached[mask | (std::size_t{1} << k)] = true;
        }
    }
    std::vector<std::size_t> left;
    for (std::size_t k = 0; k < n; ++k)
        if (((best >> k) & 1U) == 0)
            left.push_back(k);
    return left;
}

std::string bookingtext(const Booking &b) {
    return carname(b.type, b.car) + "'s stay needs " +
           counted(b.need, "free shop slot", "free shop slots") +
           " on each of its days when it is booked";
}

// Stays are booked in the order of the entries they prepare; for entries
// starting on one day the file does not tell the order, so some order of
// their stays must work. A stay that prepares nothing is taken as booked
// after all others.
void checkthreshold(std::vector<Booking> bookings, int capacity, std::vector<Finding> &findings,
                    bool &undecided) {
    std::stable_sort(bookings.begin(), bookings.end(),
                     [](const Booking &a, const Booking &b) { return a.when < b.when; });
    std::vector<int> booked(kShopDays, 0);
    for (std::size_t from = 0; from < bookings.size();) {
        std::size_t to = from;
        while (to < bookings.size() && bookings[to].when == bookings[from].when)
            ++to;
        // Stays of one moment that share no day do not meet; take them in
        // groups that do, by first day.
        std::vector<const Booking *> moment;
        for (std::size_t k = from; k < to; ++k)
            moment.push_back(&bookings[k]);
        std::sort(moment.begin(), moment.end(),
                  [](const Booking *a, const Booking *b) { return a->first < b->first; });
        for (std::size_t g = 0; g < moment.size();) {
            std::size_t h = g + 1;
            int reach = moment[g]->last;
            while (h < moment.size() && moment[h]->first <= reach) {
                reach = std::max(reach, moment[h]->last);
                ++h;
            }
            const std::vector<const Booking *> joint(moment.begin() + static_cast<long>(g),
                                                     moment.begin() + static_cast<long>(h));
            g = h;
            if (joint.size() > static_cast<std::size_t>(kMaxJointBookings)) {
                undecided = true;
                continue;
            }
            const std::vector<std::size_t> left = bookable(joint, booked, capacity);
            if (left.empty())
                continue;
            const Booking &stuck = *joint[left.front()];
            std::string others;
            for (const Booking *b : joint)
                if (b != &stuck)
                    others += (others.empty() ? "" : ", ") + std::to_string(b->line);
            std::string text = bookingtext(stuck);
            if (others.empty()) {
                int fewest = capacity;
                int day = stuck.first;
                for (int d = stuck.first; d <= stuck.last; ++d)
                    if (capacity - booked[static_cast<std::size_t>(d)] < fewest) {
                        fewest = capacity - booked[static_cast<std::size_t>(d)];
                        day = d;
                    }
                text += ", but on day " + std::to_string(day) +
                        " the stays booked before it leave " + std::to_string(fewest) +
                        " of the shop's " + std::to_string(capacity);
            } else {
                text += ", and the stays of maint lines " + others +
                        (stuck.when == kIdle ? ", which prepare no order either,"
                                             : ", for entries that start on the same day,") +
                        " may be booked before or after it; in no order of booking them does "
                        "each find its free slots";
            }
            findings.push_back(Finding{Kind::violation, stuck.line, text});
        }
        for (std::size_t k = from; k < to; ++k)
            for (int d = bookings[k].first; d <= bookings[k].last; ++d)
                ++booked[static_cast<std::size_t>(d)];
        from = to;
    }
}

// The days of the stays may depend on the shifts of a few cars' stay dates:
// every joint choice of them is tried, a few dozen at most. One that keeps
// the shop settles it; when all were tried and none does, the shop breaks.
void Checker::tryshifts(std::vector<Booking> bookings, Evaluation &ev) const {
    long choices = 1;
    std::vector<std::pair<int, const std::vector<int> *>> cars; // car key, its shifts
    for (const auto &[key, shifts] : carshifts) {
        cars.push_back({key, &shifts});
        choices *= static_cast<long>(shifts.size());
        if (choices > kMaxShiftTrials) {
            ev.shopunsure = true;
            return;
        }
    }
    std::vector<Finding> first;
    bool undecided = false;
    for (long choice = 0; choice < choices; ++choice) {
        std::map<int, int> shiftof;
        long rest = choice;
        for (const auto &[key, shifts] : cars) {
            shiftof[key] =
                (*shifts)[static_cast<std::size_t>(rest % static_cast<long>(shifts->size()))];
            rest /= static_cast<long>(shifts->size());
        }
        for (Booking &b : bookings) {
            const auto it = shiftof.find(carkey(b.type, b.car));
            if (it == shiftof.end())
                continue;
            const int from = plan.maints[static_cast<std::size_t>(b.index)].c - it->second;
            b.first = std::max(from, 0);
            b.last = std::min(from + p.cars[static_cast<std::size_t>(b.type)].Mtime - 1, kLastDay);
        }
        std::vector<Finding> found;
        checkslots(bookings, p.glob.glmcap, found);
        checkthreshold(bookings, p.glob.glmcap, found, undecided);
        if (found.empty() && !undecided) {
            ev.shop.clear();
            return;
        }
        if (choice == 0)
            first = found;
    }
    ev.shop = first;
    if (undecided || first.empty())
        ev.shopunsure = true;
    else
        ev.shopfails = true;
}

// Checked twice: on the days each stay surely spends in the shop, and on
// every day it may spend there (a stay across the horizon's first day may
// lie a few days either way). A breach on the sure days is one under this
// reading; one only on the days it may take leaves the shop undecided.
void Checker::checkshop(Evaluation &ev) {
    r.occupancy.assign(kShopDays, 0);
    std::vector<Booking> sure;
    std::vector<Booking> wide;
    for (std::size_t k = 0; k < r.stays.size(); ++k) {
        const Stay &st = r.stays[k];
        if (!st.usable)
            continue;
        Booking b{static_cast<int>(k),
                  st.line,
                  st.type,
                  st.car,
                  std::max(st.firstday, 0),
                  std::min(st.lastday, kLastDay),
                  p.cars[static_cast<std::size_t>(st.type)].Mcap,
                  kIdle};
        if (st.prepares >= 0) {
            const Service &s = r.services[static_cast<std::size_t>(st.prepares)];
            b.when = variant(s.variant).sttime;
        }
        for (int d = b.first; d <= b.last; ++d)
            ++r.occupancy[static_cast<std::size_t>(d)];
        sure.push_back(b);
        b.first = std::max(staypossible[k].first, 0);
        b.last = std::min(staypossible[k].second, kLastDay);
        wide.push_back(b);
    }
    if (!p.shopon())
        return;
    bool undecided = false;
    checkslots(sure, p.glob.glmcap, ev.shop);
    checkthreshold(sure, p.glob.glmcap, ev.shop, undecided);
    if (!ev.shop.empty()) {
        ev.shopfails = true;
        return;
    }
    checkslots(wide, p.glob.glmcap, ev.shop);
    checkthreshold(wide, p.glob.glmcap, ev.shop, undecided);
    if (!ev.shop.empty())
        tryshifts(sure, ev);
    if (undecided)
        ev.undecided.push_back("more than " + std::to_string(kMaxJointBookings) +
                               " stays for entries that start on one day share shop days, too "
                               "many to try every order of booking them");
}

} // namespace fleetcheck::detail
