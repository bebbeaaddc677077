// The trial engine: the incremental evaluation of rent and purchase trials
// on one solution.
//
// Contract: every total it returns and every plan it writes is exactly the
// one the plain rules give (Initialize, Allocate, ComputeCost per trial),
// ties included; the planner's plain mode keeps those rules for comparison.
// The records below state how each part keeps to it.
//
// Boundary: the engine reads the car types (whose Stock the planner raises
// for a purchase) and the substitution answer given at attach; it writes
// only the solution it is attached to. The planner costs and copies plans
// itself (ComputeCost, setbest) and hands the totals back.
//
// Evaluation and application are separate calls: evaluaterent and
// evaluatepurchase return a total and leave the trial pending; applytrial
// writes the pending trial's whole plan into the solution's entries;
// takeback undoes it; keeptrial, commitrent and commitpurchase make a trial
// part of the base.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "allocation.h"
#include "bitmix.h"
#include "listindex.h"
#include "solution.h"
#include "typecons.h"

// A purchase's name in the memos: the same type bought on the same day plans
// alike while the fleet is unchanged.
inline std::int64_t purchasekey(int type, int day) {
    return static_cast<std::int64_t>(type) * kShopDays + day;
}

// Bit `position` of a set of list positions kept as 64-bit words.
inline bool positionbit(const std::vector<std::uint64_t> &bits, int position) {
    return ((bits[static_cast<std::size_t>(position / 64)] >> (position % 64)) & 1) != 0;
}

// Whether any of `positions` has its bit in `bits`.
inline bool anypositionbit(const std::vector<std::uint64_t> &bits,
                           const std::vector<int> &positions) {
    return std::any_of(positions.begin(), positions.end(),
                       [&](int position) { return positionbit(bits, position); });
}

// Whether a search reads one type alone. Not std::has_single_bit: it counts
// the bits, which is a library call where the target has no popcount
// instruction, and the trial scan asks this at most steps it tests.
inline bool searchesonetype(std::uint32_t types) {
    return types != 0 && (types & (types - 1)) == 0;
}

// How many of the searched types come before `type`, counted for the same
// reason; searches read a few types.
inline int typeplace(std::uint32_t searched, int type) {
    int place = 0;
    for (std::uint32_t before = searched & ((std::uint32_t{1} << type) - 1); before != 0;
         before &= before - 1)
        ++place;
    return place;
}

class trialengine {
public:
    explicit trialengine(const CarArray &cars) : carsdata(cars), rule(cars, false) {}
    trialengine(const trialengine &) = delete;
    trialengine &operator=(const trialengine &) = delete;

    // ---- Attachment and base ----
    // Attaches the engine to `solution`, taking its list's entries afresh if
    // the list is new to the engine or has changed; no base is logged yet.
    void attach(Asolution &solution, bool subsallow);
    void detach() { work = nullptr; }
    // The attached solution was initialised again: it holds the base state
    // before the first position; the totals remembered are dropped.
    void restart();
    bool substitutes() const { return rule.substitutes(); }
    bool attached() const { return work != nullptr; }
    // Logs the allocation of the freshly initialised attached solution as the
    // base (the entries the rent set named so far stay rented) and writes it
    // into the solution's entries; the planner costs it and hands the totals
    // to setbasetotals.
    void runbase();
    void setbasetotals(std::int64_t rent, std::int64_t fleet) {
        ownlog.rent = rent;
        ownlog.fleet = fleet;
    }

    // ---- Rent trials ----
    // The total of the base plan with `named` rented too.
    std::int64_t evaluaterent(const rentstruct &named);
    // Writes the whole plan of the trial last evaluated into the solution.
    void applytrial();
    // The trial just applied, costed by the planner, is the winner so far.
    void keeptrial(std::int64_t rent, std::int64_t fleet);
    // The trial last evaluated is the winner so far, left unapplied: its
    // plan's totals are the base's with its differences (`rent`, `fleet`).
    void keepunapplied(std::int64_t &rent, std::int64_t &fleet);
    // Writes the base's whole plan into the solution, its cars and shop
    // included; no trial may be pending.
    void applybase();
    // Takes back the trial last evaluated, leaving the base state.
    void takeback();
    // A rent trial's steps as an engine following this one ran them, kept
    // after it took the trial back.
    class ransteps;
    // The rent set's newest element `added` joins the base: the kept trial,
    // which must be its trial, or else the trial of `added` itself, taken
    // from `ran` where that is its trial run on the base as it stands.
    void commitrent(const rentstruct &added, const ransteps *ran = nullptr);
    // Keeps the rent trial just evaluated, with no entry rented beside its
    // named one, for the leader's commitrent.
    void keepran(ransteps &into) const;

