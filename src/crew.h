// Trials evaluated side by side: a pool of threads, each with a trial engine
// of its own that follows the planner's engine on its own copy of the fleet.
//
// Contract: every total handed back is the one the leader's own evaluation
// gives, and the leader remembers them as if it had evaluated them itself;
// a follower reads the leader's base, which only the leader commits to,
// from a fleet and shop it takes afresh before its first trial after a
// sync, and stands where each commit leaves that base unchanged (see the
// engine's follow). So the planner picks the same winners, ties included,
// on any number of threads.
// A purchase judged on a follower is judged on a base the follower built
// itself from the leader's, by the same steps the leader would take.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "solution.h"
#include "trials.h"
#include "typecons.h"
#include "workerpool.h"

class trialcrew {
public:
    // `threads` of at least 2; `cars` are the planner's car types, whose
    // Stock counts the purchases the followers must see.
    trialcrew(int threads, const CarArray &cars);

    int threads() const { return pool.size(); }
    // The followers take the leader's base, and the car types as they are
    // now, each before its next trial.
    void follow(const trialengine &leader);
    // The leader's base has moved on without the followers: the rent trials
    // make them take it afresh first.
    void fallbehind() {
        synced = false;
        leader = nullptr;
    }

    // ---- Rent trials ----
    // The leader's commitrent(added), once the followers that stand past
    // what the commit rewrites have stepped back, on the pool only where
    // there are any.
    void commitrent(trialengine &leader, const rentstruct &added);
    // One rent trial evaluated ahead: the trial renting `named` on the
    // leader's base with the entries at `alsorented` rented too.
    struct aheadtrial {
        rentstruct named{};
        int iteration = 0; // how many iterations past the one in hand it is for
        const std::vector<int> *alsorented = nullptr;
        // The later iterations that try `named` too, with the entries rented
        // at each, each set holding the one before: a plan that serves an
        // entry of one of them differs from that iteration on, so the trial
        // is evaluated again with the first such set rented, unless that
        // iteration lies past a winner the batch has found.
        struct lateruse {
            int iteration = 0;
            const std::vector<int> *rented = nullptr;
        };
        std::vector<lateruse> later;
        bool evaluated = false;            // filled in: not left out past a winner
        std::int64_t total = 0;            // filled in where evaluated
        std::vector<std::uint64_t> served; // likewise: bit per position served
        int again = -1;              // filled in: the set of `later` evaluated again with, or -1
        std::int64_t againtotal = 0; // filled in where again >= 0
        std::vector<std::uint64_t> againserved; // likewise
    };
    // Evaluates trials[k] for every k < count side by side on the followers,
    // as the leader's evaluaterentwith would, in the order of their
    // iterations; those for iterations after one with a total below
    // `winbelow` (a winner, which changes the base) are left out. Neither the
    // leader nor its memo is touched.
    void evaluateahead(trialengine &leader, aheadtrial *trials, int count, std::int64_t winbelow);

    // ---- Purchase trials ----
    // One purchase to evaluate against the leader's base: a car of `type`
    // with purchase record `record`, taking the type's next car position.
    struct purchase {
        int type = 0;
        CarStatType record{};
    };
    // totals[k] = the total of the base plan the followers took last
    // (follow) with purchases[k] alone bought, for each k below the count
    // returned: up to the first purchase whose total is below `keepbelow`,
    // which would be kept, or all. The leader is not touched. A type bought
    // on one day is evaluated once per base.
    int evaluatepurchases(const purchase *purchases, int count, std::int64_t keepbelow,
                          std::int64_t *totals);
    // Purchases judged by more than one trial each: for each k < count, a
    // follower takes the base the followers took last (follow) with
    // purchases[k] bought as a base of its own, and judge(k, engine, wanted)
    // plans on it. The tasks start in the order of k; once a judge finds its
    // purchase would be kept, the ones after it are no longer wanted: those
    // not started are left out, and a judge may give up on its own once
    // wanted() turns false. ran[k] tells which judged to the end. The leader
    // is not touched; the followers fall behind it.
    enum class verdict { undone, kept, givenup };
    using judgefunction =
        std::function<verdict(int k, trialengine &engine, const std::function<bool()> &wanted)>;
    void judgepurchases(const purchase *purchases, int count, const judgefunction &judge,
                        std::vector<char> &ran);

    // ---- Statistics ----
    // Purchases evaluated past one found kept in the same batch.
    long long purchasesleftover() const { return leftover; }
    long long trialsteps() const;
    long long replays() const;

private:
    struct follower {
        CarArray cars{};    // the planner's car types as of the last sync
        Asolution solution; // its order list stays empty: the leader's entries are read
        trialengine engine{cars};
    };
    const CarArray &carsdata;
    CarArray basecars{}; // carsdata at the last sync, which the followers take
    // The engine the followers took their base and car types from last,
    // while its base stays as they took it.
    const trialengine *leader = nullptr;
    // One per thread of the pool. Each thread builds its own as it starts,
    // so the planner need not wait for them before it plans; a thread joins
    // no batch before its follower is built, and the crew reads one outside
    // a batch only once it has taken part, or once the pool has started.
    std::vector<std::unique_ptr<follower>> followers;
    // Per follower: it follows the leader's base, with its fleet and shop.
    // Kept apart from the follower, which its thread may still be building
    // when the leader marks it.
    std::vector<char> current;
    worker_pool pool;
    bool buildfollower(int worker);
    void catchup(const trialengine &leader, int worker);
    static void evaluateagain(follower &f, aheadtrial &t, int cutoff);
    bool synced = false; // the followers hold the leader's base
    // Scratch of one batch.
    std::vector<int> misses;
    std::vector<char> missran; // per miss: evaluated, not left out past a kept one
    long long leftover = 0;
    std::vector<int> behind; // followers past what a commit rewrites
    // The steps of the trials of the batch that may win and rent nothing
    // beside their named entry, one slot per trial, gathered into `ran`
    // until the next commit, which takes its winner's from there.
    std::vector<trialengine::ransteps> ranslots;
    std::vector<char> ranfilled;
    std::vector<trialengine::ransteps> ran;
    bool makeranslots(int count);
    void keepran(follower &f, int k);
    void gatherran(int k);
    // Purchase totals of the current base by (type, day); cleared by sync.
    std::unordered_map<std::int64_t, std::int64_t> purchasetotals;
};
