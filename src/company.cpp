#include "company.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

#include <unistd.h>

#include "dialogue.h"
#include "progress.h"
#include "resultwriter.h"
#include "summary.h"

namespace {

void appendline(std::string &text, const char *keyword, long long a, long long b, long long c) {
    char line[96];
    std::snprintf(line, sizeof line, "%s(%lld,%lld,%lld)\n", keyword, a, b, c);
    text += line;
}

} // namespace

// ======================= Run driver =======================

void companyclass::readproblem(OrderListClass &OrderList) {
    // The incremental evaluation's views of a list go stale with its nodes.
    viewsof = nullptr;
    filereader.ReadFile(FileName, glob, carsdata, OrderList, subs);
}

void companyclass::setshop(Asolution &onesolution, int glmcap) {
    onesolution.maintshop.Maintenance = glmcap > 0;
}

void companyclass::Run(std::istream &in, std::ostream &out) {
    const Answers answers = askanswers(in, out);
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
    };
    fits(answers.problem, "problem");
    fits(answers.result, "result");
    std::memcpy(FileName, answers.problem.c_str(), answers.problem.size() + 1);
    std::memcpy(outfilename4, answers.result.c_str(), answers.result.size() + 1);
    size = answers.size;
    type = answers.type;
    buytype = answers.buytype;
}

Summary companyclass::Solve(const Answers &answers) {
    takeanswers(answers);
    readproblem(tempsolution.OrderList);
    readproblem(bestsolution.OrderList);
    planstart = clockmillis();
    if (showprogress)
        progress.start();
    Plan(answers.subschar);
    progress.end();
    const long end = clockmillis();
    if (!answers.result.empty())
        WriteOutput(bestsolution);
    Summary summary = summarize(*this);
    summary.millis = end - planstart;
    return summary;
}

void companyclass::printstats() const {
    if (std::getenv("FLEETPLAN_STATS") == nullptr)
        return;
    std::fprintf(stderr,
                 "trials=%lld steps=%lld replays=%lld entries=%d allocate=%ld buy=%ld rent=%ld\n",
                 trials, trialsteps, replays, bestsolution.OrderList.getnumorder(),
                 phasemillis[0] - planstart, phasemillis[1] - phasemillis[0],
                 phasemillis[2] - phasemillis[1]);
}

// The phases in their fixed order. Substitution is switched on only after the
// buy phase, so the first allocation and every buy trial use requested types.
void companyclass::Plan(char subschar) {
    setshop(bestsolution, glob.glmcap);
    setshop(tempsolution, glob.glmcap);
    Initialize(bestsolution, true);
    Initialize(tempsolution, true);
    bestsolution.OrderList.sort();
    tempsolution.OrderList.sort();
    numrent = 0;
    Allocate(bestsolution, rentset.data(), numrent);
    phasemillis[0] = clockmillis();
    buy = false;
    for (int i = 1; i <= carsdata[0].RType; ++i)
        if (carsdata[i].Maxbuy != 0)
            buy = true;
    if (buy)
        buydecision();
    phasemillis[1] = clockmillis();
    subsallow = isletter(subschar, 'a');
    rentdecision(bestsolution);
    phasemillis[2] = clockmillis();
}

// ======================= Initialisation =======================

// Resets a solution to its state before allocation: own cars free from day 0
// with full allowance, bought cars from their purchase records, the shop
// empty, every entry unserved. The first call also clears the purchases and
// widens each entry's acceptable types by the substitution pairs.
void companyclass::Initialize(Asolution &onesolution, bool first) {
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
    if (!first)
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
        if (choosecar(onesolution, view, choice)) {
            commitcar(onesolution, choice, view, log);
            markentry(entry, log);
        }
    }
}

