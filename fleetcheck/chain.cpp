#include "chain.h"

#include <algorithm>
#include <limits>
#include <string>
#include <tuple>

#include "text.h"

namespace fleetcheck {

namespace {

constexpr int kFarDay =
    std::numeric_limits<int>::max() / 2; // end of the idle days after the last order

std::string ordertext(const ChainService &s) {
    return "order " + std::to_string(s.onumber) + " (" + period(s.sttime, s.endtime) + ")";
}

std::string orderline(const ChainService &s) {
    return "order " + std::to_string(s.onumber) + " (" + period(s.sttime, s.endtime) +
           ", alloc line " + std::to_string(s.line) + ")";
}

void violate(ChainResult &out, int line, std::string text) {
    out.findings.push_back(Finding{Kind::violation, line, std::move(text)});
    ++out.violations;
}

// The car's services in the order it can take them, and the idle days before
// each: gap k runs from the day the car is free again to the day before
// service k starts; gap n follows the last service.
struct Timeline {
    std::vector<int> order; // input indices, by start, then end, then line
    std::vector<int> gapstart;
    std::vector<int> gapend;
    std::vector<bool> clash; // per position: the service overlaps an earlier one
};

Timeline buildtimeline(const CarIdentity &car, const std::vector<ChainService> &services,
                       ChainResult &out) {
    Timeline tl;
    const int n = static_cast<int>(services.size());
    for (int i = 0; i < n; ++i)
        tl.order.push_back(i);
    std::sort(tl.order.begin(), tl.order.end(), [&](int a, int b) {
        const ChainService &x = services[static_cast<std::size_t>(a)];
        const ChainService &y = services[static_cast<std::size_t>(b)];
        return std::tie(x.sttime, x.endtime, x.line) < std::tie(y.sttime, y.endtime, y.line);
    });
    int busy = car.from; // the day the car is free again
    int busyby = -1;     // the service it is busy with until then; -1 none
    for (int i : tl.order) {
        const ChainService &s = services[static_cast<std::size_t>(i)];
        tl.gapstart.push_back(busy);
        tl.gapend.push_back(s.sttime - 1);
        tl.clash.push_back(s.sttime < busy);
        if (s.sttime < car.from)
            violate(out, s.line,
                    carname(car.type, car.car) + " serves " + ordertext(s) +
                        ", which starts before its purchase on day " + std::to_string(car.from) +
                        " (buy line " + std::to_string(car.buyline) + ")");
        else if (busyby >= 0 && s.sttime < busy)
            violate(out, s.line,
                    carname(car.type, car.car) + " serves " + ordertext(s) + " while still on " +
                        orderline(services[static_cast<std::size_t>(busyby)]) +
                        "; a car is free again only on its order's end day");
        if (s.endtime >= busy) {
            busy = s.endtime;
            busyby = i;
        }
    }
    tl.gapstart.push_back(busy);
    tl.gapend.push_back(kFarDay);
    return tl;
}

// The gap holding the whole stay of `length` days from day `first`, or -1.
// Gaps start in rising order and never share a day, so only the last gap
// starting by `first` can hold it.
int findgap(const Timeline &tl, int first, int length) {
    if (first < 0 || first + length - 1 > kLastDay)
        return -1;
    const auto it = std::upper_bound(tl.gapstart.begin(), tl.gapstart.end(), first);
    if (it == tl.gapstart.begin())
        return -1;
    const auto k = static_cast<std::size_t>(it - tl.gapstart.begin() - 1);
    return first + length - 1 <= tl.gapend[k] ? static_cast<int>(k) : -1;
}

std::string whyoutside(const CarIdentity &car, const std::vector<ChainService> &services, int first,
                       int length) {
    for (const ChainService &s : services)
        if (first < s.endtime && s.sttime <= first + length - 1)
            return "it overlaps " + orderline(s);
    if (first < car.from)
        return "it lies before the car's purchase on day " + std::to_string(car.from);
    return "it reaches outside the shop's days 0 to " + std::to_string(kLastDay);
}

// The writer dates each stay by counting the car's shop days inside the
// horizon, so when a stay begins before the horizon's first day, the first
// line shows that day and every later line of the car lies `shift` days into
// its stay, one shift for the whole car. Only a first line on the first day
// allows a shift; the shifts that put every stay into an idle gap, apart from
// the car's other stays, are kept. In a gap the latest stay prepares the
// order after it; any other stay prepares nothing.
struct Placement {
    std::vector<int> gapstay; // per gap: input index of the stay that prepares its order, or -1
    std::vector<int> gapof;   // per stay: its gap, or -1 when it has none
    int maxshift = 0;         // largest shift that places every stay; 0 when none
};

std::vector<int> bydate(const std::vector<ChainStay> &stays) {
    std::vector<int> order(stays.size());
    for (std::size_t k = 0; k < stays.size(); ++k)
        order[k] = static_cast<int>(k);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return std::tie(stays[static_cast<std::size_t>(a)].day,
                        stays[static_cast<std::size_t>(a)].line) <
               std::tie(stays[static_cast<std::size_t>(b)].day,
                        stays[static_cast<std::size_t>(b)].line);
    });
    return order;
}

