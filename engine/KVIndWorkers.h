#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

struct KVIndScratch;

// The threads of one engine: as many as the machine has, or ORE_THREADS of them (1 keeps all
// the work on the caller's thread). The caller's thread works too. Each thread has work arrays
// of its own, which go with the engine.
class KVIndWorkers {
public:
    explicit KVIndWorkers(int threads = machineThreads());
    KVIndWorkers(const KVIndWorkers&) = delete;
    KVIndWorkers& operator=(const KVIndWorkers&) = delete;
    ~KVIndWorkers();

    int getThreadCount() const { return m_threadCount; }
    // Nodes with fewer records are split on the calling thread: waking the threads costs more
    // than filtering a small node's lists. ORE_PARALLEL_RECORDS sets it (tests set 0).
    long getParallelRecords() const { return m_parallelRecords; }
    // Runs task(i) for every i below count, spread over the threads, and returns when all are
    // done. Tasks must not write what another task reads. A task's exception is passed on
    // once every task has ended. threads above 0: only the calling thread and the first
    // threads of the pool up to that many take tasks, so that only their work arrays grow.
    void run(long count, const std::function<void(long)>& task, int threads = 0);
    // As run, but task(i) runs on the caller (i mod n == 0) or the pool's thread i mod n, n the
    // threads: from one call to the next, the tasks of one index take their memory from the
    // same thread's heap, where the last call's gave theirs back. Large lists made again at
    // every level of a tree then reuse that memory instead of spreading over every heap.
    void runPinned(long count, const std::function<void(long)>& task);
    // The work arrays of the calling thread.
    KVIndScratch& scratch();

    // ORE_THREADS when it holds a count of at least 1, else the machine's processors.
    static int machineThreads();

private:
    void work(int index);
    void drain();
    void start(long count, const std::function<void(long)>& task, int threads, bool pinned);
    // Wakes the threads that index wakes in a run: the caller (0) wakes 1 and 2, thread k wakes
    // 2k+1 and 2k+2, so that no thread pays for waking all the others.
    void wakeFrom(int index);

    int m_threadCount;
    long m_parallelRecords = 16384;
    std::vector<std::unique_ptr<KVIndScratch>> m_scratch;       // [0]: any thread not of the pool
    std::vector<std::thread> m_threads;                         // started by the first parallel run
    std::vector<std::unique_ptr<std::binary_semaphore>> m_wake; // [i - 1]: thread i
    std::mutex m_mutex;
    std::condition_variable m_done;
    const std::function<void(long)>* m_task = nullptr;
    long m_count = 0;
    int m_takers = 0; // threads with an index below it take part in the run
    bool m_pinned = false;
    std::atomic<long> m_next{0};
    // Threads woken in the run and threads that have ended it; once equal, none wakes another.
    std::atomic<int> m_woken{0};
    int m_ended = 0;
    bool m_running = false;
    std::atomic<bool> m_quit{false};
    std::exception_ptr m_error;
};

// How many parts a pass over records is cut into on the threads: one without threads or under
// twice the records worth waking them for, else a part per that many records, 64 at the most.
inline long kvindParts(const KVIndWorkers* workers, long records) {
    if (!workers || workers->getThreadCount() < 2) return 1;
    const long least = std::max(workers->getParallelRecords(), 1L);
    return records >= 2 * least ? std::min(64L, records / least) : 1;
}