    // ---- Rent trials evaluated ahead ----
    // The total of the base plan with `named` rented and the entries at
    // `alsorented` (positions in list order) rented too: the plan the base
    // gives once those entries have joined the rent set. `served` receives a
    // bit per position that plan serves. Nothing is remembered; takeback
    // undoes it, and it is never applied.
    std::int64_t evaluaterentwith(const rentstruct &named, const std::vector<int> &alsorented,
                                  std::vector<std::uint64_t> &served);
    // Remembers `total` and `served` as the trial renting `named`, as
    // evaluaterent remembers a trial it has run.
    void remembertotal(const rentstruct &named, std::int64_t total,
                       std::vector<std::uint64_t> served);
    // The positions served in the remembered trial renting `named`, if any.
    const std::vector<std::uint64_t> *rememberedserved(const rentstruct &named);
    // A digest of every remembered rent trial (name, total and positions
    // served), the same for the same memo whatever order it was filled in.
    std::uint64_t rememberedigest() const;

    // ---- Purchase trials (the planner has bought the car already) ----
    // The total of the plan with the car just bought of `type`, which takes
    // the last car position of its type.
    std::int64_t evaluatepurchase(int type);
    // The trial just applied, costed by the planner, becomes the base.
    void commitpurchase(std::int64_t rent, std::int64_t fleet);

    // ---- Following another engine ----
    // A follower evaluates trials beside its leader, on a thread of its own.
    // follow points it at the leader's entry table and base log, which it
    // reads where they are, and gives `solution` a copy of the fleet and shop
    // of the leader's solution at the leader's position on the log. Its car
    // types are those it was constructed with, which must equal the
    // leader's. It keeps only that fleet and shop, its own position on the
    // log, its trial and its differences: it evaluates and takes back, but
    // neither applies nor commits, and the leader's list must not change
    // while it follows.
    //
    // Protocol: the leader alone commits, and only while no follower runs.
    // A commit rewrites the log from its trial's first position on (its
    // steps, the shopfroms it lowered, the rented marks of the committed
    // name; see rewritefrom), so a follower whose position is not past that
    // point stays valid; one past it must stepback there, along the old
    // log, before the leader commits. A follower with a base of its own
    // (buyintobase) copies the log on leaving the leader's.
    void follow(const trialengine &leader, Asolution &solution);
    // The first position of the log that committing `named` can rewrite.
    int rewritefrom(const rentstruct &named) const { return table->index->spanof(named).first; }
    // Where the follower stands on the log: its solution holds the base state
    // before this position.
    int position() const { return base_at; }
    // Moves the solution back to the base state before `position` if it
    // stands past it; no trial may be pending.
    void stepback(int position);
    // Makes the entry table safe for followers to read from several threads.
    void shareentries() const { table->index->prepare(); }
    // The remembered total of the trial renting `named`, if any.
    std::optional<std::int64_t> remembered(const rentstruct &named);
    // A follower's base of its own: the car just placed at the last position
    // of `type` (its car types counting it) joins the base, as a kept
    // purchase joins the leader's; returns the new base plan's total.
    std::int64_t buyintobase(int type);
    // The base plan's total, and how many positions it leaves unallocated
    // with the first `most` of them in list order (the entries its rent set
    // names among them).
    std::int64_t basetotal() const { return base->rent + base->fleet; }
    std::int64_t baserent() const { return base->rent; }
    std::int64_t basefleet() const { return base->fleet; }
    int unservedinbase(std::vector<int> &positions,
                       std::size_t most = std::numeric_limits<std::size_t>::max()) const;
    bool servedinbase(int position) const { return positionbit(base->served, position); }
    // Whether the base serves an entry named `named`.
    bool servesname(const rentstruct &named) const;

