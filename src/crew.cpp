#include "crew.h"

#include <algorithm>
#include <atomic>
#include <cassert>

trialcrew::trialcrew(int threads, const CarArray &cars) : carsdata(cars), pool(threads) {
    assert(threads >= 2);
    for (int k = 0; k < pool.size(); ++k)
        followers.push_back(std::make_unique<follower>());
}

// Each follower copies the base in a task of its own.
void trialcrew::follow(const trialengine &leader) {
    this->leader = &leader;
    leader.shareentries();
    purchasetotals.clear();
    commits.clear();
    pool.run(static_cast<int>(followers.size()), [&](int k, int) {
        follower &f = *followers[static_cast<std::size_t>(k)];
        f.cars = carsdata;
        f.engine.follow(leader, f.solution);
        f.committed = 0;
        f.current = true;
    });
    synced = true;
}

// Followers that have fallen behind take the leader's base afresh in their
// first task, side by side, rather than all at once before the batch.
void trialcrew::evaluateahead(trialengine &leader, aheadtrial *trials, int count) {
    if (count == 0)
        return;
    if (!synced) {
        this->leader = &leader;
        leader.shareentries();
        purchasetotals.clear();
        commits.clear();
        for (auto &f : followers)
            f->current = false;
        synced = true;
    }
    pool.run(count, [&](int k, int worker) {
        follower &f = *followers[static_cast<std::size_t>(worker)];
        catchup(leader, f);
        aheadtrial &t = trials[k];
        t.total = f.engine.evaluaterentwith(t.named, *t.alsorented, t.served);
        f.engine.takeback();
    });
}

void trialcrew::catchup(const trialengine &leader, follower &f) {
    if (!f.current) {
        f.cars = carsdata;
        f.engine.follow(leader, f.solution);
        f.committed = commits.size();
        f.current = true;
    }
    for (; f.committed < commits.size(); ++f.committed)
        f.engine.commitrent(commits[f.committed]);
}

void trialcrew::evaluatepurchases(const purchase *purchases, int count, std::int64_t *totals) {
    assert(
        synced && commits.empty() &&
        std::all_of(followers.begin(), followers.end(), [](const auto &f) { return f->current; }));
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
    pool.run(static_cast<int>(misses.size()), [&](int m, int worker) {
        const int k = misses[static_cast<std::size_t>(m)];
        follower &f = *followers[static_cast<std::size_t>(worker)];
        const purchase &p = purchases[k];
        CarAttrib &attrib = f.cars[p.type];
        ++attrib.Stock;
        f.solution.cars[p.type][attrib.Stock] = p.record;
        totals[k] = f.engine.evaluatepurchase(p.type);
        f.engine.takeback();
        --attrib.Stock;
    });
    for (const int m : misses)
        purchasetotals[keyof(purchases[m])] = totals[m];
    for (int k = 0; k < count; ++k)
        totals[k] = purchasetotals[keyof(purchases[k])];
}

void trialcrew::judgepurchases(const purchase *purchases, int count, const judgefunction &judge,
                               std::vector<char> &ran) {
    // Each task takes the leader's base afresh; the followers' car types
    // are the leader's as of the last follow, which a kept purchase renews.
    assert(leader != nullptr);
    ran.assign(static_cast<std::size_t>(count), 0);
    synced = false;
    commits.clear();
    std::atomic<int> cutoff{count}; // the first purchase found kept so far
    pool.run(count, [&](int k, int worker) {
        const std::function<bool()> wanted = [&] { return k <= cutoff.load(); };
        if (!wanted())
            return;
        follower &f = *followers[static_cast<std::size_t>(worker)];
        const purchase &p = purchases[k];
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
    long long steps = 0;
    for (const auto &f : followers)
        steps += f->engine.trialsteps();
    return steps;
}

long long trialcrew::replays() const {
    long long replays = 0;
    for (const auto &f : followers)
        replays += f->engine.replays();
    return replays;
}