bool placeall(const Timeline &tl, const std::vector<ChainStay> &stays, int length, int shift,
              Placement &pl) {
    pl.gapstay.assign(tl.gapstart.size(), -1);
    pl.gapof.assign(stays.size(), -1);
    int previousend = -1; // last day of the car's stay before, in date order
    bool first = true;
    for (int k : bydate(stays)) {
        const int from = stays[static_cast<std::size_t>(k)].day - shift;
        const int g = findgap(tl, from, length);
        if (g < 0 || (!first && from <= previousend))
            return false;
        first = false;
        previousend = from + length - 1;
        pl.gapstay[static_cast<std::size_t>(g)] = k;
        pl.gapof[static_cast<std::size_t>(k)] = g;
    }
    return true;
}

std::string staytext(const CarIdentity &car, const ChainStay &st, int length) {
    return carname(car.type, car.car) + "'s stay of " + std::to_string(length) + " days from day " +
           std::to_string(st.day);
}

void reportunplaced(const CarIdentity &car, const std::vector<ChainService> &services,
                    const Timeline &tl, const std::vector<ChainStay> &stays, int length,
                    Placement &pl, ChainResult &out) {
    pl.gapstay.assign(tl.gapstart.size(), -1);
    pl.gapof.assign(stays.size(), -1);
    const ChainStay *previous = nullptr;
    for (int k : bydate(stays)) {
        const ChainStay &st = stays[static_cast<std::size_t>(k)];
        const std::string what = staytext(car, st, length);
        const int g = findgap(tl, st.day, length);
        if (g < 0) {
            violate(out, st.line,
                    what + " is not in the car's idle days: " +
                        whyoutside(car, services, st.day, length));
        } else if (previous != nullptr && st.day <= previous->day + length - 1) {
            violate(out, st.line,
                    what + " begins while the car is still in the shop for its stay from day " +
                        std::to_string(previous->day) + " (maint line " +
                        std::to_string(previous->line) + ")");
        } else {
            pl.gapstay[static_cast<std::size_t>(g)] = k;
            pl.gapof[static_cast<std::size_t>(k)] = g;
        }
        if (g >= 0)
            previous = &st;
        out.certain[static_cast<std::size_t>(k)] = {std::max(st.day, 0),
                                                    std::min(st.day + length - 1, kLastDay)};
        out.possible[static_cast<std::size_t>(k)] = out.certain[static_cast<std::size_t>(k)];
    }
}

// A stay that prepares no order breaks no rule: the car spends the days in
// the shop and the plan pays for it, so it is named with its cost.
void warnidle(const CarIdentity &car, const CarAttrib &attrib, const std::vector<ChainStay> &stays,
              const Placement &pl, ChainResult &out) {
    const std::size_t trailing = pl.gapstay.size() - 1;
    for (std::size_t k = 0; k < stays.size(); ++k) {
        const int g = pl.gapof[k];
        if (g < 0 || (static_cast<std::size_t>(g) != trailing &&
                      pl.gapstay[static_cast<std::size_t>(g)] == static_cast<int>(k)))
            continue;
        const std::string why =
            static_cast<std::size_t>(g) == trailing
                ? "the car serves none after it"
                : "a later stay (maint line " +
                      std::to_string(
                          stays[static_cast<std::size_t>(pl.gapstay[static_cast<std::size_t>(g)])]
                              .line) +
                      ") comes before the same order";
        out.findings.push_back(
            Finding{Kind::warning, stays[k].line,
                    staytext(car, stays[k], attrib.Mtime) + " (maint line " +
                        std::to_string(stays[k].line) + ") prepares no order: " + why +
                        "; it still takes a shop slot and costs " + std::to_string(attrib.Cmaint)});
    }
}

