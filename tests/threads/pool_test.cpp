// The worker pool runs every index of a batch once, on several threads at
// once, returns only when every task has, keeps each worker's scratch to one
// call at a time, lets a worker take part only once it has prepared, and
// carries a task's exception back to the caller;
// FLEETPLAN_THREADS takes whole numbers only.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fileread.h"
#include "workerpool.h"

namespace {

TEST(WorkerPool, RunsEveryIndexOnceInEveryBatch) {
    for (const int threads : {1, 2, 3, 8}) {
        worker_pool pool(threads);
        ASSERT_EQ(pool.size(), threads);
        // Many small batches, some smaller than the pool, reuse the same threads;
        // before some, the waiting threads have had time to fall asleep.
        for (const int count : {0, 1, 2, 3, 7, 64, 1000, 5, 1}) {
            if (count == 7 || count == 1000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::vector<std::atomic<int>> calls(static_cast<std::size_t>(count));
            pool.run(count, [&](int index, int worker) {
                ASSERT_GE(worker, 0);
                ASSERT_LT(worker, threads);
                calls[static_cast<std::size_t>(index)].fetch_add(1);
            });
            for (int index = 0; index < count; ++index)
                EXPECT_EQ(calls[static_cast<std::size_t>(index)].load(), 1)
                    << threads << " threads, batch of " << count << ", index " << index;
        }
    }
}

// The caller may hand out every index before a worker wakes; the batch still
// ends only once every task that started has returned, and a worker that
// woke too late runs nothing of it or of the next batch's.
TEST(WorkerPool, ABatchEndsOnlyWhenEveryTaskHasReturned) {
    for (const int threads : {2, 4, 8}) {
        worker_pool pool(threads);
        for (int batch = 0; batch < 3000; ++batch) {
            if (batch % 500 == 499)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const int count = 1 + batch % 5;
            std::vector<std::atomic<int>> finished(static_cast<std::size_t>(count));
            pool.run(count, [&](int index, int) {
                // Long enough that a worker that joined is often still inside
                // when the caller runs out of indices.
                volatile int spin = 0;
                for (int k = 0; k < 2000; ++k)
                    spin = spin + 1;
                finished[static_cast<std::size_t>(index)].fetch_add(1);
            });
            for (int index = 0; index < count; ++index)
                ASSERT_EQ(finished[static_cast<std::size_t>(index)].load(), 1)
                    << threads << " threads, batch " << batch << ", index " << index;
        }
    }
}

// Each worker prepares on its own thread before it takes part; one whose
// preparing fails never runs a task, and the batches go on without it, as
// they do while a worker is still preparing.
TEST(WorkerPool, AWorkerTakesPartOnlyOnceItHasPrepared) {
    constexpr int kThreads = 6;
    constexpr int kRefused = 3;
    std::array<std::atomic<int>, kThreads> prepared{};
    std::array<std::thread::id, kThreads> preparedon{};
    worker_pool pool(kThreads, [&](int worker) {
        if (worker == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        preparedon[static_cast<std::size_t>(worker)] = std::this_thread::get_id();
        prepared[static_cast<std::size_t>(worker)].store(1);
        return worker != kRefused;
    });
    ASSERT_EQ(pool.size(), kThreads);
    for (int batch = 0; batch < 200; ++batch) {
        std::atomic<int> calls{0};
        pool.run(40, [&](int, int worker) {
            if (worker != 0) {
                EXPECT_EQ(prepared[static_cast<std::size_t>(worker)].load(), 1) << worker;
                EXPECT_EQ(preparedon[static_cast<std::size_t>(worker)], std::this_thread::get_id());
            }
            EXPECT_NE(worker, kRefused);
            calls.fetch_add(1);
        });
        ASSERT_EQ(calls.load(), 40) << "batch " << batch;
    }
    pool.waitstarted();
    for (int worker = 1; worker < kThreads; ++worker)
        EXPECT_EQ(prepared[static_cast<std::size_t>(worker)].load(), 1) << worker;
}

TEST(WorkerPool, OneThreadRunsTheBatchOnTheCaller) {
    worker_pool pool(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> order;
    pool.run(5, [&](int index, int worker) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(worker, 0);
        order.push_back(index);
    });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Every thread of the pool takes part when the tasks wait for one another,
// and no worker number is in two calls at once.
TEST(WorkerPool, WorkersRunSideBySideEachOnItsOwnScratch) {
    constexpr int kThreads = 4;
    worker_pool pool(kThreads);
    std::atomic<int> arrived{0};
    std::array<std::atomic<int>, kThreads> inside{};
    std::set<std::thread::id> seen;
    std::mutex seenlock;
    pool.run(kThreads, [&](int, int worker) {
        EXPECT_EQ(inside[static_cast<std::size_t>(worker)].fetch_add(1), 0);
        {
            const std::lock_guard lock(seenlock);
            seen.insert(std::this_thread::get_id());
        }
        // Each task waits until all have started, so every index must be on
        // a thread of its own; a pool that runs fewer at once times out here.
        arrived.fetch_add(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (arrived.load() < kThreads && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        inside[static_cast<std::size_t>(worker)].fetch_sub(1);
    });
    EXPECT_EQ(arrived.load(), kThreads);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads));
}

TEST(WorkerPool, ATaskExceptionReachesTheCallerAfterTheBatch) {
    for (const int threads : {1, 3}) {
        worker_pool pool(threads);
        std::atomic<int> ran{0};
        EXPECT_THROW(pool.run(50,
                              [&](int index, int) {
                                  ran.fetch_add(1);
                                  if (index == 7)
                                      throw std::runtime_error("task 7");
                              }),
                     std::runtime_error);
        EXPECT_EQ(ran.load(), 50) << threads << " threads";
        // The pool still works afterwards.
        ran = 0;
        pool.run(10, [&](int, int) { ran.fetch_add(1); });
        EXPECT_EQ(ran.load(), 10);
    }
}

TEST(ThreadCount, TakesWholeNumbersFromOneToTheLimit) {
    EXPECT_EQ(thread_count_from("1"), 1);
    EXPECT_EQ(thread_count_from("2"), 2);
    EXPECT_EQ(thread_count_from("15"), 15);
    EXPECT_EQ(thread_count_from("007"), 7);
    EXPECT_EQ(thread_count_from(std::to_string(kMaxThreads).c_str()), kMaxThreads);
    // No value: the cores the process may use, never more than the machine has.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    EXPECT_GE(thread_count_from(nullptr), 1);
    EXPECT_LE(thread_count_from(nullptr), std::max(1, std::min(cores, kMaxThreads)));
}

TEST(ThreadCount, RefusesEverythingElseNamingTheVariableAndTheValue) {
    for (const char *value :
         {"", "0", "-1", "+2", " 2", "2 ", "2x", "x", "1.5", "257", "1000", "99999999999", "0x4"}) {
        try {
            thread_count_from(value);
            ADD_FAILURE() << "\"" << value << "\" was taken";
        } catch (const InputError &error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("FLEETPLAN_THREADS"), std::string::npos) << message;
            EXPECT_NE(message.find(std::string("\"") + value + "\""), std::string::npos) << message;
        }
    }
}

} // namespace