    // ---- Statistics ----
    long long trialsteps() const { return counts.steps; }
    long long replays() const { return counts.replays; }

#ifdef FLEETPLAN_CHECKS
    // Rebuilds the derived data from their sources and aborts on a mismatch;
    // compiled in the checking (sanitizer) build only, where every trial ends
    // with it.
    void check() const;
    // Aborts unless the base log is the allocation the rule makes from the
    // base's start, rebuilt from the steps' own records, with no step
    // claiming more than the rule proves, and every window the scan reads as
    // holding no maintenance run holds none; the solution must hold the base
    // state before the engine's position.
    void checkbase() const;
    // Aborts unless the position stood before every rewrite of a log followed
    // since the last call; then takes those rewrites as seen.
    void checkposition();
#endif

private:
    struct Outcome {
        int stopped = 0;        // first position the trial did not take
        std::int64_t rent = 0;  // its rent less the base's over the steps taken
        std::int64_t fleet = 0; // likewise for the fleet cost
    };
    static constexpr std::uint64_t kNoKey = ~std::uint64_t{0};
    enum class Decision { base, car, rent };
    // The side that booked a shop cell the other side has not.
    enum class Side { trial = 0, base = 1 };

    const CarArray &carsdata;
    allocationrule rule;             // set at attach
    std::uint32_t staylesstypes = 0; // set at attach: the types whose stays take no days
    Asolution *work = nullptr;       // the attached solution
    bool leads = true;               // the entry table is of work's own list (false: following)

    // ---- Entry table ----
    // What allocation reads of each position of the attached solution's list.
    // Describes exactly the list `list` as of `generation`; written by attach
    // into the engine's own record. `table` names that record, or the
    // leader's while following (read only).
    struct EntryTable {
        const OrderListClass *list = nullptr;
        unsigned long long generation = 0;
        const listindex *index = nullptr;    // the list's positions, spans and nodes
        std::vector<EntryView> views;        // per position
        std::vector<std::uint32_t> searched; // per position: the types its search reads
        // Per position whose search reads several types, where the base log's
        // typenorun holds its days, one per searched type in type order
        // (kOneType elsewhere: the step's shopfrom is its type's day).
        std::vector<std::uint32_t> norunat;
        unsigned long long version = 0; // renewed whenever searched is written
    };
    static constexpr std::uint32_t kOneType = ~std::uint32_t{0};
    static constexpr std::int16_t kNoFloor = std::numeric_limits<std::int16_t>::min();
    static constexpr int kNoFloorFrom = std::numeric_limits<int>::max();
    EntryTable ownentries;
    const EntryTable *table = &ownentries;

