#include "workerpool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "fileread.h"
#include "memorycheck.h"

namespace {

// The cores this process may run on: those of its affinity mask where the
// system tells them (a container or taskset may allow fewer than the machine
// has), else every core of the machine.
int usablecores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
    return static_cast<int>(std::thread::hardware_concurrency());
}

} // namespace

int thread_count_from(const char *value) {
    if (value == nullptr)
        return std::clamp(usablecores(), 1, kMaxThreads);
    const std::size_t length = std::strlen(value);
    const bool digits = length > 0 && length <= 9 && std::all_of(value, value + length, [](char c) {
                            return c >= '0' && c <= '9';
                        });
    const int count = digits ? std::stoi(value) : 0;
    if (count < 1 || count > kMaxThreads)
        throw InputError("FLEETPLAN_THREADS must be a whole number of threads from 1 to " +
                         std::to_string(kMaxThreads) + ", not \"" + value + "\".");
    return count;
}

namespace {

// A thread waiting for the next batch or for the batch's end first spins,
// then yields its core for a while (on a crowded machine a spinning thread
// would keep a core from the threads with work), then sleeps. Together longer
// than the gaps between the batches of one decision.
constexpr auto kSpinTime = std::chrono::microseconds(20);
constexpr auto kYieldTime = std::chrono::microseconds(200);

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Waits until `word` no longer holds `seen`; returns what it holds then.
template <typename T> T waitforchange(const std::atomic<T> &word, T seen) {
    const auto start = std::chrono::steady_clock::now();
    for (auto now = start; now - start < kYieldTime; now = std::chrono::steady_clock::now()) {
        for (int spin = 0; spin < 64; ++spin) {
            const T holds = word.load(std::memory_order_acquire);
            if (holds != seen)
                return holds;
            relax();
        }
        if (now - start >= kSpinTime)
            std::this_thread::yield();
    }
    for (;;) {
        word.wait(seen, std::memory_order_acquire);
        const T holds = word.load(std::memory_order_acquire);
        if (holds != seen)
            return holds;
    }
}

// Under an address-space or data limit every thread's stack takes its whole
// size at once, and threads started beside a planner that has yet to grow
// could leave it short: a thread it lacks costs only speed, memory it lacks
// ends the run. So a thread starts only while the planner keeps this much.
constexpr std::uint64_t kPlannerRoom = std::uint64_t{16} << 20;

std::uint64_t threadstack() {
    std::size_t size = 8 << 20;
    pthread_attr_t attributes;
    if (::pthread_getattr_default_np(&attributes) == 0) {
        ::pthread_attr_getstacksize(&attributes, &size);
        ::pthread_attr_destroy(&attributes);
    }
    return size;
}

} // namespace

bool roomforthread() {
    return addressroom() >= threadstack() + kPlannerRoom;
}

worker_pool::worker_pool(int threads, std::function<bool(int)> prepare)
    : prepare_(std::move(prepare)) {
    const int helpers = std::clamp(threads, 1, kMaxThreads) - 1;
    if (helpers == 0 || !roomforthread())
        return;
    // A thread the system will not start (a limit on the process's threads or
    // address space) takes no part: a batch runs on any number of workers.
    try {
        workers_.reserve(static_cast<std::size_t>(helpers - 1));
        helpers_ = helpers;
        first_ = std::thread([this] {
            startothers();
            serve(1);
        });
    } catch (const std::system_error &) {
        helpers_ = 0;
    } catch (const std::bad_alloc &) {
        helpers_ = 0;
    }
}

worker_pool::~worker_pool() {
    const std::uint64_t batch = started_.load(std::memory_order_relaxed) / kHelperSlots;
    started_.store((batch + 1) * kHelperSlots, std::memory_order_release);
    started_.notify_all();
    if (helpers_ == 0)
        return;
    // Worker 1 adds the others to workers_ before it leaves.
    first_.join();
    for (std::thread &thread : workers_)
        thread.join();
}

