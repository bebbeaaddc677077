// Worker threads that share out the indices of one batch of independent tasks,
// and the thread count a run plans with.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

constexpr int kMaxThreads = 256; // more than any machine this plans on has cores

// The thread count `value` asks for, as FLEETPLAN_THREADS gives it: a whole
// number from 1 to kMaxThreads; no value means every core the process may
// run on.
// Throws InputError naming the variable on anything else.
int thread_count_from(const char *value);

// Whether a further thread may start and still leave the planner room to
// grow, under an address-space or data limit; always true without one.
bool roomforthread();

// The threads stay for the pool's lifetime. Between batches they first spin
// for a short while, as the batches of a rent decision follow each other
// within microseconds and waking a sleeping thread costs more than a small
// batch; then they sleep. A batch runs on the calling thread too, so a pool
// of one thread starts none. The first worker starts the others, so that the
// pool is there at once (starting 14 threads takes over a millisecond); a
// batch runs on the workers that have started by then.
class worker_pool {
public:
    // `prepare(worker)`, where given, runs on each worker's own thread as it
    // starts, before it takes part in any batch: a worker whose prepare
    // returns false takes no part in any, and batches run without it.
    explicit worker_pool(int threads, std::function<bool(int worker)> prepare = nullptr);
    ~worker_pool();
    worker_pool(const worker_pool &) = delete;
    worker_pool &operator=(const worker_pool &) = delete;

    // Threads a batch may run on, the caller's included: 1 where the system
    // would not start the first worker; a later worker it would not start
    // takes no part.
    int size() const { return helpers_ + 1; }
    // Returns once every worker has started and prepared, or will never.
    void waitstarted() const;

    // Calls task(index, worker) once for each index from 0 to count - 1 and
    // returns when every call has returned. `worker` (0 for the calling thread,
    // 1 to size() - 1 for the others) tells the task whose scratch it may use:
    // no two calls with the same worker run at once. Which worker takes which
    // index is left to chance. An exception thrown by a task is thrown here
    // once the batch is over; the other indices still run.
    void run(int count, const std::function<void(int index, int worker)> &task);

private:
    // The batch being run. `task` and `count` are written before `started`
    // announces the batch and read only by the workers that join it, which
    // the caller waits for, so the next batch cannot overwrite them early.
    const std::function<void(int, int)> *task_ = nullptr;
    int count_ = 0;
    // The batch's number times kHelperSlots plus how many workers may take
    // part (workers 1..helpers; the rest wait on), in one word so that a
    // worker reads both at once. Zero helpers with a new number: the pool stops.
    static constexpr std::uint64_t kHelperSlots = 1024;
    static_assert(kHelperSlots > kMaxThreads, "a batch's helpers fit below its number");
    std::atomic<std::uint64_t> started_{0};
    // Who joined the batch: its number times kJoinSlots, plus kClosed once the
    // caller has handed out every index, plus the workers that joined before.
    // A worker that wakes after the close takes no part, so a batch never
    // waits for a thread that is slow to wake.
    static constexpr std::uint64_t kJoinSlots = 2 * kHelperSlots;
    static constexpr std::uint64_t kClosed = kHelperSlots;
    std::atomic<std::uint64_t> joined_{0};
    std::atomic<int> done_{0}; // joined workers that have left the batch
    std::atomic<int> next_{0}; // the next index to hand out
    std::mutex failuremutex_;
    std::exception_ptr failure_; // the first exception a task threw

    int helpers_ = 0;                  // workers 1..helpers_
    std::thread first_;                // worker 1, which starts the others
    std::vector<std::thread> workers_; // workers 2 and on
    std::function<bool(int)> prepare_;
    std::atomic<int> settled_{0}; // workers started and prepared, or never to start

    void startothers();
    void settle();
    void serve(int worker);
    bool join(std::uint64_t batch);
    void leave();
    void work(int worker);
};