    // ---- Base log ----
    // The base allocation (the rent set of the earlier iterations, for a
    // purchase the fleet so far), step by step. Entry k of `scan` and of
    // `replay` and bit k of `served` and of `booked` follow from steps[k] and
    // rented[k] and are written by describestep only. Written into the
    // engine's own record only; `base` names that record, or the leader's
    // while following (read only).
    //
    // What a trial's scan tests of each step, a column per field so that a
    // run of positions is tested in one pass.
    struct ScanColumns {
        std::vector<int> shopfrom;
        std::vector<int> keepfirst;
        std::vector<int> keeplast;
        std::vector<std::uint32_t> searched;
        std::vector<int> rank; // the base's car's candidate rank, 0 where it rented
        // Per block of 64 positions, what lets a scan pass the whole block
        // at once: the least shopfrom, the least keepfirst and most keeplast
        // of the keep windows that hold a day (see keepwindow), and per type
        // a bit per position whose search reads it (typebits[type * blocks +
        // block]). Written with the columns by describestep only.
        std::size_t blocks = 0;
        std::vector<int> blockshopfrom;
        std::vector<int> blockkeepfirst;
        std::vector<int> blockkeeplast;
        std::vector<std::uint64_t> typebits;
        // Per block, a bit per position where the base rented an entry (one
        // the rent set does not name), and per type and block (as typebits)
        // bounds over those positions whose search reads the type: the most
        // of the days from which the type's shop held no run there (see
        // norunday), the least days rented and the latest start day (no
        // position: bounds every test passes).
        struct RentBounds {
            int norunfrom = std::numeric_limits<int>::min();
            int duration = std::numeric_limits<int>::max();
            int day = std::numeric_limits<int>::min();
        };
        std::vector<std::uint64_t> rentbits;
        std::vector<RentBounds> rentbounds;
        // Every record reads as a rented one until it is described.
        void resize(std::size_t count) {
            constexpr int kNever = std::numeric_limits<int>::max();
            constexpr int kNone = std::numeric_limits<int>::min();
            shopfrom.assign(count, kNever);
            keepfirst.assign(count, kNever);
            keeplast.assign(count, kNever);
            searched.assign(count, 0);
            rank.assign(count, 0);
            blocks = (count + 63) / 64;
            blockshopfrom.assign(blocks, kNever);
            blockkeepfirst.assign(blocks, kNever);
            blockkeeplast.assign(blocks, kNone);
            typebits.assign(static_cast<std::size_t>(kMaxCarTypes + 1) * blocks, 0);
            rentbits.assign(blocks, 0);
            rentbounds.assign(static_cast<std::size_t>(kMaxCarTypes + 1) * blocks, RentBounds{});
        }
    };
    // What making the base's step on a trial writes, in a few bytes.
    struct ReplayStep {
        std::int64_t cost = 0; // 0 where the base rented
        int lefttime = 0;      // the car's state after the step
        int availabletime = 0;
        std::int16_t type = 0; // 0 where the base rented
        std::int16_t number = 0;
        std::uint16_t slot = 0; // carslot(type, number)
        bool booked = false;
    };
    struct BaseLog {
        std::vector<StepLog> steps;
        std::vector<char> rented; // per position: named by the rent set so far
        ScanColumns scan;
        std::vector<ReplayStep> replay;
        std::vector<std::uint64_t> served; // bit per position: served in the base
        std::vector<std::uint64_t> booked; // bit per position: served with a shop booking
        // Per car type, a bit per position served by a car of that type
        // (servedby[type * words + word], words as in served).
        std::vector<std::uint64_t> servedby;
        // Where the base rented an entry whose search reads several types,
        // per searched type a day from which that type's shop held no run
        // ending before the entry, never before the step's shopfrom (see
        // choose; EntryTable::norunat places them). A trial's shop reads as
        // the base's from the step's shopfrom on wherever it makes the base's
        // step, or holds no run from an earlier day, so an adopted trial
        // keeps the days of the base's steps it made.
        std::vector<std::int16_t> typenorun;
        std::int64_t rent = 0; // the base plan's totals
        std::int64_t fleet = 0;
        // Per position, the first day from which its logged windows without
        // a run still hold none (kNoFloor where all of them do): an adopted
        // trial that stopped without testing the steps left leaves cells it
        // freed under them, which they were made with booked. Raised only
        // from a position to the end, so it never falls along the list; read
        // only from floorfrom on, the first position with a floor.
        std::vector<std::int16_t> norunfloor;
        int floorfrom = kNoFloorFrom;
        unsigned long long version = 0; // renewed whenever the steps are rewritten
#ifdef FLEETPLAN_CHECKS
        // Per rewrite of the log, the first position it changed (written by
        // rewrote), so that a follower can check it stood before each one.
        std::vector<int> rewrites;
#endif
    };
    BaseLog ownlog;
    const BaseLog *base = &ownlog;
    // The attached solution holds the base state before this position.
    int base_at = 0;
#ifdef FLEETPLAN_CHECKS
    // The rewrites of the log this engine's position has been checked against.
    std::size_t rewritesseen = 0;
#endif

    // ---- The trial in hand ----
    // One trial's steps over the positions first..end-1: the ones it planned
    // itself, in order, with their logs; at every other one it made the base's.
    // `lowered` holds steps that are the base's but for an earlier shopfrom,
    // found by the scan without making them (in order, none in `at`, and some
    // may lie at or past `end`): they change no car or cell, only the log.
    struct Lowered {
        int position;
        int shopfrom;
    };
    struct TrialSteps {
        int first = 0;
        int end = 0;
        std::vector<int> at;
        std::vector<StepLog> logs;
        std::vector<Lowered> lowered;
        // The rented steps of several searched types that the trial planned
        // itself (their places in `at`, in order), each with its days of no
        // run per searched type in `norun`, in type order; the other steps
        // keep the base's.
        std::vector<std::uint32_t> norunsteps;
        std::vector<std::int16_t> norun;
        // Where it stopped short of the end without testing the steps left
        // (-1 where it tested them all), and the last day of a cell it left
        // free that those steps were made with booked.
        int untestedfrom = -1;
        int freedlast = -1;
        void start(int from) {
            first = end = from;
            untestedfrom = -1;
            freedlast = -1;
            at.clear();
            logs.clear();
            lowered.clear();
            norunsteps.clear();
            norun.clear();
        }
        void add(int position, const StepLog &log) {
            at.push_back(position);
            logs.push_back(log);
            end = position + 1;
        }
        // The last step added keeps, per type of `searched`, its day in `pertype`.
        void keepnorun(std::uint32_t searched, const std::int16_t *pertype) {
            norunsteps.push_back(static_cast<std::uint32_t>(at.size() - 1));
            for (; searched != 0; searched &= searched - 1)
                norun.push_back(pertype[std::countr_zero(searched)]);
        }
    };
    TrialSteps trial;

public:
    class ransteps {
    public:
        bool names(const rentstruct &named) const {
            return key == entrykey(named.onumber, named.index);
        }

