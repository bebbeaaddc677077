#include "company.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <ostream>
#include <system_error>

#include <unistd.h>

#include "dialogue.h"
#include "memorycheck.h"
#include "progress.h"
#include "resultwriter.h"
#include "summary.h"

namespace {

// keyword(a,b,c) and a line end, in decimal as printf's %lld writes it; a
// result holds a line per entry, and formatting each through printf cost as
// much as reading the problem.
void appendline(std::string &text, const char *keyword, long long a, long long b, long long c) {
    char line[96];
    char *at = line;
    for (const char *k = keyword; *k != '\0'; ++k)
        *at++ = *k;
    const long long values[] = {a, b, c};
    char separator = '(';
    for (const long long value : values) {
        *at++ = separator;
        at = std::to_chars(at, line + sizeof line, value).ptr;
        separator = ',';
    }
    *at++ = ')';
    *at++ = '\n';
    text.append(line, static_cast<std::size_t>(at - line));
}

} // namespace

// ======================= Run driver =======================

void companyclass::readproblem(OrderListClass &OrderList) {
    filereader.ReadFile(FileName, glob, carsdata, OrderList, subs);
}

void companyclass::setshop(Asolution &onesolution, int glmcap) {
    onesolution.maintshop.Maintenance = glmcap > 0;
}

void companyclass::Run(std::istream &in, std::ostream &out, bool terminal) {
    const Answers answers = askanswers(in, out, terminal);
    takeanswers(answers);
    preparefiles();
    out << "Running...\n" << std::flush;
    const Summary summary = Solve(answers);
    if (::isatty(STDERR_FILENO)) {
        out << std::flush;
        std::fputs(formatsummary(summary).c_str(), stderr);
        std::fflush(stderr);
    }
    char timing[96];
    std::snprintf(timing, sizeof timing, "The time was: %f\n Press any key",
                  static_cast<std::int32_t>(summary.millis) * 0.001);
    out << timing << std::flush;
    printstats();
}

void companyclass::takeanswers(const Answers &answers) {
    const auto fits = [](const std::string &name, const char *what) {
        if (name.size() > static_cast<std::size_t>(kMaxFileName))
            throw InputError(std::string("The ") + what + " file name is longer than " +
                             std::to_string(kMaxFileName) + " characters.");
        if (name.find('\0') != std::string::npos)
            throw InputError(std::string("The ") + what +
                             " file name holds a zero byte, which no file name can hold.");
    };
    fits(answers.problem, "problem");
    fits(answers.result, "result");
    std::memcpy(FileName, answers.problem.c_str(), answers.problem.size() + 1);
    std::memcpy(outfilename4, answers.result.c_str(), answers.result.size() + 1);
    size = answers.size;
    type = answers.type;
    buytype = answers.buytype;
}

// Whatever stops a run for its files does so here, before planning starts:
// the problem is read and checked whole, its entries are weighed against the
// memory the run can get, and the result file, when there is one, is opened.
void companyclass::preparefiles() {
    if (filesprepared)
        return;
    filereader.entriesfit = entriesshortfall;
    const long long entries = filereader.CountEntries(FileName, glob, carsdata, subs);
    checkmemory(FileName, entries);
    if (outfilename4[0] != '\0')
        result.open(outfilename4, &filereader.identity());
    filesprepared = true;
}

void companyclass::Load(const Answers &answers) {
    takeanswers(answers);
    preparefiles();
    // Only once the problem has been weighed against the memory: the crew's
    // threads take memory that the read-time checks do not count on.
    startcrew();
    readproblem(tempsolution.OrderList);
    readproblem(bestsolution.OrderList);
}

Summary companyclass::Solve(const Answers &answers,
                            const std::function<void(const Summary &)> &alsowrite) {
    Load(answers);
    planstart = clockmillis();
    progress.stopat(planlimit >= 0 ? planstart + planlimit : 0);
    if (showprogress)
        progress.start();
    Plan(answers.subschar);
    progress.end();
    const long end = clockmillis();
    Summary summary = figuresof(*this).summary;
    summary.millis = end - planstart;
    const auto others = [&] {
        if (alsowrite)
            alsowrite(summary);
    };
    if (!answers.result.empty())
        WriteOutput(bestsolution, others);
    else
        others();
    return summary;
}

void companyclass::printstats() const {
    reportstats(planstats{trials,
                          engine.trialsteps() + (crew ? crew->trialsteps() : 0),
                          engine.replays() + (crew ? crew->replays() : 0),
                          bestsolution.OrderList.getnumorder(),
                          {phasemillis[0] - planstart, phasemillis[1] - phasemillis[0],
                           phasemillis[2] - phasemillis[1]},
                          unusedahead + (crew ? crew->purchasesleftover() : 0),
                          crew ? crew->threads() : 1});
}

// The phases in their fixed order. Substitution is switched on only after the
// buy phase, so the first allocation and every buy trial use requested types.
void companyclass::Plan(char subschar) {
    setshop(bestsolution, glob.glmcap);
    setshop(tempsolution, glob.glmcap);
    Initialize(bestsolution, true);
    Initialize(tempsolution, true);
    // Both lists are read from one file: the second takes the first's sorted
    // order instead of being sorted again.
    const bool alike = tempsolution.OrderList.sameorderdata(bestsolution.OrderList);
    bestsolution.OrderList.sort();
    if (alike)
        tempsolution.OrderList.takeorderdata(bestsolution.OrderList);
    else
        tempsolution.OrderList.sort();
    numrent = 0;
    buy = false;
    for (int i = 1; i <= carsdata[0].RType; ++i)
        if (carsdata[i].Maxbuy != 0)
            buy = true;
    // The engine's first base for the purchases is this allocation too.
    if (!buy || !purchasesonbase())
        Allocate(bestsolution, rentset.data(), numrent);
    crew = takecrew();
    phasemillis[0] = clockmillis();
    if (buy)
        buydecision();
    phasemillis[1] = clockmillis();
    subsallow = isletter(subschar, 'a');
    rentdecision(bestsolution);
    phasemillis[2] = clockmillis();
}

namespace {

// A crew of `threads`, or none where the system gives no second thread or
// not the memory for the crew (a limit on the process): the plan is the same
// on any number of threads, so the run goes on with what it got.
std::unique_ptr<trialcrew> buildcrew(int threads, const CarArray &cars) {
    try {
        auto crew = std::make_unique<trialcrew>(threads, cars);
        if (crew->threads() > 1)
            return crew;
    } catch (const std::system_error &) {
    } catch (const std::bad_alloc &) {
    }
    return nullptr;
}

} // namespace

// The crew reads the car types only once it follows the engine, so it may
// be built while they are read.
void companyclass::startcrew() {
    // Where no thread could start beside the planner, neither the thread
    // that builds the crew nor its first follower takes the room it needs.
    if (!wantscrew() || crewbuilt.valid() || !roomforthread())
        return;
    crewfor = threads;
    try {
        crewbuilt = std::async(std::launch::async, [count = threads, &cars = carsdata] {
            return buildcrew(count, cars);
        });
    } catch (const std::system_error &) {
        // No thread to build it on: takecrew builds it.
    }
}

