// The engine's threads: every task runs once, whatever the count of tasks and threads.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/KVIndWorkers.h"

TEST(Workers, EveryTaskRunsOnceInRunsOfEverySize) {
    KVIndWorkers workers(6);
    for (long count : {1L, 2L, 3L, 5L, 6L, 7L, 40L, 1000L})
        for (int round = 0; round < 20; ++round) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            workers.run(count, [&](long i) { runs[size_t(i)].fetch_add(1); });
            for (long i = 0; i < count; ++i)
                ASSERT_EQ(runs[size_t(i)].load(), 1) << count << " tasks, task " << i;
        }
}

TEST(Workers, OnlyTheThreadsAskedForTakeTasks) {
    KVIndWorkers workers(8);
    for (int threads : {1, 2, 3, 5, 8}) {
        std::mutex mutex;
        std::set<KVIndScratch*> used;
        std::atomic<long> done{0};
        workers.run(
            200,
            [&](long) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    used.insert(&workers.scratch());
                }
                done.fetch_add(1);
            },
            threads);
        EXPECT_EQ(done.load(), 200);
        EXPECT_LE(long(used.size()), threads) << threads << " threads";
    }
}

TEST(Workers, ATaskErrorComesBackOnceEveryTaskHasEnded) {
    KVIndWorkers workers(4);
    std::atomic<long> done{0};
    EXPECT_THROW(workers.run(50,
                             [&](long i) {
                                 done.fetch_add(1);
                                 if (i == 7) throw std::runtime_error("task 7");
                             }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), 50);
    // The pool is still usable, and a run inside a task runs on that task's thread.
    std::atomic<long> inner{0};
    workers.run(8, [&](long) { workers.run(3, [&](long) { inner.fetch_add(1); }); });
    EXPECT_EQ(inner.load(), 24);
}