    private:
        friend class trialengine;
        TrialSteps steps;
        Outcome outcome;
        std::uint64_t key = kNoKey;
        unsigned long long version = 0; // of the base log it was run on
    };

private:
    // Positions a trial evaluated ahead rents besides its named entry: flag
    // per position, the last one, and the last one the base serves (those
    // the trial must plan itself); -1 for none.
    struct AlsoRented {
        std::vector<char> flag;
        int last = -1;
        int lastserved = -1;
    } also;
    // Per type with differing cars: of its cars in order of AvailableTime,
    // how many are free by the day of the step last tested (the days of the
    // steps a trial tests never go back), their most LeftTime (a full
    // allowance counting as endless) and the next one's AvailableTime. Set
    // up by restartfree wherever the type's cars change, moved on by freeleft.
    struct FreeCars {
        std::size_t place = 0;
        int left = 0;
        int next = 0;
    };
    std::array<FreeCars, kMaxCarTypes + 1> freecars{};
    // The same for the blocks whose bounds the scan asks about (rentedwait).
    std::array<FreeCars, kMaxCarTypes + 1> blockfreecars{};
    // Where choose finds no car, its days of no run per searched type.
    std::array<std::int16_t, kMaxCarTypes + 1> choosenorun{};
    // The cars as the trial in hand found them, which it gives back on undo.
    CarStatArray startcars{};
    // Where every search reads one type (no substitution), a step the trial
    // plans reads one type's cars, so the base's steps it makes change the
    // cars only where they are read, or once the trial is carried on or
    // adopted: while `deferred`, a type's cars hold the base state before
    // deferredfrom[type] (the differing ones aside), and its served steps from
    // there to the trial's end wait. The shop's bookings are made as it goes.
    bool deferred = false;
    std::array<int, kMaxCarTypes + 1> deferredfrom{};
    // The trial last evaluated: how to run it again, and whether it is run.
    struct Pending {
        int first = 0;
        int lastnamed = -1;
        std::uint64_t key = 0;   // the entry name it rents, or kNoKey
        int extratype = 0;       // the type of the car only it has, or 0
        bool ran = false;        // its steps are made on the attached solution
        bool ahead = false;      // evaluated with entries rented too: never applied
        bool settles = false;    // may take the rest of its total from an earlier trial
        bool settled = false;    // did so: its total is exact, its steps stop short
        bool withothers = false; // evaluated ahead with other entries rented too
    } pending;
    Outcome pendingoutcome; // what the pending trial adds to the base's totals, once run