std::unique_ptr<trialcrew> companyclass::takecrew() {
    std::unique_ptr<trialcrew> built = crewbuilt.valid() ? crewbuilt.get() : nullptr;
    if (!wantscrew() || (built == nullptr && !roomforthread()))
        return nullptr;
    if (built == nullptr || crewfor != threads)
        built = buildcrew(threads, carsdata);
    return built;
}

// ======================= Initialisation =======================

// Resets a solution to its state before allocation: own cars free from day 0
// with full allowance, bought cars from their purchase records, the shop
// empty, every entry unserved. The first call also clears the purchases and
// widens each entry's acceptable types by the substitution pairs, unless
// `widen` says they already are.
void companyclass::Initialize(Asolution &onesolution, bool first, bool widen) {
    const int types = carsdata[0].RType;
    onesolution.numofbuy[0] = types;
    for (int i = 1; i <= types; ++i) {
        if (first) {
            onesolution.newcars[i][0].LeftTime = 0;
            onesolution.numofbuy[i] = 0;
        }
        const int stock = carsdata[i].Stock;
        const int own = stock - onesolution.newcars[i][0].LeftTime;
        for (int j = 1; j <= own; ++j)
            onesolution.cars[i][j] = CarStatType{carsdata[i].Utime, 0, 0};
        for (int j = own + 1; j <= stock; ++j)
            onesolution.cars[i][j] = onesolution.newcars[i][j - own];
    }
    if (onesolution.maintshop.Maintenance)
        onesolution.maintshop.setavailcap(0, glob.glmcap);
    OrderListClass &list = onesolution.OrderList;
    for (list.gotohead(); !list.last(); list.gotonext()) {
        list.Current->alloc = false;
        list.Current->allocatedcar = ACar{};
    }
    if (!first || !widen)
        return;
    for (int p = 1; p <= subs[0].Rtype1; ++p)
        for (list.gotohead(); !list.last(); list.gotonext())
            if (list.Current->car[1] == subs[p].Rtype1 && list.Current->car[0] < kMaxReqTypes)
                list.Current->car[++list.Current->car[0]] = subs[p].Rtype2;
}

// ======================= Allocation pass =======================

// Serves every entry in list order with its cheapest feasible car, passing
// over the entries named in the rent set.
void companyclass::Allocate(Asolution &onesolution, const rentstruct *rentset, int numrent) {
    OrderListClass &list = onesolution.OrderList;
    if (referencemode) {
        for (list.gotohead(); !list.last(); list.gotonext()) {
            orderstruct *entry = list.Current;
            CheckFeasible(onesolution, candidates, entry->car.data(), entry->sttime,
                          entry->endtime - entry->sttime);
            if (candidates[0].CarID > 0 && !inrentset(entry, rentset, numrent))
                AllocCar(onesolution, candidates, entry);
        }
        return;
    }
    // The candidate search has no side effect, so a rented entry skips it.
    const allocationrule chooser = rule();
    rentkeys.clear();
    for (int k = 1; k <= numrent; ++k)
        rentkeys.push_back(entrykey(rentset[k].onumber, rentset[k].index));
    std::sort(rentkeys.begin(), rentkeys.end());
    StepLog log;
    Choice choice;
    for (list.gotohead(); !list.last(); list.gotonext()) {
        orderstruct *entry = list.Current;
        if (numrent > 0 && std::binary_search(rentkeys.begin(), rentkeys.end(),
                                              entrykey(entry->onumber, entry->index)))
            continue;
        const EntryView view = viewof(entry);
        if (chooser.choose(onesolution, view, choice)) {
            chooser.commit(onesolution, choice, view, log);
            allocationrule::markentry(entry, log);
        }
    }
}

// Candidates are the cars of the searched types free by `endtime` (the entry's
// start day), in type-list then car-number order. With the shop on, a car
// short of allowance stays only if a maintenance run fits in its idle days.
void companyclass::CheckFeasible(Asolution &onesolution, CarSetArray &CarSet, const int *car,
                                 int endtime, int duration) {
    int count = 0;
    const allocationrule chooser = rule();
    const int searched = subsallow ? car[0] : 1;
    for (int s = 1; s <= searched; ++s) {
        const int t = car[s];
        for (int n = 1; n <= carsdata[t].Stock; ++n) {
            const CarStatType &state = onesolution.cars[t][n];
            if (state.AvailableTime > endtime || count == kMaxCandidates)
                continue;
            const bool maint =
                onesolution.maintshop.Maintenance && chooser.needsmaintenance(state, t, duration);
            const CarAttrib &attrib = carsdata[t];
            if (maint && !onesolution.maintshop.maintfeasible(attrib.Mcap, attrib.Mtime,
                                                              state.AvailableTime, endtime - 1))
                continue;
            CarSet[++count] = AllocCarStruct{t, n, chooser.servingcost(t, duration, maint)};
        }
    }
    CarSet[0].CarID = count;
}

// Least cost, then least allowance left, then the earliest candidate.
void companyclass::AllocCar(Asolution &onesolution, const CarSetArray &CarSet,
                            orderstruct *target) {
    const int count = CarSet[0].CarID;
    std::int64_t least = CarSet[1].alloccost;
    for (int k = 2; k <= count; ++k)
        least = std::min(least, CarSet[k].alloccost);
    int gathered = 0;
    for (int k = 1; k <= count; ++k)
        if (CarSet[k].alloccost == least)
            mincostset[++gathered] = CarSet[k];
    mincostset[0].CarID = gathered;
    int chosen = 1;
    for (int k = 2; k <= gathered; ++k) {
        const CarStatType &best =
            onesolution.cars[mincostset[chosen].CarID][mincostset[chosen].number];
        const CarStatType &other = onesolution.cars[mincostset[k].CarID][mincostset[k].number];
        if (other.LeftTime < best.LeftTime)
            chosen = k;
    }
    const AllocCarStruct &pick = mincostset[chosen];
    const CarAttrib &attrib = carsdata[pick.CarID];
    CarStatType &state = onesolution.cars[pick.CarID][pick.number];
    const ACar named{pick.CarID, pick.number, target->onumber};
    const int duration = target->endtime - target->sttime;
    if (onesolution.maintshop.Maintenance && rule().needsmaintenance(state, pick.CarID, duration)) {
        onesolution.maintshop.maintalloc(named, attrib.Mcap, state.AvailableTime,
                                         target->sttime - 1, attrib.Mtime);
        state.LeftTime = attrib.Utime;
    }
    target->alloc = true;
    target->allocatedcar = named;
    state.AvailableTime = target->endtime;
    state.LeftTime = std::max(state.LeftTime - duration, 0);
    state.CostIncurred += pick.alloccost;
}

bool companyclass::inrentset(const orderstruct *target, const rentstruct *rentset,
                             int numrent) const {
    for (int k = 1; k <= numrent; ++k)
        if (rentset[k].onumber == target->onumber && rentset[k].index == target->index)
            return true;
    return false;
}