// Candidates are the cars of the searched types free by `endtime` (the entry's
// start day), in type-list then car-number order. With the shop on, a car
// short of allowance stays only if a maintenance run fits in its idle days.
void companyclass::CheckFeasible(Asolution &onesolution, CarSetArray &CarSet, const int *car,
                                 int endtime, int duration) {
    int count = 0;
    const int searched = subsallow ? car[0] : 1;
    for (int s = 1; s <= searched; ++s) {
        const int t = car[s];
        for (int n = 1; n <= carsdata[t].Stock; ++n) {
            const CarStatType &state = onesolution.cars[t][n];
            if (state.AvailableTime > endtime || count == kMaxCandidates)
                continue;
            std::int64_t cost = servingcost(t, duration);
            if (onesolution.maintshop.Maintenance && needsmaintenance(state, t, duration)) {
                const CarAttrib &attrib = carsdata[t];
                if (!onesolution.maintshop.maintfeasible(attrib.Mcap, attrib.Mtime,
                                                         state.AvailableTime, endtime - 1))
                    continue;
                cost += attrib.Cmaint;
            }
            CarSet[++count] = AllocCarStruct{t, n, cost};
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
    if (onesolution.maintshop.Maintenance && needsmaintenance(state, pick.CarID, duration)) {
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

int companyclass::countunallocated(Asolution &onesolution) {
    int count = 0;
    OrderListClass &list = onesolution.OrderList;
    for (list.gotohead(); !list.last(); list.gotonext())
        if (!list.Current->alloc)
            ++count;
    return count;
}

orderstruct *companyclass::nthunallocated(Asolution &onesolution, int n) {
    OrderListClass &list = onesolution.OrderList;
    for (list.gotohead(); !list.last(); list.gotonext())
        if (!list.Current->alloc && --n == 0)
            return list.Current;
    return nullptr;
}

// For each unallocated entry in turn, tries renting instead each earlier
// entry within the search window, and keeps the cheapest strictly better plan.
void companyclass::rentdecision(Asolution &onesolution) {
    ovlsetarray ovlset{};
    int numoverlap = 0;
    numrent = 0;
    ComputeCost(onesolution);
    baseready = false;
    planchanged = true;
    // The walks over the plan go by position, which the list's nodes keep.
    if (!referencemode)
        onepositions = listpositions(onesolution);
    int totalnumrent = tallyunallocated(onesolution);
    const bool nested = &onesolution == &tempforbuy;
    for (int j = 1; j <= totalnumrent && numrent < kMaxRentSet; ++j) {
        if (!nested)
            progress.report("Rent decision", j, std::min(totalnumrent, kMaxRentSet));
        if (referencemode) {
            orderstruct *target = nthunallocated(onesolution, numrent + 1);
            if (target != nullptr) {
                findoverlap(onesolution, target, ovlset, numoverlap);
                ++numrent;
                generate(onesolution, ovlset, numoverlap, numrent);
            }
        } else if (numrent < static_cast<int>(unallocated.size())) {
            findoverlapat(unallocated[numrent], ovlset, numoverlap);
            ++numrent;
            planchanged = false;
            generate(onesolution, ovlset, numoverlap, numrent);
        }
        totalnumrent = tallyunallocated(onesolution);
    }
    if (baseready)
        Initialize(tempsolution, false);
    baseready = false;
}

// The list's nodes in list order.
std::vector<orderstruct *> companyclass::listpositions(Asolution &onesolution) {
    std::vector<orderstruct *> nodes;
    OrderListClass &list = onesolution.OrderList;
    for (list.gotohead(); !list.last(); list.gotonext())
        nodes.push_back(list.Current);
    return nodes;
}

// countunallocated, keeping the positions of the unallocated entries; the plan
// changes only when a trial wins.
int companyclass::tallyunallocated(Asolution &onesolution) {
    if (referencemode)
        return countunallocated(onesolution);
    if (planchanged) {
        unallocatedof(onepositions, unallocated);
        planchanged = false;
    }
    return static_cast<int>(unallocated.size());
}

void companyclass::unallocatedof(const std::vector<orderstruct *> &nodes,
                                 std::vector<int> &positions) {
    positions.clear();
    for (std::size_t k = 0; k < nodes.size(); ++k)
        if (!nodes[k]->alloc)
            positions.push_back(static_cast<int>(k));
}

// findoverlap for the entry at `position` of the plan's list.
void companyclass::findoverlapat(int position, ovlsetarray &ovlset, int &numoverlap) {
    numoverlap = 0;
    int window = 1;
    const orderstruct *target = onepositions[position];
    const bool required = isletter(type, 'r');
    for (int k = position - 1; k >= 0; --k) {
        const orderstruct *entry = onepositions[k];
        if (!required || inreqtype(target->car.data(), entry->car.data()))
            ovlset[++numoverlap] = rentstruct{entry->onumber, entry->index};
        if (entry->car[1] == target->car[1] && entry->endtime < target->sttime)
            ++window;
        if (window > size || numoverlap == kMaxOverlap - 1)
            break;
    }
    ovlset[++numoverlap] = rentstruct{target->onumber, target->index};
}

// Walks back from the target until `size` earlier entries of its requested
// type that end before it starts have been passed; the target comes last.
void companyclass::findoverlap(Asolution &onesolution, orderstruct *target, ovlsetarray &ovlset,
                               int &numoverlap) {
    numoverlap = 0;
    int window = 1;
    const reqtype targetreq = target->car;
    const bool required = isletter(type, 'r');
    OrderListClass &list = onesolution.OrderList;
    list.gotohead();
    while (list.Current != target)
        list.gotonext();
    for (bool more = list.gotoprev(); more; more = list.gotoprev()) {
        const orderstruct *entry = list.Current;
        if (!required || inreqtype(targetreq.data(), entry->car.data()))
            ovlset[++numoverlap] = rentstruct{entry->onumber, entry->index};
        if (entry->car[1] == targetreq[1] && entry->endtime < target->sttime)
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

// Each candidate is tried as the rent set's newest element on a freshly
// initialised tempsolution; only a strictly cheaper plan replaces the current
// one, so the nearest candidate wins ties.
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
        }
        Initialize(tempsolution, false);
    }
    rentset[numrent] = better ? ovlset[chosen] : ovlset[numoverlap];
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

orderstruct *companyclass::firstwithonumber(Asolution &onesolution, int onumber) {
    OrderListClass &list = onesolution.OrderList;
    for (list.gotohead(); !list.last(); list.gotonext())
        if (list.Current->onumber == onumber)
            return list.Current;
    return nullptr;
}

// The buy decision's walks over the lists, by position: the three lists hold
// the same entries in the same order, and the best plan changes only when a
// purchase is kept.
void companyclass::BuyWalks::prepare(companyclass &planner) {
    best = planner.listpositions(planner.bestsolution);
    buy = planner.listpositions(planner.tempforbuy);
    temp = planner.listpositions(planner.tempsolution);
    for (std::size_t k = 0; k < buy.size(); ++k)
        firstposition.try_emplace(buy[k]->onumber, static_cast<int>(k));
    planner_ = &planner;
    ready = best.size() == buy.size() && best.size() == temp.size();
    stale = true;
}

int companyclass::BuyWalks::countrented() {
    if (stale) {
        unallocatedof(best, unallocated);
        stale = false;
    }
    return static_cast<int>(unallocated.size());
}

orderstruct *companyclass::BuyWalks::rented(int n) {
    countrented();
    return n >= 1 && n <= static_cast<int>(unallocated.size()) ? best[unallocated[n - 1]] : nullptr;
}

// firstwithonumber by position; the list's cursor ends on the entry found.
orderstruct *companyclass::BuyWalks::first(Asolution &onesolution, int onumber) {
    const auto it = firstposition.find(onumber);
    std::vector<orderstruct *> &nodes = &onesolution == &planner_->tempforbuy ? buy : temp;
    orderstruct *entry = it != firstposition.end() ? nodes[it->second] : nullptr;
    if (entry != nullptr)
        onesolution.OrderList.Current = entry;
    return entry;
}

// For each rented entry of the best plan in turn, tries buying one car of the
// last type its acceptable-type list names, from the entry's start day, and
// keeps the purchase only when the plan gets strictly cheaper.
void companyclass::buydecision() {
    int processed = 0;
    readproblem(tempforbuy.OrderList);
    setshop(tempforbuy, glob.glmcap);
    Initialize(tempforbuy, true);
    tempforbuy.OrderList.sort();
    numrent = 0;
    ComputeCost(bestsolution);
    // The allocation heuristic judges each purchase against one logged
    // allocation of the current fleet instead of re-planning from scratch.
    const bool rentheuristic = isletter(buytype, 'r');
    const bool incremental = !referencemode && !rentheuristic;
    if (incremental)
        startbuybase();
    BuyWalks walks;
    if (!referencemode)
        walks.prepare(*this);
    int count = walks.ready ? walks.countrented() : countunallocated(bestsolution);
    for (int j = 1; j <= count;
         ++j, count = walks.ready ? walks.countrented() : countunallocated(bestsolution)) {
        progress.report("Buy decision", j, count);
        const orderstruct *target =
            walks.ready ? walks.rented(processed + 1) : nthunallocated(bestsolution, processed + 1);
        const int decorder = target != nullptr ? target->onumber : 0;
        if (decorder == 0)
            continue;
        const orderstruct *entry = walks.ready ? walks.first(tempforbuy, decorder)
                                               : firstwithonumber(tempforbuy, decorder);
        // tempforbuy is unallocated here under the plain rules; the logged
        // base allocation holds it allocated, so the test only applies there.
        if (entry == nullptr || (!incremental && entry->alloc))
            continue;
        const reqtype cartypes = entry->car;
        if (walks.ready)
            walks.first(tempsolution, decorder);
        else
            firstwithonumber(tempsolution, decorder);
        const int t = cartypes[cartypes[0]];
        ++carsdata[t].Stock;
        if (!addnewcar(tempforbuy, t)) {
            --carsdata[t].Stock;
            ++processed;
            continue;
        }
        addnewcar(tempsolution, t);
        numrent = 0;
        ++trials;
        std::int64_t cost = 0;
        if (incremental) {
            cost = buytrialcost(t);
        } else {
            Allocate(tempforbuy, rentset.data(), numrent);
            if (rentheuristic)
                rentdecision(tempforbuy);
            else
                ComputeCost(tempforbuy);
            cost = tempforbuy.totalcost;
        }
        const bool keep = cost < bestsolution.totalcost;
        if (keep) {
            if (incremental)
                keepbuytrial();
            setbest(bestsolution, tempforbuy);
            walks.stale = true;
        } else {
            if (incremental)
                dropbuytrial();
            --carsdata[t].Stock;
            delnewcar(tempforbuy, t);
            delnewcar(tempsolution, t);
            ++processed;
        }
        if (!incremental)
            Initialize(tempforbuy, false);
    }
    if (incremental)
        Initialize(tempforbuy, false);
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
                const StatusType &day = onesolution.maintshop.status[d];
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

void companyclass::WriteOutput(Asolution &onesolution) {
    writeatomically(outfilename4, FormatOutput(onesolution));
}