    // ---- Differences between the trial and the base ----
    // Base car states and shop cells beside the trial's, valid where their
    // stamp is the current trial's; every count, list and mask below follows
    // from them and is written by touchcar and touchcells only (reset by
    // starttrial).
    struct Differences {
        std::uint32_t stamp = 0;
        std::vector<std::uint32_t> carstamp;
        std::vector<CarStatType> basecar;
        std::vector<char> cardiffers;
        // Per type, the numbers of the cars whose state differs, and each
        // one's place in its list.
        std::array<std::vector<int>, kMaxCarTypes + 1> numbers;
        std::vector<int> place;
        int extra = 0;                               // type of the car only the trial has, or 0
        std::array<int, kMaxCarTypes + 1> pertype{}; // differing cars per type
        // Per type, the same cars (the trial's own car once) in order of
        // AvailableTime, with their states and each one's place in the
        // order. A car whose `markedday` is its type's `marked.day` is known
        // to find no run before that day (see knownnorun), found on that day;
        // `marked` sums those up. Written by placebrief and markday only.
        struct CarBrief {
            int available;
            int left;
            int number;
            int markedday; // the day of its latest mark of no run, or -1
        };
        struct MarkedCars {
            int day = -1;
            int count = 0;
            int maxleft = 0;  // the most LeftTime among them, a full allowance counting as endless
            int minavail = 0; // the least AvailableTime among them
            // Counts in a car marked on `day`, whose full allowance is `utime`.
            void add(const CarBrief &car, int utime) {
                const int endless = std::numeric_limits<int>::max();
                const int left = car.left == utime ? endless : car.left;
                maxleft = count == 0 ? left : std::max(maxleft, left);
                minavail = count == 0 ? car.available : std::min(minavail, car.available);
                ++count;
            }
            // Whether they all lose at an entry of `duration` days starting
            // on `onday`, with the shop working: each needs maintenance it
            // cannot have and none could lower `shopfrom`.
            bool alllose(int onday, int duration, int shopfrom) const {
                return count != 0 && onday <= day && duration > maxleft && minavail >= shopfrom;
            }
        };
        std::array<std::vector<CarBrief>, kMaxCarTypes + 1> bytime;
        std::vector<int> timeplace;
        std::array<MarkedCars, kMaxCarTypes + 1> marked;
        // Per type, a bit per place in `bytime` holding a car not marked on
        // `marked.day`: on a day whose marked cars all lose, the scan visits
        // only these. Written where bytime's places and marks are.
        static_assert(kMaxCarsPerType < 64, "a type's cars fit in one word of bits");
        std::array<std::uint64_t, kMaxCarTypes + 1> unmarked{};
        std::uint32_t typemask = 0; // the types with differing cars
        int cars = 0;
        std::vector<std::uint32_t> cellstamp;
        // Per car: its type's shop holds no run from day norunfrom to norunto,
        // valid where norunstamp is the current trial's (the trial only books).
        std::vector<std::uint32_t> norunstamp;
        std::vector<int> norunfrom;
        std::vector<int> norunto;
        std::vector<unsigned char> cellsides; // bit per Side that booked the cell
        std::vector<int> touched;             // the cells stamped in this trial
        // Per Side and day, the cells only that side booked, and masks of the
        // days holding any.
        static constexpr int kDayWords = (kShopDays + 63) / 64;
        std::array<std::array<int, kShopDays>, 2> daycount{};
        std::array<std::array<std::uint64_t, kDayWords>, 2> daymask{};
        int cells = 0;
        // Summary of daymask, valid while `summarized` (written by summarizeshop).
        bool summarized = false;
        int lastbaseonly = -1;
        int lasttrialonly = -1;
        int firsttrialonly = 0;
    } diff;

    // ---- Memo ----
    // The winner of the rent iteration, and totals of earlier trials: a
    // trial's plan stays the same while every entry added to the rent set
    // since was unallocated in it; a purchase's while the fleet is unchanged.
    struct CachedTrial {
        std::int64_t total = 0;
        std::vector<std::uint64_t> allocated; // bit per position: served in the trial
        std::size_t checked = 0;              // the forgotten positions it has passed
    };
    // Memory stays bounded on long lists; a forgotten total is only recomputed.
    static constexpr std::size_t kMaxRemembered = 4096;
    struct Memo {
        bool haskept = false;
        std::uint64_t keptkey = 0;
        TrialSteps kept;
        std::int64_t keptrent = 0;
        std::int64_t keptfleet = 0;
        std::unordered_map<std::uint64_t, CachedTrial> trials;    // entry name -> trial
        std::unordered_map<std::int64_t, std::int64_t> purchases; // (type, day) -> plan total
        // The positions of the entries the rent set gained since the last
        // sweep: a remembered trial that serves one is forgotten, but only
        // once it is asked for or swept, since most are never asked for
        // again and testing each at every commit cost the leader its caches.
        std::vector<int> forgotten;
        void cleartrials() {
            trials.clear();
            forgotten.clear();
        }
    } memo;

    // The differences a purchase trial held over a stretch of positions, with
    // what the trial's steps from there on added to its totals: a later
    // purchase trial that holds the same differences at one of those
    // positions adds the same, since its cars and shop are then those of the
    // earlier one. Valid for one entry table and one base log (their versions).
    struct Stretch {
        int from = 0; // the differences held before each position from..to
        int to = 0;
        std::uint32_t offset = 0; // where the differences lie in `states`
        std::uint32_t size = 0;
        std::int64_t rent = 0; // from that stretch to the end of the list
        std::int64_t fleet = 0;
        std::uint32_t next = kNoStretch; // the one kept before it with the same hash
    };
    static constexpr std::uint32_t kNoStretch = ~std::uint32_t{0};
    struct Stretches {
        unsigned long long tableversion = 0;
        unsigned long long logversion = 0;
        std::vector<int> states; // each stretch's differences, in the order found
        std::vector<Stretch> known;
        std::unordered_map<std::uint64_t, std::uint32_t> byhash; // the last kept of a hash
        // The trial in hand's stretches, with its totals so far at each.
        std::vector<Stretch> inhand;
        std::vector<std::uint64_t> inhandhash;
        std::vector<int> mine;   // the trial's differences, sorted
        std::vector<int> theirs; // a kept stretch's, sorted
    } stretches;