// ======================= Rent decision =======================

// The plain rules' count of the plan's unallocated entries.
int companyclass::countunallocated(Asolution &onesolution) {
    if (unapplied == &onesolution)
        return engine.unservedinbase(unallocated, kMaxRentSet);
    onesolution.positions().unallocated(unallocated);
    return static_cast<int>(unallocated.size());
}

void companyclass::rentdecision(Asolution &onesolution) {
    rentiterations(onesolution, true);
}

// For each unallocated entry in turn, tries renting instead each earlier
// entry within the search window, and keeps the cheapest strictly better plan.
// The unallocated entries are recounted only when a trial has replaced the plan.
void companyclass::rentiterations(Asolution &onesolution, bool report) {
    ovlsetarray ovlset{};
    int numoverlap = 0;
    numrent = 0;
    ComputeCost(onesolution);
    // The buy decision's last base is the allocation this decision starts
    // from, where the plan is the best one and substitution is as it was.
    const bool frompurchases = purchasebase && &onesolution == &bestsolution && engine.attached() &&
                               engine.substitutes() == subsallow;
    purchasebase = false;
    if (frompurchases)
        rentscratch = &tempforbuy;
    else
        engine.detach();
#ifdef FLEETPLAN_CHECKS
    // The kept base must be the allocation of the solution as set up again.
    if (frompurchases)
        engine.checkbase();
#endif
    const listindex &entries = onesolution.positions();
    rententries = &entries;
    rentseen = 0;
    rentwinners = 0;
    int totalnumrent = countunallocated(onesolution);
    planchanged = false;
    for (int j = 1; j <= totalnumrent && numrent < kMaxRentSet; ++j) {
        if (report)
            progress.report("Rent decision", j, std::min(totalnumrent, kMaxRentSet));
        else
            progress.checkstop();
        if (numrent < static_cast<int>(unallocated.size())) {
            overlapat(entries, unallocated[numrent], ovlset, numoverlap);
            ++numrent;
            iterationsleft = totalnumrent - j;
            generate(onesolution, ovlset, numoverlap, numrent);
        }
        if (planchanged)
            totalnumrent = countunallocated(onesolution);
        planchanged = false;
    }
    droprentsahead();
    applywinner();
    if (engine.attached())
        Initialize(*rentscratch, false);
    engine.detach();
    rentscratch = &tempsolution;
}

// Walks back from the target until `size` earlier entries of its requested
// type that end before it starts have been passed; the target comes last.
void companyclass::findoverlap(Asolution &onesolution, orderstruct *target, ovlsetarray &ovlset,
                               int &numoverlap) {
    const listindex &entries = onesolution.positions();
    overlapat(entries, entries.positionof(target), ovlset, numoverlap);
}

void companyclass::overlapat(const listindex &entries, int position, ovlsetarray &ovlset,
                             int &numoverlap) const {
    numoverlap = 0;
    int window = 1;
    const orderstruct *target = entries.at(position);
    const bool required = isletter(type, 'r');
    for (int k = position - 1; k >= 0; --k) {
        const orderstruct *entry = entries.at(k);
        if (!required || inreqtype(target->car.data(), entry->car.data()))
            ovlset[++numoverlap] = rentstruct{entry->onumber, entry->index};
        if (entry->car[1] == target->car[1] && entry->endtime < target->sttime)
            ++window;
        if (window > size || numoverlap == kMaxOverlap - 1)
            break;
    }
    ovlset[++numoverlap] = rentstruct{target->onumber, target->index};
}

bool companyclass::inreqtype(const int *target, const int *searchreq) const {
    for (int k = 1; k <= target[0]; ++k)
        if (searchreq[1] == target[k])
            return true;
    for (int k = 1; k <= searchreq[0]; ++k)
        if (target[1] == searchreq[k])
            return true;
    return false;
}

// Each candidate is tried as the rent set's newest element; only a strictly
// cheaper plan replaces the current one, so the nearest candidate wins ties.
void companyclass::generate(Asolution &onesolution, const ovlsetarray &ovlset, int numoverlap,
                            int numrent) {
    if (referencemode)
        referencegenerate(onesolution, ovlset, numoverlap, numrent);
    else
        fastgenerate(onesolution, ovlset, numoverlap, numrent);
}

// The plain rules: every candidate planned on a freshly initialised tempsolution.
void companyclass::referencegenerate(Asolution &onesolution, const ovlsetarray &ovlset,
                                     int numoverlap, int numrent) {
    bool better = false;
    int chosen = 0;
    Initialize(tempsolution, false);
    for (int i = 1; i <= numoverlap - 1; ++i) {
        rentset[numrent] = ovlset[i];
        Allocate(tempsolution, rentset.data(), numrent);
        ComputeCost(tempsolution);
        ++trials;
        if (tempsolution.totalcost < onesolution.totalcost) {
            setbest(onesolution, tempsolution);
            chosen = i;
            better = true;
            planchanged = true;
        }
        Initialize(tempsolution, false);
    }
    rentset[numrent] = better ? ovlset[chosen] : ovlset[numoverlap];
}

// The engine: every candidate evaluated against the logged base allocation,
// a winner's whole plan written into the scratch plan and copied, and the rent
// set's new element made part of the base.
void companyclass::fastgenerate(Asolution &onesolution, const ovlsetarray &ovlset, int numoverlap,
                                int numrent) {
    if (!engine.attached()) {
        rentscratch = &tempsolution;
        engine.attach(tempsolution, subsallow);
        Initialize(tempsolution, false);
        startbase(tempsolution);
        if (crew)
            crew->fallbehind();
    }
    // A single candidate is planned here: evaluating the next iterations'
    // single candidates ahead cost more in waiting for the threads than it
    // gained (a search window of 0 or less).
    if (crew && numoverlap - 1 >= 2) {
        aheadgenerate(onesolution, ovlset, numoverlap, numrent);
        return;
    }
    bool better = false;
    int chosen = 0;
    for (int i = 1; i <= numoverlap - 1; ++i) {
        progress.checkstop();
        ++trials;
        if (engine.evaluaterent(ovlset[i]) < onesolution.totalcost) {
            keepunapplied(onesolution);
            chosen = i;
            better = true;
        }
        engine.takeback();
    }
    const rentstruct added = better ? ovlset[chosen] : ovlset[numoverlap];
    rentset[numrent] = added;
    // The plan improved keeps the last winner's allocation.
    if (!better && engine.servesname(added))
        applywinner();
    if (!crew) {
        engine.commitrent(added);
        return;
    }
    crew->commitrent(engine, added);
    ++rentseen;
    if (better) {
        ++rentwinners;
        droprentsahead();
    }
}

