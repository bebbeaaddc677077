#include "crew.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <new>

// Starting the threads and building the followers take fresh memory, which
// threads taking theirs at once fault in one after another: done by the
// pool's threads as they start, they overlap the planner's first steps
// instead of delaying them (15 threads: about 1.5 ms).
trialcrew::trialcrew(int threads, const CarArray &cars)
    : carsdata(cars), followers(static_cast<std::size_t>(std::max(threads, 1))),
      current(followers.size(), 0),
      pool(threads, [this](int worker) { return buildfollower(worker); }) {
    assert(threads >= 2);
    followers[0] = std::make_unique<follower>();
}

// A thread whose follower cannot be built takes no part.
bool trialcrew::buildfollower(int worker) {
    try {
        followers[static_cast<std::size_t>(worker)] = std::make_unique<follower>();
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// The followers take the base in their first task after this, side by
// side inside that batch, rather than in a batch of its own: each batch
// costs the threads' waking. The car types are kept as they are now, before
// the leader buys the car a purchase trial is for; the leader's fleet then
// holds that car past its type's stock, which the followers do not count.
void trialcrew::follow(const trialengine &leader) {
    this->leader = &leader;
    leader.shareentries();
    purchasetotals.clear();
    basecars = carsdata;
    std::fill(current.begin(), current.end(), 0);
    synced = true;
}

void trialcrew::evaluateahead(trialengine &leader, aheadtrial *trials, int count,
                              std::int64_t winbelow) {
    if (count == 0)
        return;
    if (!synced)
        follow(leader);
    // The next commit is of this batch's first iteration, which rewrites the
    // log from its first position on at the earliest; its candidates lie no
    // earlier than `until`.
    int until = leader.rewritefrom(trials[0].named);
    for (int k = 1; k < count; ++k)
        until = std::min(until, leader.rewritefrom(trials[k].named));
    std::atomic<int> next{0};
    // The first iteration found to have a winner so far; the trials are
    // taken in order, so every one for it or before has started by then.
    std::atomic<int> cutoff{trials[count - 1].iteration};
    const bool keeping = makeranslots(count);
    // Each task takes trials until none is left, then steps back to `until`
    // once, so the commit seldom finds a follower past the point it rewrites.
    pool.run(std::min(count, pool.size()), [&](int, int worker) {
        catchup(leader, worker);
        follower &f = *followers[static_cast<std::size_t>(worker)];
        for (int k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
            aheadtrial &t = trials[k];
            t.evaluated = t.iteration <= cutoff.load();
            if (!t.evaluated)
                continue;
            t.total = f.engine.evaluaterentwith(t.named, *t.alsorented, t.served);
            if (keeping && t.total < winbelow && t.alsorented->empty())
                keepran(f, k);
            f.engine.takeback();
            for (int seen = cutoff.load(); t.total < winbelow && t.iteration < seen &&
                                           !cutoff.compare_exchange_weak(seen, t.iteration);)
                ;
            evaluateagain(f, t, cutoff.load());
        }
        f.engine.stepback(until);
    });
    for (int k = 0; keeping && k < count; ++k)
        if (ranfilled[static_cast<std::size_t>(k)] != 0)
            gatherran(k);
}

// The steps a follower keeps only spare the commit a run of the trial, so
// short of memory (a run under an address limit that only a few threads
// fit) they are not kept: where it fails, the commit runs the trial.
bool trialcrew::makeranslots(int count) {
    try {
        if (ranslots.size() < static_cast<std::size_t>(count))
            ranslots.resize(static_cast<std::size_t>(count));
        ranfilled.assign(static_cast<std::size_t>(count), 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

void trialcrew::keepran(follower &f, int k) {
    try {
        f.engine.keepran(ranslots[static_cast<std::size_t>(k)]);
        ranfilled[static_cast<std::size_t>(k)] = 1;
    } catch (const std::bad_alloc &) {
    }
}

void trialcrew::gatherran(int k) {
    try {
        ran.push_back(ranslots[static_cast<std::size_t>(k)]);
    } catch (const std::bad_alloc &) {
    }
}

// Found here rather than when the leader reaches the later iteration, which
// would take a batch of its own for it. The trial's plan serves none of its
// own rented entries, which each later set holds.
void trialcrew::evaluateagain(follower &f, aheadtrial &t, int cutoff) {
    t.again = -1;
    for (std::size_t j = 0; j < t.later.size(); ++j) {
        const std::vector<int> &rented = *t.later[j].rented;
        if (!anypositionbit(t.served, rented))
            continue;
        if (t.later[j].iteration > cutoff)
            return;
        t.again = static_cast<int>(j);
        t.againtotal = f.engine.evaluaterentwith(t.named, rented, t.againserved);
        f.engine.takeback();
        return;
    }
}

void trialcrew::catchup(const trialengine &leader, int worker) {
    char &now = current[static_cast<std::size_t>(worker)];
    if (now != 0)
        return;
    follower &f = *followers[static_cast<std::size_t>(worker)];
    f.cars = basecars;
    f.engine.follow(leader, f.solution);
    now = 1;
}

// The leader alone commits, once every follower that holds its base stands
// no later than the first position the commit rewrites; those that stand
// later step back there first, side by side.
void trialcrew::commitrent(trialengine &leader, const rentstruct &added) {
    const int from = leader.rewritefrom(added);
    behind.clear();
    for (std::size_t k = 0; synced && k < followers.size(); ++k)
        if (current[k] != 0 && followers[k]->engine.position() > from)
            behind.push_back(static_cast<int>(k));
    pool.run(static_cast<int>(behind.size()), [&](int k, int) {
        followers[static_cast<std::size_t>(behind[static_cast<std::size_t>(k)])]->engine.stepback(
            from);
    });
    const trialengine::ransteps *steps = nullptr;
    for (const trialengine::ransteps &one : ran)
        if (one.names(added))
            steps = &one;
    leader.commitrent(added, steps);
    ran.clear();
}

// Past the first purchase kept the batch's purchases are of no use: the
// tasks after the first miss found below `keepbelow` are left out, and the
// totals end there.
int trialcrew::evaluatepurchases(const purchase *purchases, int count, std::int64_t keepbelow,
                                 std::int64_t *totals) {
    assert(synced && leader != nullptr);
    auto keyof = [](const purchase &p) { return purchasekey(p.type, p.record.AvailableTime); };
    // Each type and day is evaluated once: the first time the batch holds it.
    misses.clear();
    for (int k = 0; k < count; ++k) {
        const std::int64_t key = keyof(purchases[k]);
        bool known = purchasetotals.find(key) != purchasetotals.end();
        for (const int m : misses)
            known = known || keyof(purchases[m]) == key;
        if (!known)
            misses.push_back(k);
    }
    const int missed = static_cast<int>(misses.size());
    // The pool hands out the misses in order, so every one before the first
    // found kept has started before it was found and runs to the end.
    std::atomic<int> cutoff{missed};
    missran.assign(misses.size(), 0);
    pool.run(missed, [&](int m, int worker) {
        if (m > cutoff.load())
            return;
        const int k = misses[static_cast<std::size_t>(m)];
        catchup(*leader, worker);
        follower &f = *followers[static_cast<std::size_t>(worker)];
        const purchase &p = purchases[k];
        CarAttrib &attrib = f.cars[p.type];
        ++attrib.Stock;
        f.solution.cars[p.type][attrib.Stock] = p.record;
        totals[k] = f.engine.evaluatepurchase(p.type);
        f.engine.takeback();
        --attrib.Stock;
        missran[static_cast<std::size_t>(m)] = 1;
        for (int seen = cutoff.load();
             totals[k] < keepbelow && m < seen && !cutoff.compare_exchange_weak(seen, m);)
            ;
    });
    for (int m = cutoff.load() + 1; m < missed; ++m)
        leftover += missran[static_cast<std::size_t>(m)];
    for (int m = 0; m < missed; ++m)
        if (missran[static_cast<std::size_t>(m)] != 0)
            purchasetotals[keyof(purchases[misses[static_cast<std::size_t>(m)]])] =
                totals[misses[static_cast<std::size_t>(m)]];
    for (int k = 0; k < count; ++k) {
        const auto found = purchasetotals.find(keyof(purchases[k]));
        assert(found != purchasetotals.end());
        totals[k] = found->second;
        if (totals[k] < keepbelow)
            return k + 1;
    }
    return count;
}

void trialcrew::judgepurchases(const purchase *purchases, int count, const judgefunction &judge,
                               std::vector<char> &ran) {
    // Each task takes the leader's base afresh; the followers' car types
    // are the leader's as of the last follow, which a kept purchase renews.
    assert(leader != nullptr);
    ran.assign(static_cast<std::size_t>(count), 0);
    synced = false;
    std::atomic<int> cutoff{count}; // the first purchase found kept so far
    pool.run(count, [&](int k, int worker) {
        const std::function<bool()> wanted = [&] { return k <= cutoff.load(); };
        if (!wanted())
            return;
        follower &f = *followers[static_cast<std::size_t>(worker)];
        const purchase &p = purchases[k];
        f.cars = basecars;
        f.engine.follow(*leader, f.solution);
        CarAttrib &attrib = f.cars[p.type];
        ++attrib.Stock;
        f.solution.cars[p.type][attrib.Stock] = p.record;
        f.engine.buyintobase(p.type);
        verdict found = verdict::givenup;
        try {
            found = judge(k, f.engine, wanted);
        } catch (...) {
            --attrib.Stock;
            throw;
        }
        --attrib.Stock;
        ran[static_cast<std::size_t>(k)] = found != verdict::givenup;
        for (int seen = cutoff.load();
             found == verdict::kept && k < seen && !cutoff.compare_exchange_weak(seen, k);)
            ;
    });
}

long long trialcrew::trialsteps() const {
    pool.waitstarted();
    long long steps = 0;
    for (const auto &f : followers)
        steps += f ? f->engine.trialsteps() : 0;
    return steps;
}

long long trialcrew::replays() const {
    pool.waitstarted();
    long long replays = 0;
    for (const auto &f : followers)
        replays += f ? f->engine.replays() : 0;
    return replays;
}
