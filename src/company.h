// The planner: the problem, three complete solutions, the run's options and
// every planning operation.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include "answers.h"
#include "fileread.h"
#include "maint.h"
#include "orderlist.h"
#include "progress.h"
#include "summary.h"
#include "typecons.h"

// One complete plan.
struct Asolution {
    OrderListClass OrderList; // the plan's own order entries
    CarStatArray cars{};      // cars[t][j]: car j of type t; own cars first, then bought ones
    CarStatArray newcars{};   // newcars[t][0].LeftTime: cars bought; [1..]: purchase records
    maintclass maintshop;
    cartypearray numofbuy{};     // [0]: number of types; [t]: cars of type t bought
    std::int64_t totalcost1 = 0; // rent of the entries no company car serves
    std::int64_t totalcost2 = 0; // what the company's cars cost
    std::int64_t totalcost = 0;  // the sum: the one figure plans are compared by
};

class companyclass {
public:
    // ---- Problem and options ----
    char FileName[kMaxFileName + 1] = {};
    char outfilename1[kMaxFileName + 1] = {};
    char outfilename2[kMaxFileName + 1] = {};
    char outfilename3[kMaxFileName + 1] = {};
    char outfilename4[kMaxFileName + 1] = {};
    GlobalAttrib glob{};
    CarArray carsdata{};
    SubsArray subs{};
    filereadclass filereader;

    // ---- Solutions and scratch ----
    Asolution bestsolution;
    Asolution tempsolution;
    Asolution tempforbuy;
    orderstruct onenode{};
    rentsetarray rentset{};
    int numrent = 0;

    int size = 0;           // search window size
    char type = '\0';       // 'r'/'R': required search; anything else: full search
    char buytype = '\0';    // 'r'/'R': rent heuristic; anything else: allocation heuristic
    bool buy = false;       // some type may be bought
    bool subsallow = false; // allocations may use substitute types

    // Plans with the plain rules (every trial re-plans the whole fleet) instead
    // of the incremental evaluation; both give the same plans. For tests.
    bool referencemode = false;
    long long trials = 0;     // trial plans evaluated in this run
    long long trialsteps = 0; // entries those trials allocated
    long long replays = 0;    // of those, steps taken over from the base allocation
    long planstart = 0;       // clock at the start of planning
    long phasemillis[3] = {}; // clock at the end of the first allocation, buy and rent phases
    // The progress line on a terminal's standard error while planning runs long.
    bool showprogress = true;

    companyclass() = default;
    companyclass(const companyclass &) = delete;
    companyclass &operator=(const companyclass &) = delete;

    // ---- Run driver ----
    // Asks the six questions on `in`/`out`, plans and writes the result file.
    // Throws InputError on a refused answer or an unusable file.
    void Run(std::istream &in, std::ostream &out);
    // The one planning entry of the dialogue and the flags: reads the problem
    // named in `answers`, plans under them and writes the result file named
    // there (none when that name is empty). Writes nothing to the console but
    // the progress line (see showprogress). Plan one problem per planner.
    // Throws InputError on a refused name or an unusable file.
    Summary Solve(const Answers &answers);
    // With FLEETPLAN_STATS set, the run's trial counts and phase times on
    // standard error.
    void printstats() const;
    // The planning phases after the problem is read, with the substitution answer.
    void Plan(char subschar);

    // ---- Allocation engine ----
    void Initialize(Asolution &onesolution, bool first);
    void Allocate(Asolution &onesolution, const rentstruct *rentset, int numrent);
    void CheckFeasible(Asolution &onesolution, CarSetArray &CarSet, const int *car, int endtime,
                       int duration);
    void AllocCar(Asolution &onesolution, const CarSetArray &CarSet, orderstruct *target);
    bool inrentset(const orderstruct *target, const rentstruct *rentset, int numrent) const;