// The same choice with a crew: the first of the least totals below the
// plan's, which is the one the loop above keeps last. Each total comes from
// the memo where the loop above would find it there, else from the trials
// evaluated ahead, which are remembered as that loop would remember them;
// what neither holds is evaluated ahead now, from this candidate on.
void companyclass::aheadgenerate(Asolution &onesolution, const ovlsetarray &ovlset, int numoverlap,
                                 int numrent) {
    const int count = numoverlap - 1;
    std::int64_t least = onesolution.totalcost;
    int chosen = 0;
    for (int i = 1; i <= count; ++i) {
        progress.checkstop();
        ++trials;
        std::int64_t total = 0;
        if (const auto known = engine.remembered(ovlset[i])) {
            total = *known;
        } else if (!takeahead(ovlset[i], numrent, total)) {
            planrentsahead(ovlset, numoverlap, numrent, i, onesolution.totalcost);
            [[maybe_unused]] const bool found = takeahead(ovlset[i], numrent, total);
            assert(found);
        }
        if (total < least) {
            least = total;
            chosen = i;
        }
    }
    const rentstruct added = chosen != 0 ? ovlset[chosen] : ovlset[numoverlap];
    rentset[numrent] = added;
    ++rentseen;
    if (chosen == 0 && engine.servesname(added))
        applywinner();
    // The winner's trial joins the base as the target's would (from the
    // steps the follower that ran it kept, else by running it again), and
    // the plan takes its totals from there.
    crew->commitrent(engine, added);
    if (chosen == 0)
        return;
    keepcommitted(onesolution);
    assert(onesolution.totalcost == least);
    ++rentwinners;
    // It changes the base the later iterations were evaluated against.
    droprentsahead();
}

// Whether a plan serving the positions `served` serves the target of
// iteration `iteration`.
bool companyclass::servestarget(const std::vector<std::uint64_t> &served, int iteration) {
    return anypositionbit(served, targetpositions(iteration));
}

// The positions named like the target of iteration `iteration` (the rent
// set's size with it) while no winner has recounted the unallocated entries.
const std::vector<int> &companyclass::targetpositions(int iteration) {
    const std::size_t slot = static_cast<std::size_t>(iteration);
    if (targetsnamed.size() <= slot) {
        targetsnamed.resize(slot + 1);
        targetsknown.resize(slot + 1, 0);
    }
    std::vector<int> &positions = targetsnamed[slot];
    if (targetsknown[slot] != 0)
        return positions;
    const listindex &entries = *rententries;
    const orderstruct *target = entries.at(unallocated[slot - 1]);
    const Span span = entries.spanof(rentstruct{target->onumber, target->index});
    positions.clear();
    for (int k = span.first; k <= span.last; ++k)
        if (entries.at(k)->onumber == target->onumber && entries.at(k)->index == target->index)
            positions.push_back(k);
    targetsknown[slot] = 1;
    return positions;
}

// A trial's plan stays the same while every target added since it was
// evaluated is unallocated in it; of those evaluated for `iteration` or
// before, only the latest can hold (an earlier one's plan, unchanged by
// the targets since, would be the latest one's too).
const companyclass::rentahead *companyclass::validahead(const rentstruct &named, int iteration) {
    const auto found = rentsahead.find(entrykey(named.onumber, named.index));
    if (found == rentsahead.end())
        return nullptr;
    const rentahead *latest = nullptr;
    for (const rentahead &result : found->second)
        if (result.iteration <= iteration &&
            (latest == nullptr || result.iteration > latest->iteration))
            latest = &result;
    if (latest == nullptr)
        return nullptr;
    for (int k = latest->iteration; k < iteration; ++k)
        if (servestarget(latest->served, k))
            return nullptr;
    return latest;
}

// Takes the trial renting `named` in iteration `iteration` from those
// evaluated ahead into the memo, if one holds; those evaluated for this
// iteration or before are spent either way.
bool companyclass::takeahead(const rentstruct &named, int iteration, std::int64_t &total) {
    const auto found = rentsahead.find(entrykey(named.onumber, named.index));
    if (found == rentsahead.end())
        return false;
    const rentahead *valid = validahead(named, iteration);
    std::vector<rentahead> &results = found->second;
    bool taken = false;
    for (auto it = results.begin(); it != results.end();) {
        if (it->iteration > iteration) {
            ++it;
            continue;
        }
        if (&*it == valid) {
            total = it->total;
            engine.remembertotal(named, it->total, std::move(it->served));
            taken = true;
        } else {
            ++unusedahead;
        }
        it = results.erase(it);
    }
    if (results.empty())
        rentsahead.erase(found);
    return taken;
}

// The trials of this iteration from candidate `from` on that neither the
// memo nor the trials evaluated ahead hold, and those of the next
// iterations, each as it comes while every iteration between has no winner
// (its target then rented too), up to the reach; all evaluated side by side
// against the engine's base in one batch. A trial of this batch that a
// later iteration tries too and whose plan serves a target passed between
// is evaluated again for that iteration by the thread that found it, in
// the same batch. A remembered trial taken to hold may likewise turn out to
// have served a target between: that iteration then misses it and
// evaluates it in a batch of its own, with the iterations after it, rather
// than a second batch here whose few trials would cost more in handing them
// out than they take.
void companyclass::planrentsahead(const ovlsetarray &ovlset, int numoverlap, int iteration,
                                  int from, std::int64_t winbelow) {
    const int threads = crew->threads();
    if (rentreach == 0)
        rentreach = kMinRentAheadPerThread * threads;
    int further = std::min({iterationsleft, kMaxRentSet - iteration,
                            static_cast<int>(unallocated.size()) - iteration});
    // An iteration further ahead is less likely to be reached before a
    // winner: no further than half as far again as the iterations each
    // winner has come after so far.
    if (rentwinners > 0)
        further = std::min(further, std::max(1, 3 * rentseen / (2 * rentwinners)));
    collectahead(ovlset, numoverlap, iteration, from, further);
    if (!aheadtrials.empty()) {
        for (std::size_t k = 0; k < aheadtrials.size(); ++k) {
            aheadtrials[k].alsorented = &aheadalso[static_cast<std::size_t>(aheadat[k])];
            for (const int d : aheadrecur[k])
                aheadtrials[k].later.push_back({d, &aheadalso[static_cast<std::size_t>(d)]});
        }
        crew->evaluateahead(engine, aheadtrials.data(), static_cast<int>(aheadtrials.size()),
                            winbelow);
        for (std::size_t k = 0; k < aheadtrials.size(); ++k) {
            trialcrew::aheadtrial &t = aheadtrials[k];
            if (!t.evaluated) {
                ++leftoutahead;
                continue;
            }
            std::vector<rentahead> &results = rentsahead[entrykey(t.named.onumber, t.named.index)];
            results.push_back(rentahead{iteration + aheadat[k], t.total, std::move(t.served)});
            if (t.again >= 0)
                results.push_back(
                    rentahead{iteration + aheadrecur[k][static_cast<std::size_t>(t.again)],
                              t.againtotal, std::move(t.againserved)});
        }
    }
    // Until the first winner no trial evaluated ahead is lost, so the reach
    // grows; after it, most trials further ahead than a few a thread were
    // lost at the next winner, and fewer batches did not make up for them.
    if (rentwinners == 0)
        rentreach = std::min(2 * rentreach, kMaxRentAheadPerThread * threads);
}

