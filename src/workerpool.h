// Worker threads that share out the indices of one batch of independent tasks,
// and the thread count a run plans with.
#pragma once

#include <atomic>
#include <condition_variable>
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

// The threads stay for the pool's lifetime and sleep between batches. A batch
// runs on the calling thread too, so a pool of one thread starts none.
class worker_pool {
public:
    explicit worker_pool(int threads);
    ~worker_pool();
    worker_pool(const worker_pool &) = delete;
    worker_pool &operator=(const worker_pool &) = delete;

    // Threads a batch runs on, the caller's included.
    int size() const { return static_cast<int>(workers_.size()) + 1; }

    // Calls task(index, worker) once for each index from 0 to count - 1 and
    // returns when every call has returned. `worker` (0 for the calling thread,
    // 1 to size() - 1 for the others) tells the task whose scratch it may use:
    // no two calls with the same worker run at once. Which worker takes which
    // index is left to chance. An exception thrown by a task is thrown here
    // once the batch is over; the other indices still run.
    void run(int count, const std::function<void(int index, int worker)> &task);

private:
    // The batch being run; guarded by mutex_ except `next_`, which hands out
    // the indices.
    struct Batch {
        const std::function<void(int, int)> *task = nullptr;
        int count = 0;
        int helpers = 0;              // workers 1..helpers take part; the rest sleep on
        unsigned long generation = 0; // raised for every batch
        int busy = 0;                 // helpers still inside the batch
        std::exception_ptr failure;   // the first exception a task threw
    };

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_; // a batch has started, or the pool stops
    std::condition_variable done_; // a worker has left the batch
    Batch batch_;
    std::atomic<int> next_{0};
    bool stopping_ = false;

    void serve(int worker);
    void work(int worker);
};
