/*
 * Plans each problem under each combination on several threads and marks the cheapest plan of each
 * problem. The constructor lays out one row per pair and a sorted list of tasks. Each worker takes
 * the next task from an atomic counter, plans it without the lock and files the outcome under the
 * lock. Meanwhile the calling thread reports progress until the last worker has counted itself
 * out, then joins them and returns the rows or rethrows the first failure.
 */
#include "sweep.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>

// The tie on order keeps the choice independent of which thread finishes first: of two totals of
// 500 at orders 2 and 0, order 0 wins either way. Order is a place within one problem, so both
// rows should belong to the same one.
bool cheaper(const Row &a, const Row &b) {
    if (a.figures.total != b.figures.total)
        return a.figures.total < b.figures.total;
    return a.order < b.order;
}

namespace {

constexpr auto kWatchPeriod = std::chrono::milliseconds(200);

struct Task {
    int problem = 0;
    int order = 0;
};

// What a sweep knows of one problem while its combinations run.
struct ProblemState {
    int remaining = 0; // combinations not yet done
    int best = -1;     // index of its cheapest row so far
    std::string besttext;
};

// The work in the order it is handed out: the largest problems first and,
// within a problem, the combinations likely to run longest first (the rent
// heuristic, then the widest windows), so that the last tasks of a sweep are
// short ones and every core stays busy to the end.
std::vector<Task> workorder(const std::vector<SweepProblem> &problems,
                            const std::vector<Combination> &combinations) {
    std::vector<int> byproblem(problems.size());
    std::iota(byproblem.begin(), byproblem.end(), 0);
    std::stable_sort(byproblem.begin(), byproblem.end(),
                     [&](int a, int b) { return problems[a].entries > problems[b].entries; });
    std::vector<int> bycombination(combinations.size());
    std::iota(bycombination.begin(), bycombination.end(), 0);
    // Given 'r' with window 2, another buy with window 5 and 'r' with window 4, the indexes come
    // out as 2, 0, 1. Only the handing out is sorted; rows keep the order given.
    std::stable_sort(bycombination.begin(), bycombination.end(), [&](int a, int b) {
        const Combination &x = combinations[a];
        const Combination &y = combinations[b];
        if ((x.buy == 'r') != (y.buy == 'r'))
            return x.buy == 'r';
        return x.window > y.window;
    });
    std::vector<Task> tasks;
    tasks.reserve(problems.size() * combinations.size());
    for (const int p : byproblem)
        for (const int c : bycombination)
            tasks.push_back(Task{p, c});
    return tasks;
}

class SweepRun {
public:
    SweepRun(const std::vector<SweepProblem> &problems, const SweepSettings &settings,
             const SweepHooks &hooks)
        : problems_(problems), settings_(settings), hooks_(hooks),
          tasks_(workorder(problems, settings.combinations)), states_(problems.size()) {
        const int count = static_cast<int>(settings.combinations.size());
        rows_.resize(problems.size() * settings.combinations.size());
        for (std::size_t p = 0; p < problems.size(); ++p) {
            states_[p].remaining = count;
            for (int c = 0; c < count; ++c) {
                // With 4 combinations, problem 2 and order 1 sit at 2 * 4 + 1 = 9. rowof counts on
                // this layout.
                Row &row = rows_[p * count + c];
                row.problem = static_cast<int>(p);
                row.order = c;
                row.combination = settings.combinations[c];
            }
        }
        status_.total = static_cast<int>(tasks_.size());
    }

    std::vector<Row> run(const std::function<void(const SweepStatus &)> &watch) {
        // At least one worker, and no more than there are tasks: 8 jobs for 3 tasks give 3, and 0
        // jobs give 1. Without tasks the one worker ends at once.
        const std::size_t jobs = std::min<std::size_t>(std::max(settings_.jobs, 1),
                                                       std::max<std::size_t>(tasks_.size(), 1));
        std::vector<std::thread> workers;
        // Set before the first worker starts, since one may finish and count itself out while
        // others are still being started.
        running_ = static_cast<int>(jobs);
        for (std::size_t k = 0; k < jobs; ++k)
            workers.emplace_back([this] { work(); });
        watchuntilend(watch);
        for (std::thread &worker : workers)
            worker.join();
        if (failure_)
            std::rethrow_exception(failure_);
        // All workers are joined, so the rows can move out without the lock. That empties the
        // object, which therefore serves one run.
        return std::move(rows_);
    }

private:
    const std::vector<SweepProblem> &problems_;
    const SweepSettings &settings_;
    const SweepHooks &hooks_;
    const std::vector<Task> tasks_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> failed_{false};