// On worker 1: workers 2 and on, each settled at once where it fails to start.
void worker_pool::startothers() {
    int worker = 2;
    try {
        for (; worker <= helpers_ && roomforthread(); ++worker)
            workers_.emplace_back([this, worker] { serve(worker); });
    } catch (const std::system_error &) {
    } catch (const std::bad_alloc &) {
        // Short of memory, even the system_error naming the failed start may not be made.
    }
    for (; worker <= helpers_; ++worker)
        settle();
}

void worker_pool::settle() {
    settled_.fetch_add(1, std::memory_order_release);
    settled_.notify_all();
}

void worker_pool::waitstarted() const {
    for (int settled = settled_.load(std::memory_order_acquire); settled < helpers_;
         settled = settled_.load(std::memory_order_acquire))
        settled_.wait(settled, std::memory_order_acquire);
}

void worker_pool::run(int count, const std::function<void(int, int)> &task) {
    if (count <= 0)
        return;
    const int helpers = std::min(helpers_, count - 1);
    failure_ = nullptr;
    if (helpers == 0) {
        for (int index = 0; index < count; ++index) {
            try {
                task(index, 0);
            } catch (...) {
                if (failure_ == nullptr)
                    failure_ = std::current_exception();
            }
        }
    } else {
        task_ = &task;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        done_.store(0, std::memory_order_relaxed);
        const std::uint64_t batch = started_.load(std::memory_order_relaxed) / kHelperSlots + 1;
        joined_.store(batch * kJoinSlots, std::memory_order_relaxed);
        started_.store(batch * kHelperSlots + static_cast<std::uint64_t>(helpers),
                       std::memory_order_release);
        started_.notify_all();
        work(0);
        // Every index is handed out: only the workers that joined by now count.
        const int joined =
            static_cast<int>(joined_.fetch_or(kClosed, std::memory_order_seq_cst) % kClosed);
        for (int done = done_.load(std::memory_order_seq_cst); done != joined;
             done = done_.load(std::memory_order_seq_cst))
            waitforchange(done_, done);
        task_ = nullptr;
    }
    if (failure_ != nullptr)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

// A worker waits until a batch it may help with starts, works it if it can
// still join, and reports back; it leaves when the pool stops.
void worker_pool::serve(int worker) {
    const bool ready = !prepare_ || prepare_(worker);
    settle();
    if (!ready)
        return;
    std::uint64_t seen = 0;
    for (;;) {
        seen = waitforchange(started_, seen);
        const int helpers = static_cast<int>(seen % kHelperSlots);
        if (helpers == 0)
            return;
        if (worker > helpers || !join(seen / kHelperSlots))
            continue;
        work(worker);
        leave();
    }
}

// Joins batch `batch` unless the caller has closed it or moved on.
bool worker_pool::join(std::uint64_t batch) {
    std::uint64_t word = joined_.load(std::memory_order_seq_cst);
    while (word / kJoinSlots == batch && (word & kClosed) == 0)
        if (joined_.compare_exchange_weak(word, word + 1, std::memory_order_seq_cst))
            return true;
    return false;
}

// The last of the joined workers to leave a closed batch wakes the caller.
void worker_pool::leave() {
    const int done = done_.fetch_add(1, std::memory_order_seq_cst) + 1;
    const std::uint64_t word = joined_.load(std::memory_order_seq_cst);
    if ((word & kClosed) != 0 && static_cast<int>(word % kClosed) == done)
        done_.notify_one();
}

// Takes the batch's indices one at a time until none is left.
void worker_pool::work(int worker) {
    const std::function<void(int, int)> &task = *task_;
    const int count = count_;
    for (int index = next_.fetch_add(1); index < count; index = next_.fetch_add(1)) {
        try {
            task(index, worker);
        } catch (...) {
            const std::lock_guard lock(failuremutex_);
            if (failure_ == nullptr)
                failure_ = std::current_exception();
        }
    }
}