// The batch of planrentsahead: the trials to evaluate into aheadtrials and
// aheadat, each iteration's targets passed into aheadalso; it stops at the
// first iteration that fills the reach, or after `further` iterations.
void companyclass::collectahead(const ovlsetarray &ovlset, int numoverlap, int iteration, int from,
                                int further) {
    aheadtrials.clear();
    aheadat.clear();
    aheadrecur.clear();
    aheadnames.clear();
    aheadalso.resize(1);
    aheadalso[0].clear();
    const auto schedule = [&](const rentstruct &named, int d) {
        const auto index = static_cast<int>(aheadtrials.size());
        if (!aheadnames.emplace(entrykey(named.onumber, named.index), index).second)
            return;
        trialcrew::aheadtrial t;
        t.named = named;
        t.iteration = d;
        aheadtrials.push_back(std::move(t));
        aheadat.push_back(d);
        aheadrecur.emplace_back();
    };
    for (int i = from; i <= numoverlap - 1; ++i)
        if (!engine.remembered(ovlset[i]) && validahead(ovlset[i], iteration) == nullptr)
            schedule(ovlset[i], 0);
    ovlsetarray later{};
    int numlater = 0;
    for (int d = 1; d <= further && static_cast<int>(aheadtrials.size()) < rentreach; ++d) {
        // A target whose name stands on an entry the base serves changes the
        // base: every trial after it would plan that change again.
        const std::vector<int> &passed = targetpositions(iteration + d - 1);
        if (std::any_of(passed.begin(), passed.end(),
                        [&](int k) { return engine.servedinbase(k); }))
            break;
        if (static_cast<int>(aheadalso.size()) <= d)
            aheadalso.resize(static_cast<std::size_t>(d) + 1);
        std::vector<int> &also = aheadalso[static_cast<std::size_t>(d)];
        also = aheadalso[static_cast<std::size_t>(d) - 1];
        for (const int k : passed)
            also.insert(std::lower_bound(also.begin(), also.end(), k), k);
        overlapat(*rententries, unallocated[static_cast<std::size_t>(iteration + d - 1)], later,
                  numlater);
        for (int i = 1; i <= numlater - 1; ++i) {
            const rentstruct &named = later[i];
            if (const auto scheduled = aheadnames.find(entrykey(named.onumber, named.index));
                scheduled != aheadnames.end()) {
                aheadrecur[static_cast<std::size_t>(scheduled->second)].push_back(d);
                continue;
            }
            // The remembered plan holds while it serves none of the targets
            // passed, whose positions `also` gathers.
            const auto *served = engine.rememberedserved(named);
            if (served != nullptr && !anypositionbit(*served, also))
                continue;
            if (validahead(named, iteration + d) != nullptr)
                continue;
            schedule(named, d);
        }
    }
}

// A winner, or the end of the decision, leaves the trials evaluated ahead
// of no use.
void companyclass::droprentsahead() {
    targetsknown.assign(targetsknown.size(), 0);
    rentreach = 0;
    for (const auto &entry : rentsahead)
        unusedahead += static_cast<long long>(entry.second.size());
    rentsahead.clear();
}

// The winner just committed is the base: as keepunapplied, but for a trial
// the crew evaluated.
void companyclass::keepcommitted(Asolution &onesolution) {
    onesolution.totalcost1 = engine.baserent();
    onesolution.totalcost2 = engine.basefleet();
    markunapplied(onesolution);
}

void companyclass::keepunapplied(Asolution &onesolution) {
    engine.keepunapplied(onesolution.totalcost1, onesolution.totalcost2);
    markunapplied(onesolution);
}

// The plan holds the winner's totals, its allocation still the engine's.
void companyclass::markunapplied(Asolution &onesolution) {
    onesolution.totalcost = onesolution.totalcost1 + onesolution.totalcost2;
    unapplied = &onesolution;
    planchanged = true;
}

// The base is the last winner's plan here.
void companyclass::applywinner() {
    if (unapplied == nullptr)
        return;
    engine.applybase();
    ComputeCost(*rentscratch);
    assert(rentscratch->totalcost1 == unapplied->totalcost1 &&
           rentscratch->totalcost2 == unapplied->totalcost2);
    setbest(*unapplied, *rentscratch);
    unapplied = nullptr;
}

void companyclass::startbase(Asolution &work) {
    engine.runbase();
    ComputeCost(work);
    engine.setbasetotals(work.totalcost1, work.totalcost2);
}

// ======================= Solution copy =======================

// Carries newsolution's plan into onesolution: car states (bought positions
// as the trial left them, so they agree with the copied totals), purchases,
// allocations paired by list position, totals and shop days from the horizon
// start.
void companyclass::setbest(Asolution &onesolution, Asolution &newsolution) {
    const int types = carsdata[0].RType;
    for (int i = 1; i <= types; ++i) {
        for (int j = 1; j <= carsdata[i].Stock; ++j)
            onesolution.cars[i][j] = newsolution.cars[i][j];
        for (int j = 0; j <= newsolution.newcars[i][0].LeftTime; ++j)
            onesolution.newcars[i][j] = newsolution.newcars[i][j];
    }
    for (int i = 1; i <= newsolution.numofbuy[0]; ++i)
        onesolution.numofbuy[i] = newsolution.numofbuy[i];
    OrderListClass &to = onesolution.OrderList;
    OrderListClass &from = newsolution.OrderList;
    to.gotohead();
    from.gotohead();
    while (!to.last() && !from.last()) {
        to.Current->alloc = from.Current->alloc;
        to.Current->allocatedcar = from.Current->allocatedcar;
        if (!to.gotonext() || !from.gotonext())
            break;
    }
    onesolution.totalcost1 = newsolution.totalcost1;
    onesolution.totalcost2 = newsolution.totalcost2;
    onesolution.totalcost = newsolution.totalcost;
    onesolution.maintshop.copydays(newsolution.maintshop, glob.glsttime);
}

// ======================= Buy decision =======================

// Puts both trial lists' cursors on the first entry of the order; returns the
// type to buy for it, the last its acceptable-type list names, or 0 when
// there is no entry to try. Under the plain rules tempforbuy is unallocated
// here; the engine's base holds it allocated, so the test only applies there.
int companyclass::purchasetype(int onumber, bool incremental) {
    const int position = tempforbuy.positions().firstof(onumber);
    if (position < 0)
        return 0;
    orderstruct *entry = tempforbuy.positions().at(position);
    if (!incremental && entry->alloc)
        return 0;
    tempforbuy.OrderList.Current = entry;
    tempsolution.OrderList.Current = tempsolution.positions().at(position);
    return entry->car[entry->car[0]];
}