Placement placestays(const CarIdentity &car, const CarAttrib &attrib, const GlobalAttrib &glob,
                     const std::vector<ChainService> &services, const Timeline &tl,
                     const std::vector<ChainStay> &stays, ChainResult &out) {
    Placement pl;
    pl.gapstay.assign(tl.gapstart.size(), -1);
    pl.gapof.assign(stays.size(), -1);
    const int length = attrib.Mtime;
    if (length <= 0) {
        for (const ChainStay &st : stays)
            violate(out, st.line,
                    "type " + std::to_string(car.type) + "'s maintenance lasts " +
                        std::to_string(length) + " days, so no stay of it is ever booked");
        return pl;
    }
    if (stays.empty())
        return pl;
    int earliest = stays[0].day;
    for (const ChainStay &st : stays)
        earliest = std::min(earliest, st.day);
    const int shifts = (length >= 2 && earliest == glob.glsttime) ? length : 1;
    int low = -1;
    Placement trial;
    for (int shift = 0; shift < shifts; ++shift) {
        if (!placeall(tl, stays, length, shift, trial))
            continue;
        if (low < 0) {
            low = shift;
            pl = trial;
        }
        pl.maxshift = shift;
        out.shifts.push_back(shift);
    }
    if (low < 0) {
        reportunplaced(car, services, tl, stays, length, pl, out);
    } else {
        for (std::size_t k = 0; k < stays.size(); ++k) {
            out.certain[k] = {stays[k].day - low, stays[k].day - pl.maxshift + length - 1};
            out.possible[k] = {stays[k].day - pl.maxshift, stays[k].day - low + length - 1};
        }
    }
    warnidle(car, attrib, stays, pl, out);
    return pl;
}

// A stay the writer cannot list: one that may lie wholly before the horizon,
// or far enough past its end that the car's count of shop days never reaches
// a line, or one of a type whose maintenance takes no days.
bool hiddenstay(const CarAttrib &attrib, const GlobalAttrib &glob, const Timeline &tl,
                std::size_t k, int maxshift) {
    const int length = attrib.Mtime;
    if (length <= 0)
        return true;
    if (attrib.Mcap > glob.glmcap)
        return false; // no day of the shop ever has the free slots such a stay needs
    if (tl.gapend[k] - tl.gapstart[k] + 1 < length)
        return false;
    return tl.gapstart[k] + length - 1 < glob.glsttime ||
           tl.gapend[k] - length + 1 + maxshift > glob.glendtime;
}

// Why an idle gap that needs a stay cannot hold one the file does not show.
std::string whynostay(const CarAttrib &attrib, const GlobalAttrib &glob, const Timeline &tl,
                      std::size_t k) {
    if (attrib.Mcap > glob.glmcap)
        return ", and none can ever be booked: the type's stays need " +
               counted(attrib.Mcap, "free shop slot", "free shop slots") + " and the shop has " +
               std::to_string(glob.glmcap);
    if (tl.gapend[k] - tl.gapstart[k] + 1 < attrib.Mtime)
        return ", which are too few for the type's " + std::to_string(attrib.Mtime) +
               "-day maintenance";
    return std::string();
}

// Full allowance always serves; otherwise the days left must cover the
// order, or a stay must come first. A stay gives the full allowance back.
void simulateallowance(const CarIdentity &car, const CarAttrib &attrib, const GlobalAttrib &glob,
                       const std::vector<ChainService> &services, const Timeline &tl,
                       const Placement &pl, ChainResult &out) {
    const int full = attrib.Utime;
    int left = full;
    for (std::size_t k = 0; k < tl.order.size(); ++k) {
        const int i = tl.order[k];
        const ChainService &s = services[static_cast<std::size_t>(i)];
        const int days = s.endtime - s.sttime;
        if (pl.gapstay[k] >= 0) {
            out.prepares[static_cast<std::size_t>(pl.gapstay[k])] = i;
            out.maint[static_cast<std::size_t>(i)] = Maint::listed;
            left = full;
        } else if (left < days && left != full && !tl.clash[k]) {
            if (hiddenstay(attrib, glob, tl, k, pl.maxshift)) {
                out.maint[static_cast<std::size_t>(i)] = Maint::assumed;
                out.assumed.push_back(i);
            } else {
                violate(out, s.line,
                        carname(car.type, car.car) + " has " + std::to_string(left) + " of its " +
                            std::to_string(full) + " days of use left, fewer than the " +
                            std::to_string(days) + " days of " + ordertext(s) +
                            ", and no maintenance stay in its idle " +
                            period(tl.gapstart[k], tl.gapend[k]) + whynostay(attrib, glob, tl, k));
            }
            // Taken as maintained either way, so one missing stay is reported once.
            left = full;
        } else if (tl.clash[k]) {
            left = full; // already reported as an overlap
        }
        left = std::max(left - days, 0);
    }
}

} // namespace