    struct Counters {
        long long steps = 0;   // entries the trials allocated
        long long replays = 0; // of those, steps taken over from the base
    } counts;

    // A step's keep window as a block's bounds count it: its first day (its
    // last for !first), or no day where it holds none or the rent set rents
    // the entry; such a step reads the shop as in the base wherever its
    // shopfrom does, and the keep test of the scan passes it.
    static int keepwindow(int keepfirst, int keeplast, bool first = true) {
        if (keepfirst == std::numeric_limits<int>::max() || keepfirst > keeplast)
            return first ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
        return first ? keepfirst : keeplast;
    }

    // ---- Base log (trials_base.cpp) ----
    void resetstamps();
    void describestep(int position);
    void summarizeblock(std::size_t block);
    void summarizerented(std::size_t block, std::uint32_t types);
    void setbasestep(int position, const StepLog &log, const std::int16_t *norun = nullptr);
    // The base's days of no run of a rented step of several searched types,
    // in type order; nullptr where the search reads one type.
    const std::int16_t *norundays(int position) const {
        const std::uint32_t at = table->norunat[static_cast<std::size_t>(position)];
        return at == kOneType ? nullptr : base->typenorun.data() + at;
    }
    int norunday(int position, int type) const;
    void markrented(const rentstruct &named);
    void rewrote(int from);
    void leavelog();
    void materialize();
    // Hot in every trial: defined below so that each file inlines them.
    void undostep(const StepLog &log);
    void unbookstep(const StepLog &log);
    void savecars();
    void redostep(int position, const StepLog &log);
    void movebase(int position);
    void finishtrial();
    void undotrial();
    void adopttrial(int stopped);

    // ---- Differences (trials_diff.cpp) ----
    void starttrial(int extratype);
    void touchcar(int type, int number, const CarStatType *basestate, bool changed = false);
    void keepbasestate(int type, int number) {
        const std::size_t slot = carslot(type, number);
        if (diff.carstamp[slot] != diff.stamp) {
            diff.carstamp[slot] = diff.stamp;
            diff.basecar[slot] = work->cars[type][number];
            diff.cardiffers[slot] = 0;
        }
    }
    void touchcells(const maintclass::Booking &booking, Side side);
    bool deadcells(int nextposition) const;
    bool cardiffersnow(int type, int number) const {
        const std::size_t slot = carslot(type, number);
        return diff.carstamp[slot] == diff.stamp && diff.cardiffers[slot] != 0;
    }
    void summarizeshop();
    bool anydiffday(Side side, int first, int last) const;
    template <typename Visit> bool anydifferingcarof(int type, Visit visit) const;
    template <typename Visit>
    bool anyfreecar(int type, int day, bool skipmarked, Visit visit) const;