    std::mutex lock_; // guards everything below
    std::condition_variable changed_;
    std::vector<Row> rows_; // problem by problem, each in the tie order
    std::vector<ProblemState> states_;
    SweepStatus status_;
    int running_ = 0; // workers not yet finished
    std::exception_ptr failure_;

    Row &rowof(const Task &task) {
        return rows_[task.problem * settings_.combinations.size() + task.order];
    }

    void work() {
        for (;;) {
            // Each fetch_add yields a different index, so no task is planned twice. A failure is
            // noticed here, before another task starts; planning already under way runs to its
            // end.
            const std::size_t k = next_.fetch_add(1);
            if (k >= tasks_.size() || failed_)
                break;
            try {
                const Task &task = tasks_[k];
                PlanOutcome outcome =
                    planproblem(problems_[task.problem].path, settings_.combinations[task.order],
                                settings_.limitmillis);
                record(task, outcome);
            } catch (...) {
                fail(std::current_exception());
            }
        }
        const std::lock_guard<std::mutex> hold(lock_);
        --running_;
        changed_.notify_all();
    }

    void fail(std::exception_ptr error) {
        const std::lock_guard<std::mutex> hold(lock_);
        // Later failures are dropped, so the first one filed is what run rethrows.
        if (!failure_)
            failure_ = error;
        failed_ = true;
    }

    // Files the outcome and, once it was the problem's last combination, hands
    // the problem's cheapest plan to the chosen hook.
    void record(const Task &task, PlanOutcome &outcome) {
        std::unique_lock<std::mutex> hold(lock_);
        Row &row = rowof(task);
        row.stopped = outcome.stopped;
        row.figures = outcome.figures;
        ++status_.done;
        status_.stopped += outcome.stopped ? 1 : 0;
        // The lock is held here, which keeps this hook to one call at a time. It must come before
        // the text is moved into the state below.
        if (hooks_.planned)
            hooks_.planned(row, outcome.text);
        ProblemState &state = states_[task.problem];
        const int index = static_cast<int>(&row - rows_.data());
        if (!row.stopped && (state.best < 0 || cheaper(row, rows_[state.best]))) {
            state.best = index;
            state.besttext = std::move(outcome.text);
            if (task.problem == 0) {
                status_.havebest = true;
                status_.best = row.figures.total;
            }
        }
        if (--state.remaining > 0)
            return;
        ++status_.problemsdone;
        // The text and the best row are taken out under the lock, so the hook can read them after
        // it is released.
        const std::string text = std::move(state.besttext);
        Row best;
        if (state.best >= 0) {
            rows_[state.best].chosen = true;
            best = rows_[state.best];
        }
        const bool planned = state.best >= 0;
        // Released before the chosen hook, so that a slow one does not hold up workers that want
        // to file their outcomes.
        hold.unlock();
        if (hooks_.chosen)
            hooks_.chosen(problems_[task.problem], planned ? &best : nullptr, text);
    }

    void watchuntilend(const std::function<void(const SweepStatus &)> &watch) {
        std::unique_lock<std::mutex> hold(lock_);
        while (running_ > 0) {
            // Returns after 200 ms, when a worker ends, or spuriously; the loop tests running_
            // again, so an early wake costs only an extra report.
            changed_.wait_for(hold, kWatchPeriod);
            if (watch && running_ > 0) {
                // Copied so that watch runs without the lock and workers can go on filing.
                const SweepStatus status = status_;
                hold.unlock();
                watch(status);
                hold.lock();
            }
        }
    }
};

} // namespace

std::vector<Row> runsweep(const std::vector<SweepProblem> &problems, const SweepSettings &settings,
                          const SweepHooks &hooks,
                          const std::function<void(const SweepStatus &)> &watch) {
    SweepRun sweep(problems, settings, hooks);
    return sweep.run(watch);
}
