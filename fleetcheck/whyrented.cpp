#include "whyrented.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "chain.h"
#include "text.h"

namespace fleetcheck {

namespace {

struct CarService {
    int sttime = 0;
    int endtime = 0;
    int onumber = 0;
    bool maintained = false; // a stay, listed or taken as booked, comes right before it
};

// One company car as the plan uses it.
struct CarDays {
    int type = 0;
    int car = 0;
    int from = 0;                           // first day it may serve: 0, or its purchase day
    std::vector<CarService> services;       // by start, then end
    std::vector<std::pair<int, int>> stays; // days it surely spends in the shop
    std::vector<int> leftafter;             // per service: days of use left after it
};

// The first day of the order on which a car is busy, and with what.
struct Obstacle {
    int day = -1; // -1: free through the order
    Busy busy = Busy::none;
    int heldby = 0;

    void take(int when, Busy what, int who) {
        if (day < 0 || when < day) {
            day = when;
            busy = what;
            heldby = who;
        }
    }
};

// A car is free again on its order's end day, so an entry of days [st, end)
// clashes with a service unless one ends by the other's start; a stay clashes
// unless it is over before the entry starts or begins on its end day or later.
Obstacle obstacleof(const CarDays &c, int st, int end) {
    Obstacle o;
    if (c.from > st)
        o.take(st, Busy::notbought, c.from);
    for (const CarService &s : c.services)
        if (!(s.endtime <= st || s.sttime >= end))
            o.take(std::max(s.sttime, st), Busy::order, s.onumber);
    for (const auto &[first, last] : c.stays)
        if (!(last < st || first >= end))
            o.take(std::max(first, st), Busy::maintenance, 0);
    return o;
}

struct Allowance {
    int left = 0;     // days of use left when the entry starts
    int freefrom = 0; // the day the car is free before it
};

// The allowance rule followed up to the entry: a stay gives the full
// allowance back, an order uses its days.
Allowance allowanceat(const CarDays &c, int full, int st) {
    Allowance a{full, c.from};
    for (std::size_t k = 0; k < c.services.size(); ++k) {
        const CarService &s = c.services[k];
        if (s.sttime > st || (s.sttime == st && s.endtime > st))
            break;
        a.left = c.leftafter[k];
        a.freefrom = std::max(a.freefrom, s.endtime);
    }
    for (const auto &[first, last] : c.stays)
        if (first >= a.freefrom && last < st)
            a.left = full;
    return a;
}

// The shop's days as a stay for an order starting on a given day would find
// them: a slot must be free of every stay, and the type's free-slot threshold
// is met by the stays booked before it, those for orders that start earlier,
// as the checker judges the stays it reads. The file does not name slots, but
// days that each have a slot free can always share one slot.
class ShopDays {
public:
    ShopDays(const Problem &problem, const Report &report) : p(problem), r(report) {
        byday.resize(kShopDays);
        for (const Stay &st : r.stays) {
            if (!st.usable || st.prepares < 0)
                continue;
            const Service &s = r.services[static_cast<std::size_t>(st.prepares)];
            const int start = p.variants[static_cast<std::size_t>(s.variant)].sttime;
            for (int d = std::max(st.firstday, 0); d <= std::min(st.lastday, kLastDay); ++d)
                byday[static_cast<std::size_t>(d)].push_back(start);
        }
        for (std::vector<int> &starts : byday)
            std::sort(starts.begin(), starts.end());
    }

    // The first day of `length` days in a row within [from, to] that a stay
    // of the type could take before an order starting on `st`; -1 for none.
    int run(const CarAttrib &a, int from, int to, int st) const {
        int length = 0;
        for (int d = std::max(from, 0); d <= std::min(to, kLastDay); ++d) {
            if (open(a, d, st)) {
                if (++length == a.Mtime)
                    return d - a.Mtime + 1;
            } else {
                length = 0;
            }
        }
        return -1;
    }

private:
    const Problem &p;
    const Report &r;
    std::vector<std::vector<int>> byday; // per day: start days of the orders its stays prepare

