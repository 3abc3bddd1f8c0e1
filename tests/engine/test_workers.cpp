// The engine's threads: every task runs once, whatever the count of tasks and threads.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/KVIndWorkers.h"

// The counts lie below, at and above the six threads, and twenty rounds on one pool also exercise
// the passage from one run to the next.
TEST(Workers, EveryTaskRunsOnceInRunsOfEverySize) {
    KVIndWorkers workers(6);
    for (long count : {1L, 2L, 3L, 5L, 6L, 7L, 40L, 1000L})
        for (int round = 0; round < 20; ++round) {
            // Atomics can be neither copied nor moved, so the vector is built at its final size,
            // with one counter per task.
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            workers.run(count, [&](long i) { runs[size_t(i)].fetch_add(1); });
            for (long i = 0; i < count; ++i)
                ASSERT_EQ(runs[size_t(i)].load(), 1) << count << " tasks, task " << i;
        }
}

// A thread is recognised by the address of its scratch object, so the size of the set is the
// number of threads that took tasks.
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
                    // The set is shared by the running tasks and is not safe for concurrent
                    // inserts, hence the lock.
                    std::lock_guard<std::mutex> lock(mutex);
                    used.insert(&workers.scratch());
                }
                done.fetch_add(1);
            },
            threads);
        EXPECT_EQ(done.load(), 200);
        // An upper limit and not an equality, since a quick thread may take several tasks and
        // leave others with none.
        EXPECT_LE(long(used.size()), threads) << threads << " threads";
    }
}

TEST(Workers, ATaskErrorComesBackOnceEveryTaskHasEnded) {
    KVIndWorkers workers(4);
    std::atomic<long> done{0};
    EXPECT_THROW(workers.run(50,
                             [&](long i) {
                                 // Counted before the throw, so the failing task is included and
                                 // the total must still reach 50.
                                 done.fetch_add(1);
                                 if (i == 7) throw std::runtime_error("task 7");
                             }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), 50);
    // The pool is still usable, and a run inside a task runs on that task's thread.
    std::atomic<long> inner{0};
    // Eight outer tasks with three inner ones each give 24; an inner run that waited for busy
    // threads could hang here.
    workers.run(8, [&](long) { workers.run(3, [&](long) { inner.fetch_add(1); }); });
    EXPECT_EQ(inner.load(), 24);
}

// Task i must run on thread i modulo 5 in call after call: with 12 tasks, 0, 5 and 10 share a
// thread.
TEST(Workers, PinnedTasksOfOneIndexRunOnOneThreadFromCallToCall) {
    const int threads = 5;
    KVIndWorkers workers(threads);
    std::mutex mutex;
    std::vector<KVIndScratch*> threadOf;
    // Counts below, at and above the threads, with ordinary runs in between.
    for (long count : {3L, 5L, 12L, 1L, 20L, 7L}) {
        std::vector<KVIndScratch*> seen(size_t(count), nullptr);
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        workers.runPinned(count, [&](long i) {
            runs[size_t(i)].fetch_add(1);
            std::lock_guard<std::mutex> lock(mutex);
            seen[size_t(i)] = &workers.scratch();
        });
        workers.run(40, [](long) {});
        for (long i = 0; i < count; ++i) {
            ASSERT_EQ(runs[size_t(i)].load(), 1) << count << " tasks, task " << i;
            const size_t slot = size_t(i % threads);
            // The table fills as counts grow: the first call, of 3, sets slots 0 to 2 and the
            // next, of 5, adds 3 and 4. Later calls are held to those entries.
            if (threadOf.size() <= slot) threadOf.resize(slot + 1, nullptr);
            if (!threadOf[slot]) threadOf[slot] = seen[size_t(i)];
            EXPECT_EQ(seen[size_t(i)], threadOf[slot]) << count << " tasks, task " << i;
        }
    }
    // Task 0 is the caller's, and the five indexes are five threads.
    EXPECT_EQ(threadOf[0], &workers.scratch());
    EXPECT_EQ(std::set<KVIndScratch*>(threadOf.begin(), threadOf.end()).size(), size_t(threads));

    std::atomic<long> done{0};
    EXPECT_THROW(workers.runPinned(9,
                                   [&](long i) {
                                       done.fetch_add(1);
                                       // One pinned task fails, yet the nine must be counted
                                       // before the error reaches the caller, as with ordinary
                                       // runs.
                                       if (i == 4) throw std::runtime_error("task 4");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), 9);
}