    // ---- Running a trial (trials_run.cpp) ----
    Outcome runtrial(int first, int lastnamed, std::uint64_t key, int extratype);
    int nextplanned(int from, int lastnamed, std::uint64_t key);
    template <bool Floored> int scanahead(int from, int lastnamed, std::uint64_t key);
    template <bool Floored> bool replayable(int position);
    bool shopunchanged(int position) const;
    bool keepunchanged(int position) const;
    void replayrun(int from, int to);
    template <bool Book> void makecarsteps(const std::uint64_t *bits, int from, int to);
    void catchuptype(int type, int to);
    void catchup(int to);
    // Makes every waiting step, before the trial's end.
    void catchup() {
        if (!deferred)
            return;
        catchup(trial.end);
        deferred = false;
    }
    Decision decide(int position, Choice &choice);
    // `searched` where it reads one type alone whose stays take days, else 0.
    // Only there does a rented step's shopfrom start a window without a run:
    // a stay of no days is found in any window, an empty one too.
    std::uint32_t alonewithstays(std::uint32_t searched) const {
        return searchesonetype(searched) && (searched & staylesstypes) == 0 ? searched : 0;
    }
    template <bool Floored> bool markedcarswait(int position);
    template <bool Floored> bool rentedwait(int type, std::size_t block);
    int freeleft(FreeCars &free, int type, int day);
    bool differingcarswait(int position);
    bool servedstands(int position);
    bool differingcarslose(int position);
    bool differingcarwins(int position, Choice &choice);
    int latestrunof(int type, int number, int day);
    bool knownnorun(int type, int number, int day) const;
    void placebrief(int type, int number, bool listed, bool differs);
    void restartfree(int type);
    bool markedon(int type, int number, int day) const;
    void markday(int type, int number, int day);
    void summarizemarked(int type);
    bool rentstands(int position, Choice &choice);
    bool rentstandsbytype(int position, Choice &choice) const;
    int provenlast(int shopfrom, int day, int mtime) const;
    // The first day of the logged window without a run from `norunfrom` at
    // `position` that still holds none.
    int stillnorun(int norunfrom, int position) const {
        return std::max(norunfrom, norunfloorat(position));
    }
    int norunfloorat(int position) const {
        return position < base->floorfrom ? kNoFloor
                                          : base->norunfloor[static_cast<std::size_t>(position)];
    }
    void leaveuntested(int position);
    void raisefloor(int from, int day);
    Best basechoice(int position) const;

    // ---- Purchase trials (trials_purchase.cpp) ----
    static unsigned long long nextversion();
    void startstretches();
    std::uint64_t differencehash() const;
    void writedifferences(std::vector<int> &state) const;
    bool samedifferences(const Stretch &stretch);
    bool settlefrom(int from, int to, Outcome &outcome);
    void keepstretches(const Outcome &outcome);

    // ---- Memo (trials_memo.cpp) ----
    Outcome runpending();
    // The first position whose entry starts on or after `day`.
    int firstfrom(int day) const;
    void remembertrial(std::uint64_t key, std::int64_t total);
    void servedintrial(std::vector<std::uint64_t> &served) const;
    void remember(std::uint64_t key, std::int64_t total, std::vector<std::uint64_t> served);
    void forgettrials(const rentstruct &added);
    bool stillholds(const CachedTrial &cached) const;
    CachedTrial *heldtrial(std::uint64_t key);
    void sweeptrials();

#ifdef FLEETPLAN_CHECKS
    // checkbase's parts (trials_check.cpp).
    void unwindbase(Asolution &fresh) const;
    void checknorunat(int position, const maintclass &shop) const;
    void checkstepat(int position, const Asolution &fresh, const StepLog &made) const;
    int latestshopfrom(int position, const Asolution &fresh, const StepLog &made) const;
#endif

    // Where a car's entries stand in the per-car tables.
    static std::size_t carslot(int type, int number) {
        return static_cast<std::size_t>(type) * (kMaxCarsPerType + 1) + number;
    }
};

// Calls visit(number) for each car of `type` whose state differs from the
// base's, until visit returns true; says whether it did.
template <typename Visit> bool trialengine::anydifferingcarof(int type, Visit visit) const {
    if (diff.pertype[type] == 0)
        return false;
    if (type == diff.extra && visit(carsdata[type].Stock))
        return true;
    for (const int number : diff.numbers[type])
        if (visit(number))
            return true;
    return false;
}

inline void trialengine::undostep(const StepLog &log) {
    if (!log.allocated)
        return;
    // Steps are undone newest first, so the cells freed are the step's own.
    assert(!log.booking.made || work->maintshop.holds(log.booking, ACar{log.type, log.number, 0}));
    if (log.booking.made)
        work->maintshop.unbook(log.booking);
    CarStatType &state = work->cars[log.type][log.number];
    state.AvailableTime = log.before.AvailableTime;
    state.LeftTime = log.before.LeftTime;
    state.CostIncurred -= log.cost;
}

inline void trialengine::unbookstep(const StepLog &log) {
    assert(work->maintshop.holds(log.booking, ACar{log.type, log.number, 0}));
    work->maintshop.unbook(log.booking);
}

inline void trialengine::redostep(int position, const StepLog &log) {
    if (!log.allocated)
        return;
    if (log.booking.made)
        work->maintshop.rebook(log.booking,
                               ACar{log.type, log.number, table->views[position].onumber});
    CarStatType &state = work->cars[log.type][log.number];
    state.AvailableTime = log.after.AvailableTime;
    state.LeftTime = log.after.LeftTime;
    state.CostIncurred += log.cost;
}