// The plain rules: tempforbuy planned afresh with the new car.
std::int64_t companyclass::plainpurchase(bool rentheuristic) {
    Allocate(tempforbuy, rentset.data(), numrent);
    if (rentheuristic)
        rentiterations(tempforbuy, false);
    else
        ComputeCost(tempforbuy);
    return tempforbuy.totalcost;
}

// The rent heuristic on one thread: a purchase of a type on a day already
// judged with the fleet as it is now judges alike, and was not kept then, so
// its total and trials are taken over; only a purchase judged now can be kept.
std::int64_t companyclass::rememberedpurchase(int type) {
    const int day = tempforbuy.cars[type][carsdata[type].Stock].AvailableTime;
    const std::int64_t key = purchasekey(type, day);
    if (const auto known = judged.find(key); known != judged.end()) {
        trials += known->second.trials;
        return known->second.total;
    }
    const long long before = trials;
    judgement &made = judged[key];
    made.total = plainpurchase(true);
    made.trials = trials - before;
    return made.total;
}

// The total of the purchase just made, by the engine. With a crew, the
// purchases of the iterations after this one, as they come when this one and
// every one between is undone, are evaluated too, side by side against the
// same base: a kept purchase drops those that follow it.
std::int64_t companyclass::fastpurchase(int type, int processed, int iteration,
                                        const std::vector<int> &rented) {
    if (!crew)
        return engine.evaluatepurchase(type);
    if (const auto known = ahead.find(processed); known != ahead.end()) {
        ++purchasesseen;
        const std::int64_t total = known->second;
        ahead.erase(known);
        return total;
    }
    planahead(type, processed, iteration, rented);
    return fastpurchase(type, processed, iteration, rented);
}

// The purchases of this iteration (type, just bought) and of the next ones
// while they would follow undone purchases, up to `aheadreach` (see
// purchasesahead). Purchase trials are short,
// so the reach grows from one per thread while no purchase is kept, and
// every batch pays for waking the threads less often.
void companyclass::planahead(int type, int processed, int iteration,
                             const std::vector<int> &rented) {
    aheadfor.clear();
    aheadbuys.clear();
    aheadfor.push_back(processed);
    aheadbuys.push_back(trialcrew::purchase{type, tempforbuy.cars[type][carsdata[type].Stock]});
    purchasesahead(processed, iteration, rented, type, [&](int p, const trialcrew::purchase &next) {
        if (static_cast<int>(aheadbuys.size()) >= aheadreach)
            return false;
        aheadfor.push_back(p);
        aheadbuys.push_back(next);
        return true;
    });
    aheadtotals.resize(aheadbuys.size());
    const int known = crew->evaluatepurchases(aheadbuys.data(), static_cast<int>(aheadbuys.size()),
                                              bestsolution.totalcost, aheadtotals.data());
    for (std::size_t k = 0; k < static_cast<std::size_t>(known); ++k)
        ahead[aheadfor[k]] = aheadtotals[k];
    aheadreach = std::min(2 * aheadreach, kMaxAheadPerThread * crew->threads());
}

// Kept purchases are rare: after one, the reach starts half as far again as
// the purchases each kept one has come after so far, so that most stretches
// between two kept purchases take one batch or two rather than a batch per
// doubling of the reach; with no purchase kept yet it starts at a thread's
// worth.
void companyclass::restartreach() {
    const int threads = crew ? crew->threads() : 1;
    aheadreach = purchaseskept == 0 ? threads
                                    : std::clamp(3 * purchasesseen / (2 * purchaseskept), threads,
                                                 kMaxAheadPerThread * threads);
}

// Each takes the next rented entry's last acceptable type, and a refused
// purchase passes the entry by, as the loop in buydecision does; `inhand` is
// the type of the car bought for this iteration, which the fleet they meet
// does not hold.
void companyclass::purchasesahead(
    int processed, int iteration, const std::vector<int> &rented, int inhand,
    const std::function<bool(int, const trialcrew::purchase &)> &visit) {
    const listindex &best = bestsolution.positions();
    const listindex &trial = tempforbuy.positions();
    const int count = static_cast<int>(rented.size());
    for (int p = processed + 1, j = iteration + 1; j <= count && p < count; ++p, ++j) {
        const int decorder = best.at(rented[static_cast<std::size_t>(p)])->onumber;
        const int position = decorder != 0 ? trial.firstof(decorder) : -1;
        if (position < 0)
            return; // the loop stays on this entry without a trial from here on
        const orderstruct *entry = trial.at(position);
        const int t = entry->car[entry->car[0]];
        const int held = t == inhand ? 1 : 0;
        const CarAttrib &attrib = carsdata[t];
        if (tempforbuy.numofbuy[t] - held >= attrib.Maxbuy ||
            attrib.Stock - held + 1 > kMaxCarsPerType)
            continue;
        const trialcrew::purchase next{
            t, CarStatType{attrib.Utime, entry->sttime, purchasecost(attrib, entry->sttime)}};
        if (!visit(p, next))
            return;
    }
}

// With the rent heuristic, a purchase is judged by a whole rent decision on
// the plan with it. With a crew, that decision runs on a follower whose base
// is that plan, and the purchases of the next iterations, as they come while
// this one and every one between is undone, are judged beside it. The same
// type bought on the same day judges alike while the fleet is unchanged.
std::int64_t companyclass::judgedpurchase(int type, int processed, int iteration,
                                          const std::vector<int> &rented) {
    const int day = tempforbuy.cars[type][carsdata[type].Stock].AvailableTime;
    const std::int64_t key = purchasekey(type, day);
    auto known = judged.find(key);
    if (known == judged.end()) {
        planjudged(type, processed, iteration, rented);
        known = judged.find(key);
    }
    known->second.used = true;
    lastjudged = known->second;
    trials += lastjudged.trials;
    return lastjudged.total;
}

// Purchases judged side by side take as long as a rent decision each. A
// purchase that would be kept leaves out the ones after it, or stops them
// where they are, so a batch holds several per thread from the start: it
// waits for its slowest judgement once for all of them.
void companyclass::planjudged(int type, int processed, int iteration,
                              const std::vector<int> &rented) {
    aheadbuys.clear();
    aheadkeys.clear();
    const auto add = [&](const trialcrew::purchase &p) {
        const std::int64_t key = purchasekey(p.type, p.record.AvailableTime);
        if (judged.find(key) == judged.end() &&
            std::find(aheadkeys.begin(), aheadkeys.end(), key) == aheadkeys.end()) {
            aheadkeys.push_back(key);
            aheadbuys.push_back(p);
        }
        return static_cast<int>(aheadbuys.size()) < kMaxJudgedPerThread * crew->threads();
    };
    add(trialcrew::purchase{type, tempforbuy.cars[type][carsdata[type].Stock]});
    purchasesahead(processed, iteration, rented, type,
                   [&](int, const trialcrew::purchase &next) { return add(next); });
    const int count = static_cast<int>(aheadbuys.size());
    aheadjudged.assign(static_cast<std::size_t>(count), judgement{});
    const listindex &entries = tempforbuy.positions();
    const std::int64_t best = bestsolution.totalcost;
    crew->judgepurchases(
        aheadbuys.data(), count,
        [&](int k, trialengine &base, const std::function<bool()> &wanted) {
            judgement &j = aheadjudged[static_cast<std::size_t>(k)];
            if (!rentonbase(base, entries, wanted, j))
                return trialcrew::verdict::givenup;
            return j.total < best ? trialcrew::verdict::kept : trialcrew::verdict::undone;
        },
        aheadran);
    for (int k = 0; k < count; ++k)
        if (aheadran[static_cast<std::size_t>(k)] != 0)
            judged[aheadkeys[static_cast<std::size_t>(k)]] =
                std::move(aheadjudged[static_cast<std::size_t>(k)]);
}