    // ---- Fleet decisions ----
    void rentdecision(Asolution &onesolution);
    void findoverlap(Asolution &onesolution, orderstruct *target, ovlsetarray &ovlset,
                     int &numoverlap);
    bool inreqtype(const int *target, const int *searchreq) const;
    void generate(Asolution &onesolution, const ovlsetarray &ovlset, int numoverlap, int numrent);
    void setbest(Asolution &onesolution, Asolution &newsolution);
    void buydecision();
    bool addnewcar(Asolution &onesolution, int CarType);
    void delnewcar(Asolution &onesolution, int CarType);
    // What a car of the type bought on `day` has cost before serving any order.
    std::int64_t purchasecost(const CarAttrib &attrib, int day) const;

    // ---- Costing and results ----
    void ComputeCost(Asolution &onesolution);
    // The result file's text for one plan.
    std::string FormatOutput(Asolution &onesolution);
    // Writes the result file named outfilename4, replacing it only once complete.
    void WriteOutput(Asolution &onesolution);
    // One maintenance stay as the result file lists it: car type, car number
    // and the stay's first day.
    struct MaintStay {
        int type = 0;
        int car = 0;
        int day = 0;
    };
    // A plan's stays in the result file's order; none with the shop off.
    std::vector<MaintStay> maintstays(const Asolution &onesolution) const;
    // A car short of allowance for the order, and not at full allowance.
    bool needsmaintenance(const CarStatType &car, int cartype, int duration) const {
        return car.LeftTime < duration && car.LeftTime != carsdata[cartype].Utime;
    }

private:
    CarSetArray candidates{}; // scratch of the reference allocation pass
    CarSetArray mincostset{};