    bool open(const CarAttrib &a, int d, int st) const {
        const std::vector<int> &starts = byday[static_cast<std::size_t>(d)];
        const auto earlier = std::lower_bound(starts.begin(), starts.end(), st) - starts.begin();
        return r.occupancy[static_cast<std::size_t>(d)] < p.glob.glmcap &&
               p.glob.glmcap - earlier >= a.Mcap;
    }
};

// With the shop off a type's cars are not named: its services, cars and
// purchase days, for the checker's count of cars in service per day.
struct TypeUse {
    int own = 0;
    std::vector<int> purchasedays;
    std::vector<ChainService> services;
};

TypeUse typeuse(const Problem &p, const Report &r, int type) {
    TypeUse t;
    t.own = p.cars[static_cast<std::size_t>(type)].Stock;
    for (const Purchase &pu : r.purchases)
        if (pu.type == type)
            t.purchasedays.push_back(pu.day);
    for (const Service &s : r.services)
        if (s.usable && s.variant >= 0 && s.type == type) {
            const OrderVariant &v = p.variants[static_cast<std::size_t>(s.variant)];
            t.services.push_back(ChainService{s.line, v.onumber, v.sttime, v.endtime});
        }
    return t;
}

// The first day of the order on which one more entry would outnumber the
// type's cars; -1 when it fits throughout.
int firstfullday(TypeUse &t, const OrderVariant &v) {
    t.services.push_back(ChainService{0, v.onumber, v.sttime, v.endtime});
    const TypeLoad load = loadoftype(t.own, t.purchasedays, t.services);
    t.services.pop_back();
    const int last = std::min(std::max(v.endtime - 1, v.sttime), kLastDay);
    for (int d = std::max(v.sttime, 0); d <= last; ++d)
        if (load.inservice[static_cast<std::size_t>(d)] >
            load.available[static_cast<std::size_t>(d)])
            return d;
    return -1;
}

// "type 1", "types 1 and 3", "types 1, 2 and 3".
std::string typelist(const std::vector<int> &types) {
    std::string out = types.size() == 1 ? "type " : "types ";
    for (std::size_t k = 0; k < types.size(); ++k)
        out += (k == 0 ? "" : k + 1 == types.size() ? " and " : ", ") + std::to_string(types[k]);
    return out;
}

std::string busytext(const RentReason &why) {
    switch (why.busy) {
    case Busy::order:
        return "serves order " + std::to_string(why.heldby) + " from day " +
               std::to_string(why.day);
    case Busy::maintenance:
        return "is in the shop from day " + std::to_string(why.day);
    case Busy::notbought:
        return "is bought only on day " + std::to_string(why.heldby);
    default:
        return "is taken from day " + std::to_string(why.day);
    }
}

RentReason nocar(RentReason why, const std::vector<int> &types) {
    why.why = Why::nocar;
    why.text = "no company car can serve it: " + typelist(types) +
               (types.size() == 1 ? " has" : " have") + " no cars, own or bought";
    return why;
}

const char *const kByChoice = "rented by choice: ";
const char *const kRentSearch =
    "; the rent search rents an entry where that frees cars for other orders";

class Reasons {
public:
    Reasons(const Problem &problem, const Report &report)
        : p(problem), r(report), shop(problem, report) {
        if (p.shopon())
            collectcars();
    }
    void explain(int variant, std::vector<RentReason> &out);

private:
    const Problem &p;
    const Report &r;
    ShopDays shop;
    std::map<std::pair<int, int>, CarDays> cars; // (type, car) -> its days, shop on
    std::map<int, TypeUse> types;                // per type, shop off, made when asked