// The rent decision of rentiterations on a plan that is the engine's base:
// the same targets, candidates, choices and trial count. A winner's plan is
// the allocation with the rent set so far, which the engine's base then is;
// a target joins the rent set without changing the plan, though the base may
// change with it (its name may stand on an entry the plan serves too), so
// the plan is the allocation with the rent set as of the last winner.
// Returns false, with `out` of no use, when it gives up as no longer wanted.
bool companyclass::rentonbase(trialengine &base, const listindex &entries,
                              const std::function<bool()> &wanted, judgement &out) const {
    out = judgement{};
    out.total = base.basetotal();
    ovlsetarray ovlset{};
    int numoverlap = 0;
    std::vector<int> unserved;
    int totalnumrent = base.unservedinbase(unserved, kMaxRentSet);
    int numrent = 0;
    for (int j = 1; j <= totalnumrent && numrent < kMaxRentSet; ++j) {
        progress.checkstop();
        if (!wanted())
            return false;
        if (numrent >= static_cast<int>(unserved.size()))
            continue;
        overlapat(entries, unserved[static_cast<std::size_t>(numrent)], ovlset, numoverlap);
        ++numrent;
        int chosen = 0;
        for (int i = 1; i <= numoverlap - 1; ++i) {
            progress.checkstop();
            ++out.trials;
            const std::int64_t total = base.evaluaterent(ovlset[i]);
            if (total < out.total) {
                out.total = total;
                chosen = i;
            }
            base.takeback();
        }
        const rentstruct added = chosen != 0 ? ovlset[chosen] : ovlset[numoverlap];
        out.rentset.push_back(added);
        base.commitrent(added);
        if (chosen != 0) {
            out.planned = numrent;
            totalnumrent = base.unservedinbase(unserved, kMaxRentSet);
        }
    }
    out.rentset.resize(static_cast<std::size_t>(out.planned));
    return true;
}

// The kept purchase's plan is the allocation with the rent set its rent
// decision's last winner left; tempforbuy is planned so and becomes the best
// plan, and the new fleet's allocation becomes the engine's base.
void companyclass::keepjudged() {
    Initialize(tempforbuy, false);
    numrent = static_cast<int>(lastjudged.rentset.size());
    std::copy(lastjudged.rentset.begin(), lastjudged.rentset.end(), rentset.begin() + 1);
    Allocate(tempforbuy, rentset.data(), numrent);
    ComputeCost(tempforbuy);
    assert(tempforbuy.totalcost == lastjudged.total);
    setbest(bestsolution, tempforbuy);
    Initialize(tempforbuy, false);
    engine.attach(tempforbuy, subsallow);
    startbase(tempforbuy);
    dropahead();
    crew->follow(engine);
}

// A kept purchase changes the base: what was evaluated ahead of it is dropped.
void companyclass::dropahead() {
    unusedahead += static_cast<long long>(ahead.size());
    ahead.clear();
    for (const auto &entry : judged)
        unusedahead += entry.second.used ? 0 : 1;
    judged.clear();
    restartreach();
}

bool companyclass::purchasesonbase() const {
    return !referencemode && !isletter(buytype, 'r');
}

// For each rented entry of the best plan in turn, tries buying one car of the
// last type its acceptable-type list names, from the entry's start day, and
// keeps the purchase only when the plan gets strictly cheaper. The allocation
// heuristic judges each purchase with the engine against one logged
// allocation of the current fleet instead of re-planning from scratch; so
// does the rent heuristic with a crew, whose rent decisions then start from
// that allocation with the car bought.
void companyclass::buydecision() {
    const bool rentheuristic = isletter(buytype, 'r');
    const bool incremental = purchasesonbase();
    // With a crew, the rent heuristic's purchases are judged side by side.
    const bool sidebyside = !referencemode && rentheuristic && crew != nullptr;
    // The engine holds the current fleet's allocation as its base.
    const bool onbase = incremental || sidebyside;
    startpurchases(onbase);
    std::vector<int> rented;
    bestsolution.positions().unallocated(rented);
    int processed = 0;
    for (int j = 1; j <= static_cast<int>(rented.size()); ++j) {
        progress.report("Buy decision", j, static_cast<int>(rented.size()));
        if (processed >= static_cast<int>(rented.size()))
            continue;
        const int decorder = bestsolution.positions().at(rented[processed])->onumber;
        const int t = decorder != 0 ? purchasetype(decorder, onbase) : 0;
        if (t == 0)
            continue;
        if (!buycar(t)) {
            ++processed;
            continue;
        }
        ++trials;
        const std::int64_t cost = incremental     ? fastpurchase(t, processed, j, rented)
                                  : sidebyside    ? judgedpurchase(t, processed, j, rented)
                                  : referencemode ? plainpurchase(rentheuristic)
                                                  : rememberedpurchase(t);
        if (cost < bestsolution.totalcost) {
            if (sidebyside) {
                keepjudged();
            } else {
                keeppurchase(t, incremental);
                judged.clear();
            }
            bestsolution.positions().unallocated(rented);
        } else {
            undopurchase(t, incremental);
            ++processed;
        }
        if (!onbase)
            Initialize(tempforbuy, false);
    }
    finishpurchases(onbase);
}

// tempforbuy initialised as a plan of its own; with the engine, its
// allocation is the base every purchase is judged against. Its entries are
// copied from the best plan, widened and sorted: reading, widening and
// sorting the same bytes again would give them in the same order.
void companyclass::startpurchases(bool incremental) {
    OrderListClass &from = bestsolution.OrderList;
    for (from.gotohead(); !from.last(); from.gotonext())
        tempforbuy.OrderList.add(from.getcurrent());
    setshop(tempforbuy, glob.glmcap);
    Initialize(tempforbuy, true, false);
    numrent = 0;
    if (!incremental) {
        ComputeCost(bestsolution);
        return;
    }
    engine.attach(tempforbuy, subsallow);
    startbase(tempforbuy);
    setbest(bestsolution, tempforbuy);
    purchasesseen = 0;
    purchaseskept = 0;
    if (crew) {
        crew->follow(engine);
        restartreach();
    }
}

// One more car of `type` in both trial plans; false, with nothing changed,
// when the type may not grow.
bool companyclass::buycar(int type) {
    ++carsdata[type].Stock;
    if (!addnewcar(tempforbuy, type)) {
        --carsdata[type].Stock;
        return false;
    }
    addnewcar(tempsolution, type);
    numrent = 0;
    return true;
}