    // ---- Incremental evaluation (contract in company_trials.cpp) ----
    struct Choice {
        int type = 0;
        int number = 0;
        std::int64_t cost = 0;
        // From this day on, a shop cell a trial frees could change the choice.
        int shopfrom = 0;
        int runday = -1; // for a car that needs maintenance: where its type's latest run starts
    };
    // The least (cost, LeftTime, rank) seen so far and its car, rank being the
    // candidate's place in choosecar's order.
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
        void take(Choice &choice, int type, int number, std::int64_t newcost, int newleft,
                  int newrank, int runday) {
            have = true;
            cost = newcost;
            left = newleft;
            rank = newrank;
            choice.type = type;
            choice.number = number;
            choice.cost = newcost;
            choice.runday = runday;
        }
    };
    // What serving one list position did, to undo or redo it. Undo and redo
    // set AvailableTime and LeftTime and move CostIncurred by `cost`, so a log
    // also applies to a state whose cars differ from its own only in cost.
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
    struct Span {
        int first = 0;
        int last = 0;
    };
    // The fields of an entry that allocation reads, kept together so that a
    // trial does not touch the order nodes.
    struct EntryView {
        int sttime = 0;
        int endtime = 0;
        int onumber = 0;
        int index = 0;
        const int *car = nullptr; // the acceptable-type list
    };
    // One number for an entry's name (onumber, index), as the rent set names it.
    static std::uint64_t entrykey(int onumber, int index) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(onumber)) << 32) |
               static_cast<std::uint32_t>(index);
    }
    static EntryView viewof(const orderstruct *entry) {
        return EntryView{entry->sttime, entry->endtime, entry->onumber, entry->index,
                         entry->car.data()};
    }
    struct Outcome {
        int stopped = 0;        // first position the trial did not take
        std::int64_t rent = 0;  // its rent less the base's over the steps taken
        std::int64_t fleet = 0; // likewise for the fleet cost
    };
    Asolution *work = nullptr; // the solution the logged allocation lives in
    bool baseready = false;    // work holds the logged base allocation
    std::vector<std::uint64_t> rentkeys;
    std::vector<orderstruct *> positions;            // work's entries in list order
    std::vector<EntryView> views;                    // and what allocation reads of them
    std::vector<char> inrent;                        // per position: named by the rent set so far
    std::unordered_map<std::uint64_t, Span> keyspan; // entry name -> positions it matches
    std::vector<StepLog> baselog;                    // the base allocation, step by step
    // One trial's steps over the positions first..end-1: the ones it planned
    // itself, in order, with their logs; at every other one it made the base's.
    struct TrialSteps {
        int first = 0;
        int end = 0;
        std::vector<int> at;
        std::vector<StepLog> logs;
        void start(int from) {
            first = end = from;
            at.clear();
            logs.clear();
        }
        void add(int position, const StepLog &log) {
            at.push_back(position);
            logs.push_back(log);
            end = position + 1;
        }
    };
    TrialSteps triallog; // the trial just run
    TrialSteps keptlog;  // the winning trial of this iteration
    std::int64_t keptcost1 = 0;
    std::int64_t keptcost2 = 0;
    // Totals of earlier trials: a trial's plan stays the same while every
    // entry added to the rent set since was unallocated in it.
    struct CachedTrial {
        std::int64_t total = 0;
        std::vector<std::uint64_t> allocated; // per position: served in the trial
    };
    std::unordered_map<std::uint64_t, CachedTrial> trialcache;
    std::vector<std::uint64_t> basebits; // per position: served in the base
    int baseat = 0;                      // work holds the base state before this position
    std::int64_t basecost1 = 0;
    std::int64_t basecost2 = 0;
    int buyfrom = 0;          // first position a bought car can serve
    std::int64_t buycost = 0; // the bought car's purchase record cost
    bool buyran = false;      // the last purchase was planned, not remembered
    std::unordered_map<std::int64_t, std::int64_t> buycache; // (type, day) -> plan total
    // Base car states and shop cells beside the trial's, for noticing when a
    // trial is back in step with the base allocation.
    std::uint32_t trialstamp = 0;
    std::vector<std::uint32_t> carstamp;
    std::vector<CarStatType> basecar;
    std::vector<char> cardiffers;
    std::vector<std::uint32_t> cellstamp;
    std::vector<unsigned char> cellflags;
    std::vector<int> touchedcells;
    // Per type, the numbers of the cars whose state differs, and each one's
    // place in its list.
    std::array<std::vector<int>, kMaxCarTypes + 1> diffnumbers;
    std::vector<int> diffplace;
    int trialextra = 0;                           // type of the car only the trial has, or 0
    std::array<int, kMaxCarTypes + 1> typediff{}; // differing cars per type
    std::uint32_t diffmask = 0;                   // the types with differing cars
    static constexpr int kDayWords = (kShopDays + 63) / 64;
    // Per day, the shop cells only the trial has booked ([0]) and only the
    // base has ([1]), and masks of the days holding any.
    std::array<std::array<int, kShopDays>, 2> diffdaycount{};
    std::array<std::array<std::uint64_t, kDayWords>, 2> diffdaymask{};
    std::vector<std::uint32_t> searchmask; // per position: the types its search reads
    // Per position, what a trial's scan tests of the base's step, side by side.
    struct ScanInfo {
        int shopfrom;
        int keepfirst;
        int keeplast;
        std::uint32_t searchmask;
    };
    std::vector<ScanInfo> scaninfo;
    bool shopsummarized = false;
    int lastbaseonly = -1;
    int lasttrialonly = -1;
    int firsttrialonly = 0;
    const OrderListClass *viewsof = nullptr; // the list positions and views describe
    int diffcars = 0;
    int diffcells = 0;
    int firstdiffday = 0; // bounds of the days that have held a differing cell
    int lastdiffday = 0;

    bool choosecar(Asolution &onesolution, const EntryView &entry, Choice &choice);
    // The chosen car's side of AllocCar; the entry's own fields are left to
    // the caller (markentry).
    void commitcar(Asolution &onesolution, const Choice &choice, const EntryView &entry,
                   StepLog &log);
    static void markentry(orderstruct *entry, const StepLog &log);
    std::int64_t rentof(const EntryView &entry) const;
    // Writes every position's allocation into work's entries, from the base
    // log and the trial's own steps.
    void materialize();
    void referencegenerate(Asolution &onesolution, const ovlsetarray &ovlset, int numoverlap,
                           int numrent);
    void attach(Asolution &onesolution);
    void resetstamps();
    bool anydiffday(int side, int first, int last) const;
    void markrented(const rentstruct &named);
    Span spanof(const rentstruct &named) const;
    void runbase();
    void undostep(int position, const StepLog &log);
    void redostep(int position, const StepLog &log);
    void movebase(int position);
    Outcome runtrial(int first, int lastnamed, std::uint64_t key, int extratype);
    void finishtrial();
    void undotrial();
    void redotrial();
    void adopttrial(int stopped);
    void setbasebit(int position, bool allocated);
    void remembertrial(std::uint64_t key, std::int64_t total);
    void forgettrials(const rentstruct &added);
    void touchcar(int type, int number, const CarStatType *basestate);
    void touchcells(const maintclass::Booking &booking, unsigned char side);
    bool deadcells(int nextposition) const;
    bool replayable(int position) const;
    bool cardiffersnow(int type, int number) const;
    bool differingcarslose(const EntryView &entry, const StepLog &base) const;
    template <typename Visit> bool anysearchedtype(const EntryView &entry, Visit visit) const;
    template <typename Visit> bool anydifferingcarof(int type, Visit visit) const;
    template <typename Visit> bool anydifferingcar(const EntryView &entry, Visit visit) const;
    static int placeof(const EntryView &entry, int type);
    static int rankof(int place, int number);
    static Best basechoice(const EntryView &entry, const StepLog &base, Choice &choice);
    // Where a car's entries stand in the per-car tables.
    static std::size_t carslot(int type, int number) {
        return static_cast<std::size_t>(type) * (kMaxCarsPerType + 1) + number;
    }
    bool shopunchanged(int position) const;
    bool keepunchanged(const ScanInfo &info) const;
    bool differingcarwins(const EntryView &entry, const StepLog &base, Choice &choice);
    bool rentstands(const EntryView &entry, const StepLog &base, Choice &choice) const;
    enum class Decision { base, car, rent };
    Decision decide(int position, Choice &choice);
    int nextplanned(int from, int lastnamed, std::uint64_t key);
    void summarizeshop();
    void setscaninfo(int position);
    void replaystep(int position);
    void startbuybase();
    std::int64_t buytrialcost(int CarType);
    void keepbuytrial();
    void dropbuytrial();

    // Progress on a terminal's standard error while planning runs long.
    progressmeter progress;

    int countunallocated(Asolution &onesolution);
    std::vector<orderstruct *> onepositions; // the improved plan's entries in list order
    std::vector<int> unallocated;            // positions of its unallocated entries
    bool planchanged = true;                 // a trial has replaced the improved plan
    std::vector<orderstruct *> listpositions(Asolution &onesolution);
    struct BuyWalks {
        bool ready = false;
        bool stale = true; // the best plan has changed since the last count
        std::vector<orderstruct *> best, buy, temp;
        std::vector<int> unallocated;               // positions of the best plan's rented entries
        std::unordered_map<int, int> firstposition; // onumber -> its first position
        companyclass *planner_ = nullptr;
        void prepare(companyclass &planner);
        int countrented();
        orderstruct *rented(int n);
        orderstruct *first(Asolution &onesolution, int onumber);
    };
    int tallyunallocated(Asolution &onesolution);
    // The positions of the unallocated entries among `nodes`.
    static void unallocatedof(const std::vector<orderstruct *> &nodes, std::vector<int> &positions);
    void findoverlapat(int position, ovlsetarray &ovlset, int &numoverlap);
    orderstruct *nthunallocated(Asolution &onesolution, int n);
    orderstruct *firstwithonumber(Asolution &onesolution, int onumber);
    std::int64_t servingcost(int cartype, int duration) const {
        const CarAttrib &attrib = carsdata[cartype];
        return static_cast<std::int64_t>(attrib.Catd) * duration + attrib.Cafix;
    }
    void readproblem(OrderListClass &OrderList);
    void takeanswers(const Answers &answers);
    static void setshop(Asolution &onesolution, int glmcap);
};