    void collectcars();
    std::vector<int> acceptedtypes(const OrderVariant &v) const;
    void explaincars(const OrderVariant &v, int rented, RentReason base,
                     std::vector<RentReason> &out) const;
    void explaintypes(const OrderVariant &v, int rented, RentReason base,
                      std::vector<RentReason> &out);
};

void Reasons::collectcars() {
    for (int t = 1; t <= p.types; ++t)
        for (int c = 1; c <= p.cars[static_cast<std::size_t>(t)].Stock; ++c)
            cars[{t, c}] = CarDays{t, c, 0, {}, {}, {}};
    for (const Purchase &pu : r.purchases)
        if (pu.type >= 1 && pu.type <= p.types &&
            pu.car > p.cars[static_cast<std::size_t>(pu.type)].Stock)
            cars[{pu.type, pu.car}] = CarDays{pu.type, pu.car, pu.day, {}, {}, {}};
    for (const Service &s : r.services) {
        const auto it = cars.find({s.type, s.car});
        if (!s.usable || s.variant < 0 || it == cars.end())
            continue;
        const OrderVariant &v = p.variants[static_cast<std::size_t>(s.variant)];
        it->second.services.push_back(
            CarService{v.sttime, v.endtime, v.onumber, s.maint != Maint::none});
    }
    for (const Stay &st : r.stays) {
        const auto it = cars.find({st.type, st.car});
        if (st.usable && st.lastday >= st.firstday && it != cars.end())
            it->second.stays.emplace_back(st.firstday, st.lastday);
    }
    for (auto &[key, c] : cars) {
        std::stable_sort(c.services.begin(), c.services.end(),
                         [](const CarService &a, const CarService &b) {
                             return std::tie(a.sttime, a.endtime) < std::tie(b.sttime, b.endtime);
                         });
        const int full = p.cars[static_cast<std::size_t>(c.type)].Utime;
        int left = full;
        for (const CarService &s : c.services) {
            if (s.maintained)
                left = full;
            left = std::max(left - (s.endtime - s.sttime), 0);
            c.leftafter.push_back(left);
        }
    }
}

std::vector<int> Reasons::acceptedtypes(const OrderVariant &v) const {
    std::vector<int> out;
    for (int t : v.accepted)
        if (t >= 1 && t <= p.types && std::find(out.begin(), out.end(), t) == out.end())
            out.push_back(t);
    return out;
}

// Shop on: every car of every acceptable type, requested type first.
void Reasons::explaincars(const OrderVariant &v, int rented, RentReason base,
                          std::vector<RentReason> &out) const {
    std::vector<RentReason> able;
    RentReason shortof = base;
    RentReason busiest = base;
    std::vector<int> withcars;
    for (int t : acceptedtypes(v)) {
        const CarAttrib &a = p.cars[static_cast<std::size_t>(t)];
        bool any = false;
        for (auto it = cars.lower_bound({t, 0}); it != cars.end() && it->first.first == t; ++it) {
            const CarDays &c = it->second;
            any = true;
            const Obstacle o = obstacleof(c, v.sttime, v.endtime);
            if (o.day >= 0) {
                if (busiest.car == 0 || o.day > busiest.day) {
                    busiest.type = t;
                    busiest.car = c.car;
                    busiest.day = o.day;
                    busiest.busy = o.busy;
                    busiest.heldby = o.heldby;
                }
                continue;
            }
            const Allowance al = allowanceat(c, a.Utime, v.sttime);
            RentReason free = base;
            free.type = t;
            free.car = c.car;
            if (al.left >= v.duration() || al.left == a.Utime || a.Mtime <= 0) {
                able.push_back(free);
                continue;
            }
            free.day = shop.run(a, al.freefrom, v.sttime - 1, v.sttime);
            if (free.day >= 0) {
                able.push_back(free);
            } else if (shortof.car == 0) {
                shortof = free;
                shortof.left = al.left;
                shortof.idlefrom = al.freefrom;
                shortof.idleto = v.sttime - 1;
            }
        }
        if (any)
            withcars.push_back(t);
    }
    for (int k = 0; k < rented; ++k) {
        RentReason why = base;
        if (!able.empty()) {
            why = able[static_cast<std::size_t>(k) % able.size()];
            why.why = Why::bychoice;
            why.text = kByChoice + carname(why.type, why.car) + " is free through the order and " +
                       (why.day < 0 ? std::string("has the allowance for it")
                                    : "has room in the shop for its maintenance from day " +
                                          std::to_string(why.day)) +
                       kRentSearch;
        } else if (shortof.car != 0) {
            why = shortof;
            why.why = Why::noallowance;
            const CarAttrib &a = p.cars[static_cast<std::size_t>(why.type)];
            why.text = carname(why.type, why.car) + " is free through the order but has " +
                       std::to_string(why.left) + " of its " + std::to_string(a.Utime) +
                       " days of use left, fewer than the order's " + std::to_string(v.duration()) +
                       ", and the shop has " +
                       (a.Mtime == 1 ? std::string("no day")
                                     : "no " + std::to_string(a.Mtime) + " days in a row") +
                       " with " + counted(std::max(a.Mcap, 1), "free slot", "free slots") +
                       " in its idle " + period(why.idlefrom, why.idleto);
        } else if (busiest.car != 0) {
            why = busiest;
            why.why = Why::allbusy;
            why.text = "every car of " + typelist(withcars) +
                       " is busy on some day of the order; the last to be taken, " +
                       carname(why.type, why.car) + ", " + busytext(why);
        } else {
            why = nocar(base, acceptedtypes(v));
        }
        out.push_back(why);
    }
}

// Shop off: a type is free for the entry when one more entry fits its count
// of cars on every day of the order.
void Reasons::explaintypes(const OrderVariant &v, int rented, RentReason base,
                           std::vector<RentReason> &out) {
    std::vector<int> able;
    std::vector<int> withcars;
    std::string fullon;
    RentReason busiest = base;
    for (int t : acceptedtypes(v)) {
        auto it = types.find(t);
        if (it == types.end())
            it = types.emplace(t, typeuse(p, r, t)).first;
        TypeUse &use = it->second;
        if (use.own == 0 && use.purchasedays.empty())
            continue;
        withcars.push_back(t);
        const int full = firstfullday(use, v);
        if (full < 0) {
            able.push_back(t);
            continue;
        }
        fullon += std::string(fullon.empty() ? "" : ", and ") + "all of type " + std::to_string(t) +
                  "'s cars serve orders or are not yet bought on day " + std::to_string(full);
        if (busiest.type == 0 || full > busiest.day) {
            busiest.type = t;
            busiest.day = full;
            busiest.busy = Busy::full;
        }
    }
    for (int k = 0; k < rented; ++k) {
        RentReason why = base;
        if (!able.empty()) {
            why.why = Why::bychoice;
            why.type = able[static_cast<std::size_t>(k) % able.size()];
            why.text = kByChoice + std::string("a car of type ") + std::to_string(why.type) +
                       " is free through the order (it has more cars than entries on each of "
                       "its days; with the shop off cars are not named)" +
                       kRentSearch;
        } else if (busiest.type != 0) {
            why = busiest;
            why.why = Why::allbusy;
            why.text = "every car of " + typelist(withcars) +
                       " is busy on some day of the order: " + fullon;
        } else {
            why = nocar(base, acceptedtypes(v));
        }
        out.push_back(why);
    }
}

void Reasons::explain(int variant, std::vector<RentReason> &out) {
    const int rented = r.rented[static_cast<std::size_t>(variant)];
    if (rented <= 0)
        return;
    const OrderVariant &v = p.variants[static_cast<std::size_t>(variant)];
    RentReason base;
    base.variant = variant;
    if (p.shopon())
        explaincars(v, rented, base, out);
    else
        explaintypes(v, rented, base, out);
}

} // namespace

std::vector<RentReason> whyrented(const Problem &problem, const Report &report) {
    Reasons reasons(problem, report);
    std::vector<RentReason> out;
    for (std::size_t v = 0; v < problem.variants.size() && v < report.rented.size(); ++v)
        reasons.explain(static_cast<int>(v), out);
    return out;
}

namespace {

// By Why, in its order: the name for counts and legends, the key for files.
const char *const kWhyWords[kReasons][2] = {
    {"no car of an acceptable type", "no_car"},
    {"every acceptable car busy", "every_car_busy"},
    {"low allowance, no room for a stay", "no_room_for_stay"},
    {"rented by choice", "by_choice"},
};

} // namespace

const char *whyname(Why why) {
    return kWhyWords[static_cast<int>(why)][0];
}

const char *whykey(Why why) {
    return kWhyWords[static_cast<int>(why)][1];
}

} // namespace fleetcheck
