// The planner: the problem, three complete solutions, the run's options and
// every planning operation.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "allocation.h"
#include "answers.h"
#include "crew.h"
#include "fileread.h"
#include "maint.h"
#include "orderlist.h"
#include "progress.h"
#include "resultwriter.h"
#include "solution.h"
#include "stats.h"
#include "summary.h"
#include "trials.h"
#include "typecons.h"

class companyclass {
public:
    // ---- Problem and options ----
    char FileName[kMaxFileName + 1] = {};
    // The design declares three more file names and a scratch entry (onenode)
    // that no operation gives a value or reads.
    char outfilename1[kMaxFileName + 1] = {};
    char outfilename2[kMaxFileName + 1] = {};
    char outfilename3[kMaxFileName + 1] = {};
    char outfilename4[kMaxFileName + 1] = {};
    GlobalAttrib glob{};
    CarArray carsdata{};
    SubsArray subs{};
    filereadclass filereader;
    resulttarget result; // opened before planning, written after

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
    // Threads the trials are evaluated on; 1 plans on the calling thread alone.
    int threads = 1;
    long long trials = 0;     // trial plans evaluated in this run
    long planstart = 0;       // clock at the start of planning
    long phasemillis[3] = {}; // clock at the end of the first allocation, buy and rent phases
    // The progress line on a terminal's standard error while planning runs long.
    bool showprogress = true;
    // Milliseconds after planstart from which Solve's planning stops with
    // PlanningStopped at its next progress check; negative: never.
    long planlimit = -1;

    companyclass() = default;
    companyclass(const companyclass &) = delete;
    companyclass &operator=(const companyclass &) = delete;

    // ---- Run driver ----
    // Asks the six questions on `in`/`out`, plans and writes the result file.
    // Throws InputError on a refused answer or an unusable file.
    // With `terminal` the operator types the answers: a refused one is asked
    // again (see askanswers).
    void Run(std::istream &in, std::ostream &out, bool terminal = false);
    // The one planning entry of the dialogue and the flags: reads the problem
    // named in `answers`, plans under them and writes the result file named
    // there (none when that name is empty). Writes nothing to the console but
    // the progress line (see showprogress). Plan one problem per planner.
    // Throws InputError on a refused name or an unusable file. `alsowrite`,
    // when given, writes the run's other files once the result is written
    // and before it replaces the old one, so that if it throws the old
    // result stays.
    Summary Solve(const Answers &answers,
                  const std::function<void(const Summary &)> &alsowrite = {});
    // Solve's first step: takes the answers, settles the files (preparefiles)
    // and reads the problem they name.
    void Load(const Answers &answers);
    // With FLEETPLAN_STATS set, the run's trial counts and phase times on
    // standard error.
    void printstats() const;
    // The planning phases after the problem is read, with the substitution answer.
    void Plan(char subschar);
    // Rent trials taken ahead on other threads and never used: evaluated and
    // dropped, or left out past a winner their batch found.
    long long droppedahead() const { return unusedahead + leftoutahead; }
    // A digest of the rent trials the planner remembers once it is done.
    std::uint64_t rememberedigest() const { return engine.rememberedigest(); }

    // ---- Allocation engine ----
    void Initialize(Asolution &onesolution, bool first, bool widen = true);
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
    // Writes the result file named outfilename4 (opened before planning, or
    // now), replacing it only once complete and once `beforeplacing`, when
    // given, has returned; if that throws, the old result stays.
    void WriteOutput(Asolution &onesolution, const std::function<void()> &beforeplacing = {});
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
        return rule().needsmaintenance(car, cartype, duration);
    }

