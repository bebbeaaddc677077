// The allocation rule: which car serves an entry, and what serving it does to
// the car and the shop. The allocation pass and the trial engine both choose
// through it, so a trial picks exactly the car the pass would.
#pragma once

#include <cstdint>

#include "maint.h"
#include "solution.h"
#include "typecons.h"

// The fields of an entry that allocation reads, kept together so that a
// trial does not touch the order nodes.
struct EntryView {
    int sttime = 0;
    int endtime = 0;
    int onumber = 0;
    int index = 0;
    const int *car = nullptr; // the acceptable-type list
};

inline EntryView viewof(const orderstruct *entry) {
    return EntryView{entry->sttime, entry->endtime, entry->onumber, entry->index,
                     entry->car.data()};
}

// A car chosen for an entry.
struct Choice {
    int type = 0;
    int number = 0;
    std::int64_t cost = 0;
    // From this day on, a shop cell a trial frees could change the choice.
    int shopfrom = 0;
    int runday = -1; // for a car that needs maintenance: where its type's latest run starts
};

// A candidate's place in the order the candidates are met: the first place
// of its type in the acceptable-type list, then its car number. The rule
// takes the least cost, then the least LeftTime, then the least rank.
constexpr int candidaterank(int place, int number) {
    return place * (kMaxCarsPerType + 1) + number;
}

// The least (cost, LeftTime, rank) seen so far and its car.
struct Best {
    bool have = false;
    std::int64_t cost = 0;
    int left = 0;
    int rank = 0;
    bool beatenby(std::int64_t othercost, int otherleft, int otherrank) const {
        if (!have || othercost != cost)
            return !have || othercost < cost;
        return otherleft != left ? otherleft < left : otherrank < rank;
    }
    void set(std::int64_t newcost, int newleft, int newrank) {
        have = true;
        cost = newcost;
        left = newleft;
        rank = newrank;
    }
    // set, with the car written into `choice`.
    void take(Choice &choice, int type, int number, std::int64_t newcost, int newleft, int newrank,
              int runday) {
        set(newcost, newleft, newrank);
        choice.type = type;
        choice.number = number;
        choice.cost = newcost;
        choice.runday = runday;
    }
};

// What serving one entry did, to undo or redo it. Undo and redo set
// AvailableTime and LeftTime and move CostIncurred by `cost`, so a log also
// applies to a state whose cars differ from its own only in cost.
struct StepLog {
    bool allocated = false;
    int type = 0;
    int number = 0;
    CarStatType before{};
    CarStatType after{};
    maintclass::Booking booking{};
    std::int64_t cost = 0; // alloccost when allocated, else the entry's rent
    int shopfrom = 0;      // from this day on, a cell a trial frees could change the step
    // The days whose cells make the chosen car's maintenance possible and
    // place its booking (empty when keepfirst > keeplast).
    int keepfirst = 1;
    int keeplast = 0;
};

// How many cars at a time the allocation rule's scan of a type takes: the
// widest the processor runs, unless a test narrows it to check each width
// against the plain rules. Every width picks the same car.
enum class CarScan { one, four, eight };
CarScan widestcarscan();
void setcarscan(CarScan width); // at most the widest

// A car with `left` days of use left, against its type's full allowance
// `utime`, needs maintenance before an entry of `duration` days.
constexpr bool shortofallowance(int left, int utime, int duration) {
    return left < duration && left != utime;
}

// The rule over the problem's car types, with substitution on or off.
class allocationrule {
public:
    allocationrule(const CarArray &cars, bool subsallow) : carsdata(&cars), subsallow(subsallow) {}

    const CarAttrib &attrib(int type) const { return (*carsdata)[type]; }
    bool substitutes() const { return subsallow; }
    int types() const { return (*carsdata)[0].RType; }
    // A car short of allowance for the entry, and not at full allowance.
    bool needsmaintenance(const CarStatType &car, int type, int duration) const {
        return shortofallowance(car.LeftTime, attrib(type).Utime, duration);
    }
    // What serving an entry of `duration` days costs with a car of the type,
    // its maintenance included when it needs one.
    std::int64_t servingcost(int type, int duration, bool maintenance = false) const {
        const CarAttrib &car = attrib(type);
        return static_cast<std::int64_t>(car.Catd) * duration + car.Cafix +
               (maintenance ? car.Cmaint : 0);
    }
    // What renting the entry costs.
    std::int64_t rentof(const EntryView &entry) const {
        return static_cast<std::int64_t>(attrib(entry.car[1]).Crent) *
               (entry.endtime - entry.sttime);
    }
    // Calls visit(type, place) for each type the entry's search reads, once,
    // in its order (place: the type's first place in the acceptable-type
    // list), until visit returns true; says whether it did.
    template <typename Visit> bool anysearchedtype(const EntryView &entry, Visit visit) const {
        const int searched = subsallow ? entry.car[0] : 1;
        std::uint32_t seen = 0;
        for (int s = 1; s <= searched; ++s) {
            const int t = entry.car[s];
            const std::uint32_t bit = 1u << t;
            if ((seen & bit) != 0)
                continue;
            seen |= bit;
            if (visit(t, s - 1))
                return true;
        }
        return false;
    }
    // The types the entry's search reads, as a mask of type bits.
    std::uint32_t searchmask(const EntryView &entry) const;
    // The first place of `type` in the entry's acceptable-type list.
    static int placeof(const EntryView &entry, int type);

    // The car the allocation pass serves the entry with, if any car can.
    // Where none can and `norunfrom` is given, it receives per searched type
    // (indexed by type) a day, from choice.shopfrom to the day after the
    // entry's start, from which the type's shop holds no run that ends before
    // the entry: a car of the type free no earlier finds none, and lowers no
    // shopfrom.
    bool choose(const Asolution &solution, const EntryView &entry, Choice &choice,
                std::int16_t *norunfrom = nullptr) const;
    // The chosen car's side of serving the entry, recorded in `log`; the
    // entry's own fields are left to markentry.
    void commit(Asolution &solution, const Choice &choice, const EntryView &entry,
                StepLog &log) const;
    static void markentry(orderstruct *entry, const StepLog &log);

private:
    const CarArray *carsdata;
    bool subsallow;
};