ChainResult checkchain(const CarIdentity &car, const CarAttrib &attrib, const GlobalAttrib &glob,
                       const std::vector<ChainService> &services,
                       const std::vector<ChainStay> &stays) {
    ChainResult out;
    out.maint.assign(services.size(), Maint::none);
    out.prepares.assign(stays.size(), -1);
    out.certain.assign(stays.size(), {0, -1});
    out.possible.assign(stays.size(), {0, -1});
    const Timeline tl = buildtimeline(car, services, out);
    const Placement pl = placestays(car, attrib, glob, services, tl, stays, out);
    simulateallowance(car, attrib, glob, services, tl, pl, out);
    out.charged = static_cast<int>(stays.size() + out.assumed.size());
    return out;
}

// Day d stands for the moment inside it: entries running over it, bought cars
// delivered by it. A 0-day order on day d needs a car at the day's start,
// beside the entries running across that moment; all 0-day orders of one
// moment fit one car.
TypeLoad loadoftype(int own, const std::vector<int> &purchasedays,
                    const std::vector<ChainService> &services) {
    std::vector<int> cover(kShopDays + 1, 0);
    std::vector<int> inner(kShopDays + 1, 0);
    std::vector<bool> zero(kShopDays, false);
    for (const ChainService &s : services) {
        const int st = std::clamp(s.sttime, 0, kLastDay);
        const int et = std::clamp(s.endtime, 0, kShopDays);
        if (et == st) {
            zero[static_cast<std::size_t>(st)] = true;
            continue;
        }
        ++cover[static_cast<std::size_t>(st)];
        --cover[static_cast<std::size_t>(et)];
        if (et - st >= 2) {
            ++inner[static_cast<std::size_t>(st + 1)];
            --inner[static_cast<std::size_t>(et)];
        }
    }
    TypeLoad load;
    int running = 0;
    int inside = 0;
    for (int d = 0; d < kShopDays; ++d) {
        running += cover[static_cast<std::size_t>(d)];
        inside += inner[static_cast<std::size_t>(d)];
        int delivered = own;
        for (int p : purchasedays)
            delivered += p <= d ? 1 : 0;
        load.inservice.push_back(
            std::max(running, zero[static_cast<std::size_t>(d)] ? inside + 1 : 0));
        load.available.push_back(delivered);
    }
    return load;
}

namespace {

// The entry that does not fit: of those in service on the day, the one that
// starts last, and of those the one listed last.
int blamedline(const std::vector<ChainService> &services, int day) {
    const ChainService *blamed = nullptr;
    for (const ChainService &s : services) {
        const bool active =
            s.endtime == s.sttime ? s.sttime == day : s.sttime <= day && day < s.endtime;
        if (active && (blamed == nullptr ||
                       std::tie(s.sttime, s.line) > std::tie(blamed->sttime, blamed->line)))
            blamed = &s;
    }
    return blamed != nullptr ? blamed->line : 0;
}

} // namespace

std::vector<Finding> checktypecount(int type, int own, const std::vector<int> &purchasedays,
                                    const std::vector<ChainService> &services) {
    std::vector<Finding> findings;
    const TypeLoad load = loadoftype(own, purchasedays, services);
    for (int d = 0; d < kShopDays; ++d) {
        if (load.inservice[static_cast<std::size_t>(d)] <=
            load.available[static_cast<std::size_t>(d)])
            continue;
        int last = d;
        int worst = d;
        while (last + 1 < kShopDays && load.inservice[static_cast<std::size_t>(last + 1)] >
                                           load.available[static_cast<std::size_t>(last + 1)]) {
            ++last;
            if (load.inservice[static_cast<std::size_t>(last)] >
                load.inservice[static_cast<std::size_t>(worst)])
                worst = last;
        }
        const std::string when =
            d == last ? "on day " + std::to_string(d) : "on " + period(d, last);
        findings.push_back(
            Finding{Kind::violation, blamedline(services, d),
                    "type " + std::to_string(type) + " serves up to " +
                        std::to_string(load.inservice[static_cast<std::size_t>(worst)]) +
                        " entries at once " + when + " but has only " +
                        std::to_string(load.available[static_cast<std::size_t>(worst)]) +
                        " cars then, own and bought"});
        d = last;
    }
    return findings;
}

} // namespace fleetcheck