private:
    CarSetArray candidates{}; // scratch of the plain allocation pass
    CarSetArray mincostset{};
    std::vector<std::uint64_t> rentkeys; // scratch of the fast allocation pass

    // The incremental evaluation of trials on tempsolution or tempforbuy.
    trialengine engine{carsdata};
    // With more than one thread: the engines that evaluate trials beside it.
    std::unique_ptr<trialcrew> crew;
    // The crew being built on a thread of its own while the problem is read
    // into its lists and first allocated: starting its threads and clearing
    // its engines takes milliseconds.
    std::future<std::unique_ptr<trialcrew>> crewbuilt;
    int crewfor = 0; // the thread count crewbuilt was started for
    bool wantscrew() const { return threads > 1 && !referencemode; }
    void startcrew();
    std::unique_ptr<trialcrew> takecrew();
    // Rent trials evaluated ahead of the iteration that takes them, by entry
    // name: each with the iteration it was evaluated for (the rent set's size
    // with it), its total and the positions its plan serves. Valid until a
    // winner.
    struct rentahead {
        int iteration = 0;
        std::int64_t total = 0;
        std::vector<std::uint64_t> served;
    };
    std::unordered_map<std::uint64_t, std::vector<rentahead>> rentsahead;
    // The list of the plan the rent decision improves.
    const listindex *rententries = nullptr;
    int iterationsleft = 0; // iterations of the rent decision after this one
    int rentseen = 0;       // iterations taken with a crew in this rent decision
    int rentwinners = 0;    // of those, with a winner
    int rentreach = 0; // trials the next batch takes past the iteration in hand (0: start again)
    static constexpr int kMinRentAheadPerThread = 2;
    static constexpr int kMaxRentAheadPerThread = 16;
    std::vector<trialcrew::aheadtrial> aheadtrials;    // scratch of planrentsahead
    std::vector<int> aheadat;                          // its iterations, after the one in hand
    std::vector<std::vector<int>> aheadalso;           // per iteration: the targets passed
    std::vector<std::vector<int>> aheadrecur;          // per trial: the later iterations trying it
    std::unordered_map<std::uint64_t, int> aheadnames; // scheduled in the round: its trial
    // Per iteration while no winner has recounted the unallocated entries:
    // the positions named like its target, once known.
    std::vector<std::vector<int>> targetsnamed;
    std::vector<char> targetsknown;
    // Purchase totals evaluated ahead, by the `processed` count of the
    // iteration they belong to; valid until a purchase is kept.
    std::unordered_map<int, std::int64_t> ahead;
    long long unusedahead = 0;  // evaluated ahead and dropped
    long long leftoutahead = 0; // rent trials of a batch left out past its winner
    int aheadreach = 1;         // purchases the next batch evaluates ahead
    int purchasesseen = 0;      // purchase trials taken with a crew in this buy decision
    int purchaseskept = 0;      // of those, kept
    static constexpr int kMaxAheadPerThread = 32;
    void restartreach();
    std::vector<int> aheadfor; // scratch of planahead
    std::vector<trialcrew::purchase> aheadbuys;
    std::vector<std::int64_t> aheadtotals;
    // A purchase the rent heuristic judged: the total its rent decision
    // ended on, the trials that took, and the rent set its plan is the
    // allocation with (planned elements).
    struct judgement {
        std::int64_t total = 0;
        long long trials = 0;
        int planned = 0;
        std::vector<rentstruct> rentset;
        bool used = false;
    };
    // The rent heuristic's judgements by type and purchase day, valid until
    // a purchase is kept; the one last used.
    std::unordered_map<std::int64_t, judgement> judged;
    judgement lastjudged;
    std::vector<std::int64_t> aheadkeys; // scratch of planjudged
    std::vector<judgement> aheadjudged;
    std::vector<char> aheadran;
    static constexpr int kMaxJudgedPerThread = 8;
    // Progress on a terminal's standard error while planning runs long.
    progressmeter progress;

    // The rent decision's rented entries: positions in the improved plan's
    // list, recounted when a trial has replaced the plan (planchanged).
    std::vector<int> unallocated;
    bool planchanged = true;

    allocationrule rule() const { return allocationrule(carsdata, subsallow); }
    void readproblem(OrderListClass &OrderList);
    void takeanswers(const Answers &answers);
    void preparefiles();
    bool filesprepared = false;
    static void setshop(Asolution &onesolution, int glmcap);
    void rentiterations(Asolution &onesolution, bool report);
    int countunallocated(Asolution &onesolution);
    // The overlap walk back from the entry at `position` of the plan's list.
    void overlapat(const listindex &entries, int position, ovlsetarray &ovlset,
                   int &numoverlap) const;
    void referencegenerate(Asolution &onesolution, const ovlsetarray &ovlset, int numoverlap,
                           int numrent);
    void fastgenerate(Asolution &onesolution, const ovlsetarray &ovlset, int numoverlap,
                      int numrent);
    void aheadgenerate(Asolution &onesolution, const ovlsetarray &ovlset, int numoverlap,
                       int numrent);
    bool servestarget(const std::vector<std::uint64_t> &served, int iteration);
    const std::vector<int> &targetpositions(int iteration);
    const rentahead *validahead(const rentstruct &named, int iteration);
    bool takeahead(const rentstruct &named, int iteration, std::int64_t &total);
    void planrentsahead(const ovlsetarray &ovlset, int numoverlap, int iteration, int from,
                        std::int64_t winbelow);
    void collectahead(const ovlsetarray &ovlset, int numoverlap, int iteration, int from,
                      int further);
    void droprentsahead();
    // A winner is kept in the engine only: the plan it improves takes its
    // totals at once and its whole plan once, when a commit would change the
    // base or the decision ends (applywinner).
    void keepunapplied(Asolution &onesolution);
    void keepcommitted(Asolution &onesolution);
    void markunapplied(Asolution &onesolution);
    void applywinner();
    Asolution *unapplied = nullptr;
    // The solution the engine plans rent trials on: tempsolution, or
    // tempforbuy where the rent decision takes the buy decision's base.
    Asolution *rentscratch = &tempsolution;
    bool purchasebase = false; // the engine holds the buy decision's last base
    // Makes the allocation of `work`, attached to the engine and freshly
    // initialised, the engine's base, costed here.
    void startbase(Asolution &work);
    void startpurchases(bool incremental);
    // Whether the buy decision judges purchases with the engine against one
    // logged allocation, which also becomes the best plan's first one.
    bool purchasesonbase() const;
    int purchasetype(int onumber, bool incremental);
    bool buycar(int type);
    void keeppurchase(int type, bool incremental);
    void undopurchase(int type, bool incremental);
    void finishpurchases(bool incremental);
    std::int64_t plainpurchase(bool rentheuristic);
    std::int64_t rememberedpurchase(int type);
    std::int64_t fastpurchase(int type, int processed, int iteration,
                              const std::vector<int> &rented);
    void planahead(int type, int processed, int iteration, const std::vector<int> &rented);
    // Calls visit(p, purchase) for the purchases of the iterations after
    // this one while every purchase between is undone, until visit returns
    // false or the list ends.
    void purchasesahead(int processed, int iteration, const std::vector<int> &rented, int inhand,
                        const std::function<bool(int, const trialcrew::purchase &)> &visit);
    std::int64_t judgedpurchase(int type, int processed, int iteration,
                                const std::vector<int> &rented);
    void planjudged(int type, int processed, int iteration, const std::vector<int> &rented);
    bool rentonbase(trialengine &base, const listindex &entries,
                    const std::function<bool()> &wanted, judgement &out) const;
    void keepjudged();
    void dropahead();
};
