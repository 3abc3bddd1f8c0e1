#include "engine/KVIndWorkers.h"

#include <cerrno>
#include <cstdlib>

#include "attributes/KVIndScratch.h"

namespace {
// The pool whose thread this is, and the thread's place in it.
thread_local const KVIndWorkers* tPool = nullptr;
thread_local int tIndex = 0;

constexpr int kMostThreads = 256;
} // namespace

int KVIndWorkers::machineThreads() {
    if (const char* text = std::getenv("ORE_THREADS")) {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(text, &end, 10);
        if (errno == 0 && end != text && *end == '\0' && n >= 1)
            return n < kMostThreads ? int(n) : kMostThreads;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n < unsigned(kMostThreads) ? int(n) : kMostThreads;
}

KVIndWorkers::KVIndWorkers(int threads)
    : m_threadCount(threads < 1              ? 1
                    : threads > kMostThreads ? kMostThreads
                                             : threads) {
    for (int i = 0; i < m_threadCount; ++i)
        m_scratch.push_back(std::make_unique<KVIndScratch>());
    if (const char* text = std::getenv("ORE_PARALLEL_RECORDS")) {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(text, &end, 10);
        if (errno == 0 && end != text && *end == '\0' && n >= 0) m_parallelRecords = n;
    }
}

KVIndWorkers::~KVIndWorkers() {
    m_quit.store(true);
    for (auto& wake : m_wake)
        wake->release();
    for (std::thread& t : m_threads)
        t.join();
}

KVIndScratch& KVIndWorkers::scratch() {
    return *m_scratch[tPool == this ? size_t(tIndex) : 0];
}

void KVIndWorkers::drain() {
    auto one = [&](long i) {
        try {
            (*m_task)(i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_error) m_error = std::current_exception();
        }
    };
    if (m_pinned) {
        for (long i = tPool == this ? tIndex : 0; i < m_count; i += m_takers)
            one(i);
        return;
    }
    for (long i = m_next.fetch_add(1); i < m_count; i = m_next.fetch_add(1))
        one(i);
}

void KVIndWorkers::wakeFrom(int index) {
    for (int next = 2 * index + 1; next <= 2 * index + 2; ++next) {
        // A thread that would find no task left is not woken.
        if (next >= m_takers || m_next.load() >= m_count) return;
        m_woken.fetch_add(1);
        m_wake[size_t(next - 1)]->release();
    }
}

void KVIndWorkers::work(int index) {
    tPool = this;
    tIndex = index;
    for (;;) {
        m_wake[size_t(index - 1)]->acquire();
        if (m_quit.load()) return;
        wakeFrom(index);
        drain();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (++m_ended == m_woken.load()) m_done.notify_all();
    }
}

void KVIndWorkers::run(long count, const std::function<void(long)>& task, int threads) {
    start(count, task, threads, false);
}

void KVIndWorkers::runPinned(long count, const std::function<void(long)>& task) {
    start(count, task, 0, true);
}

void KVIndWorkers::start(long count, const std::function<void(long)>& task, int threads,
                         bool pinned) {
    if (count <= 0) return;
    // One thread, one task, or a task that asks for more: all on the calling thread.
    if (m_threadCount == 1 || count == 1 || threads == 1 || tPool == this || m_running) {
        for (long i = 0; i < count; ++i)
            task(i);
        return;
    }
    m_running = true;
    if (m_threads.empty()) {
        // Every semaphore before any thread: the threads read the list.
        for (int i = 1; i < m_threadCount; ++i)
            m_wake.push_back(std::make_unique<std::binary_semaphore>(0));
        for (int i = 1; i < m_threadCount; ++i)
            m_threads.emplace_back(&KVIndWorkers::work, this, i);
    }
    // No thread of the pool is in a run here: these are read by the threads woken below.
    int takers = threads > 0 && threads < m_threadCount ? threads : m_threadCount;
    if (long(takers) > count) takers = int(count);
    m_task = &task;
    m_count = count;
    m_takers = takers;
    // Pinned: every taker has its tasks, and m_next stays 0 so that wakeFrom wakes them all.
    m_pinned = pinned;
    m_next.store(0);
    m_woken.store(0);
    m_ended = 0;
    m_error = nullptr;
    wakeFrom(0);
    drain();
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&] { return m_ended == m_woken.load(); });
        m_task = nullptr;
        error = m_error;
        m_error = nullptr;
    }
    m_running = false;
    if (error) std::rethrow_exception(error);
}