// The purchase stays: tempforbuy becomes the best plan and, with the engine,
// the new base.
void companyclass::keeppurchase(int type, bool incremental) {
    if (incremental) {
        if (crew)
            engine.evaluatepurchase(type); // the trial is made here only now
        engine.applytrial();
        ComputeCost(tempforbuy);
        engine.commitpurchase(tempforbuy.totalcost1, tempforbuy.totalcost2);
        if (crew) {
            ++purchaseskept;
            dropahead();
            crew->follow(engine);
        }
    }
    setbest(bestsolution, tempforbuy);
}

void companyclass::undopurchase(int type, bool incremental) {
    if (incremental)
        engine.takeback();
    --carsdata[type].Stock;
    delnewcar(tempforbuy, type);
    delnewcar(tempsolution, type);
}

void companyclass::finishpurchases(bool incremental) {
    if (!incremental) {
        judged.clear();
        return;
    }
    dropahead();
    Initialize(tempforbuy, false);
    engine.restart();
    purchasebase = true;
    if (crew)
        crew->fallbehind();
}

// The new car takes car position Stock (already raised by the caller) and
// starts from the start day of the entry under the list's cursor. A purchase
// beyond Maxbuy or beyond the last car position is refused.
bool companyclass::addnewcar(Asolution &onesolution, int CarType) {
    const CarAttrib &attrib = carsdata[CarType];
    if (onesolution.numofbuy[CarType] >= attrib.Maxbuy || attrib.Stock > kMaxCarsPerType)
        return false;
    const int n = ++onesolution.newcars[CarType][0].LeftTime;
    ++onesolution.numofbuy[CarType];
    const int s = onesolution.OrderList.Current->sttime;
    const CarStatType record{attrib.Utime, s, purchasecost(attrib, s)};
    onesolution.cars[CarType][attrib.Stock] = record;
    onesolution.newcars[CarType][n] = record;
    return true;
}

// The price plus holding from the purchase day to the horizon's last day; a
// car bought for an order after the horizon is held for no day, never for a
// negative number of days that would make buying it look cheaper.
std::int64_t companyclass::purchasecost(const CarAttrib &attrib, int day) const {
    const int helddays = std::max(0, glob.glendtime - day);
    return static_cast<std::int64_t>(attrib.Cstock) * helddays + attrib.Cbuy;
}

void companyclass::delnewcar(Asolution &onesolution, int CarType) {
    --onesolution.numofbuy[CarType];
    --onesolution.newcars[CarType][0].LeftTime;
}

// ======================= Costing =======================

// Rent is charged per unserved entry at its requested type's rate; the fleet
// cost is what every car, own or bought, has incurred.
void companyclass::ComputeCost(Asolution &onesolution) {
    std::int64_t rental = 0;
    std::int64_t fleet = 0;
    for (int i = 1; i <= carsdata[0].RType; ++i)
        for (int j = 1; j <= carsdata[i].Stock; ++j)
            fleet += onesolution.cars[i][j].CostIncurred;
    OrderListClass &list = onesolution.OrderList;
    for (list.gotohead(); !list.last(); list.gotonext()) {
        const orderstruct *entry = list.Current;
        if (!entry->alloc)
            rental += static_cast<std::int64_t>(carsdata[entry->car[1]].Crent) *
                      (entry->endtime - entry->sttime);
    }
    onesolution.totalcost1 = rental;
    onesolution.totalcost2 = fleet;
    onesolution.totalcost = rental + fleet;
}

// ======================= Result file =======================

// Four sections, each closed by an empty line but the last: rent lines (by
// requested type, adjacent unserved entries of one order as one line), buy
// lines (types descending), alloc lines (by car type) and maint lines (by
// type, car and day; only with the shop on).
std::string companyclass::FormatOutput(Asolution &onesolution) {
    std::string text;
    const int types = carsdata[0].RType;
    const bool shop = onesolution.maintshop.Maintenance;
    OrderListClass &list = onesolution.OrderList;
    for (int k = 1; k <= types; ++k) {
        for (list.gotohead(); !list.last(); list.gotonext()) {
            const orderstruct *entry = list.Current;
            if (entry->alloc || entry->car[1] != k)
                continue;
            int count = 1;
            while (list.Current->next != nullptr && list.Current->next->onumber == entry->onumber &&
                   !list.Current->next->alloc) {
                list.gotonext();
                ++count;
            }
            appendline(text, "rent", k, entry->onumber, count);
        }
    }
    text += '\n';
    for (int k = types; k >= 1; --k) {
        const int bought = onesolution.newcars[k][0].LeftTime;
        for (int j = 1; j <= bought; ++j)
            appendline(text, "buy", k, onesolution.newcars[k][j].AvailableTime,
                       shop ? carsdata[k].Stock - bought + j : 1);
    }
    text += '\n';
    for (int k = 1; k <= types; ++k)
        for (list.gotohead(); !list.last(); list.gotonext()) {
            const orderstruct *entry = list.Current;
            if (entry->alloc && entry->allocatedcar.CarID == k)
                appendline(text, "alloc", k, entry->onumber, shop ? entry->allocatedcar.number : 1);
        }
    text += '\n';
    for (const MaintStay &stay : maintstays(onesolution))
        appendline(text, "maint", stay.type, stay.car, stay.day);
    return text;
}

// A stay is Mtime booked cells of one car in a row of days; the count restarts
// at every Mtime-th cell, so a booking cut by the horizon start shifts it.
std::vector<companyclass::MaintStay> companyclass::maintstays(const Asolution &onesolution) const {
    std::vector<MaintStay> stays;
    if (!onesolution.maintshop.Maintenance)
        return stays;
    const int firstday = std::max(glob.glsttime, 0);
    const int lastday = std::min(glob.glendtime, kLastDay);
    for (int k = 1; k <= carsdata[0].RType; ++k)
        for (int j = 1; j <= carsdata[k].Stock; ++j) {
            int counter = 0;
            for (int d = firstday; d <= lastday; ++d) {
                const StatusType &day = onesolution.maintshop.timetable()[d];
                const int slots = std::clamp(day.Cars[0].CarID, 0, kMaxShopSlots);
                for (int s = 1; s <= slots; ++s) {
                    if (day.Cars[s].CarID != k || day.Cars[s].number != j)
                        continue;
                    if (counter == 0)
                        stays.push_back(MaintStay{k, j, d});
                    if (++counter == carsdata[k].Mtime)
                        counter = 0;
                }
            }
        }
    return stays;
}

void companyclass::WriteOutput(Asolution &onesolution, const std::function<void()> &beforeplacing) {
    if (!result.isopen())
        result.open(outfilename4, nullptr);
    result.write(FormatOutput(onesolution));
    if (beforeplacing) {
        try {
            beforeplacing();
        } catch (...) {
            result.abandon();
            throw;
        }
    }
    result.place();
}
