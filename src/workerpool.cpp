#include "workerpool.h"

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "fileread.h"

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

worker_pool::worker_pool(int threads) {
    const int helpers = std::clamp(threads, 1, kMaxThreads) - 1;
    workers_.reserve(static_cast<std::size_t>(helpers));
    for (int worker = 1; worker <= helpers; ++worker)
        workers_.emplace_back([this, worker] { serve(worker); });
}

worker_pool::~worker_pool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread &thread : workers_)
        thread.join();
}

void worker_pool::run(int count, const std::function<void(int, int)> &task) {
    if (count <= 0)
        return;
    const int helpers = std::min(static_cast<int>(workers_.size()), count - 1);
    if (helpers == 0) {
        std::exception_ptr failure;
        for (int index = 0; index < count; ++index) {
            try {
                task(index, 0);
            } catch (...) {
                if (failure == nullptr)
                    failure = std::current_exception();
            }
        }
        if (failure != nullptr)
            std::rethrow_exception(failure);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        batch_.task = &task;
        batch_.count = count;
        batch_.helpers = helpers;
        batch_.busy = helpers;
        batch_.failure = nullptr;
        next_.store(0, std::memory_order_relaxed);
        ++batch_.generation;
    }
    wake_.notify_all();
    work(0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return batch_.busy == 0; });
    batch_.task = nullptr;
    if (batch_.failure != nullptr)
        std::rethrow_exception(std::exchange(batch_.failure, nullptr));
}

// A worker sleeps until a batch it helps with starts, works it, and reports
// back; it leaves when the pool stops.
void worker_pool::serve(int worker) {
    unsigned long seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || batch_.generation != seen; });
        if (stopping_)
            return;
        seen = batch_.generation;
        if (worker > batch_.helpers)
            continue;
        lock.unlock();
        work(worker);
        lock.lock();
        if (--batch_.busy == 0)
            done_.notify_one();
    }
}

// Takes the batch's indices one at a time until none is left.
void worker_pool::work(int worker) {
    const std::function<void(int, int)> &task = *batch_.task;
    const int count = batch_.count;
    for (int index = next_.fetch_add(1); index < count; index = next_.fetch_add(1)) {
        try {
            task(index, worker);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (batch_.failure == nullptr)
                batch_.failure = std::current_exception();
        }
    }
}
