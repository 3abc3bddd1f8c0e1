// Caching sorted orders on a full disk, killed at any step, and by two copies of the program.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "DataFileFixture.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"

using namespace fixture;

namespace {

std::vector<int32_t> values(const T_KVList<int32_t>& l) {
    return std::vector<int32_t>(l.getList(), l.getList() + l.getCount());
}

// Three reals over five records; each object's order (known, unknown) as record numbers.
const std::vector<std::vector<double>> kRows = {
    {3, 0.5, 9}, {kUnknown, 0.1, 7}, {1, 0.4, kUnknown}, {2, 0.2, 8}, {5, 0.3, 6}};
const std::vector<int32_t> kOrders[3][2] = {
    {{3, 4, 1, 5}, {2}}, {{2, 4, 5, 3, 1}, {}}, {{5, 2, 4, 1}, {3}}};

KVAttributeArray threeReals() {
    return dictionary({{"a", 3, {}, 0, 9}, {"b", 3, {}, 0, 1}, {"c", 3, {}, 0, 9}});
}

// Whether a base over the file gives every object its own order.
::testing::AssertionResult ordersHold(KVDataBase& db) {
    for (int32_t a = 0; a < 3; ++a) {
        T_KVList<int32_t> known, unknown;
        if (int r = db.getExamplesOrdered(0, a, known, unknown))
            return ::testing::AssertionFailure() << "object " << a << ": code " << r;
        if (values(known) != kOrders[a][0] || values(unknown) != kOrders[a][1])
            return ::testing::AssertionFailure() << "object " << a << ": another order";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ordersHold(const std::string& file) {
    KVError error;
    KVDataBase db(&error);
    if (int r = db.create(threeReals(), file.c_str()))
        return ::testing::AssertionFailure() << "does not open: code " << r;
    return ordersHold(db);
}

// A batch of the three orders, held in lists.
KVDataBase::OrderBatch threeOrders(T_KVList<int32_t> (&lists)[3][2]) {
    KVDataBase::OrderBatch batch;
    for (int32_t a = 0; a < 3; ++a) {
        for (int l = 0; l < 2; ++l)
            for (int32_t record : kOrders[a][l])
                lists[a][l].push(record);
        batch.orders.push_back({a, &lists[a][0], &lists[a][1]});
    }
    return batch;
}

// Runs work in a forked copy of this process: the copy's wait status.
int inForkedCopy(const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) ::_exit(work());
    int status = 0;
    return ::waitpid(child, &status, 0) == child ? status : -1;
}

} // namespace

// A disk that fills while an order is cached: the message names the data file, which is left
// byte for byte as it was, and the order is made all the same.
TEST(KVSortedOrderFile, AFullDiskLeavesTheFileAsItWasAndNamesIt) {
    const std::string file = path("full disk é.vrd");
    const std::string before = dataFileBytes(threeReals(), kRows);
    // The pair of one order takes 8 + 4 * 5 bytes: every limit below that fails somewhere in it.
    for (size_t room : {size_t(0), size_t(3), size_t(4), size_t(13), size_t(27), size_t(28)}) {
        writeBytes(file, before);
        KVError error;
        KVDataBase db(&error);
        ASSERT_EQ(db.create(threeReals(), file.c_str()), 0);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small{before.size() + room, old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
        T_KVList<int32_t> known, unknown;
        const int r = db.getExamplesOrdered(0, 0, known, unknown);
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(values(known), kOrders[0][0]) << room;
        if (room >= 28) {
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(db.isOrderCached(0));
            continue;
        }
        EXPECT_EQ(r, KVDataBase::kWriteError) << room;
        ASSERT_EQ(error.getMessages().getCount(), 1) << room;
        EXPECT_EQ(std::string(error.getMessages()[0]),
                  "An error occured while writing Orevane data file.\n" + file + ".");
        ASSERT_EQ(error.getFileNames().getCount(), 1);
        EXPECT_EQ(std::string(error.getFileNames()[0]), file);
        EXPECT_EQ(readBytes(file), before) << room;
        EXPECT_FALSE(db.isOrderCached(0));
        EXPECT_TRUE(ordersHold(file)) << room;
    }
}

// Killed before each step of caching three orders (each pair, then the syncs and the header
// writes, at once or behind on a thread of their own), the file opens and gives every order,
// cached or not.
TEST(KVSortedOrderFile, KilledAtAnyStepTheFileReadsWhole) {
    const std::string file = path("killed.vrd");
    const std::string before = dataFileBytes(threeReals(), kRows);
    static int stop;
    for (const bool behind : {false, true})
        for (stop = 0; stop <= 8; ++stop) {
            SCOPED_TRACE(behind ? "behind" : "at once");
            writeBytes(file, before);
            const int status = inForkedCopy([&file, behind] {
                KVDataBase::s_orderWriteFault = [](int step) {
                    if (step == stop) ::raise(SIGKILL);
                    return false;
                };
                KVError error;
                KVDataBase db(&error);
                if (db.create(threeReals(), file.c_str())) return 2;
                T_KVList<int32_t> lists[3][2];
                KVDataBase::OrderBatch batch = threeOrders(lists);
                batch.behind = behind;
                db.writeOrders(batch);
                return db.commitOrders(batch) == 0 ? 0 : 1;
            });
            // Steps: three pairs, sync, end offset, sync, offsets, sync.
            if (stop < 8) {
                EXPECT_TRUE(WIFSIGNALED(status)) << stop;
            } else {
                ASSERT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status), 0);
            }
            EXPECT_EQ(readBytes(file).substr(0, 60), before.substr(0, 60)) << stop;
            EXPECT_TRUE(ordersHold(file)) << "killed before step " << stop;
        }
    KVDataBase::s_orderWriteFault = nullptr;
}

// A program that ends normally without closing its base still makes durable the orders it
// left to finish behind.
TEST(KVSortedOrderFile, OrdersLeftBehindAreDurableWhenTheProgramEnds) {
    const std::string file = path("ended.vrd");
    writeBytes(file, dataFileBytes(threeReals(), kRows));
    const int status = inForkedCopy([&file] {
        KVDataBase::s_orderWriteFault = [](int step) {
            // The sync after the three pairs ends late: the header is written after it.
            if (step == 3) ::usleep(50000);
            return false;
        };
        static KVError error;
        static KVDataBase* kept = new KVDataBase(&error); // never closed
        if (kept->create(threeReals(), file.c_str())) return 2;
        T_KVList<int32_t> lists[3][2];
        KVDataBase::OrderBatch batch = threeOrders(lists);
        batch.behind = true;
        kept->writeOrders(batch);
        if (kept->commitOrders(batch)) return 1;
        std::exit(0);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    KVError error;
    KVDataBase db(&error);
    ASSERT_EQ(db.create(threeReals(), file.c_str()), 0);
    for (int32_t a = 0; a < 3; ++a)
        EXPECT_TRUE(db.isOrderCached(a)) << a;
    EXPECT_TRUE(ordersHold(db));
}

// Two copies of the program over one data file, each having read it before the other cached
// anything: the second copy's orders go after the first's and take the ones already there,
// so that neither copy nor a later project reads an order of another object.
TEST(KVSortedOrderFile, TwoCopiesCachingIntoOneFileKeepEveryOrder) {
    const std::string file = path("shared.vrd");
    writeBytes(file, dataFileBytes(threeReals(), kRows));
    KVError e1, e2;
    KVDataBase first(&e1), second(&e2);
    ASSERT_EQ(first.create(threeReals(), file.c_str()), 0);
    ASSERT_EQ(second.create(threeReals(), file.c_str()), 0);
    T_KVList<int32_t> known, unknown;
    // The first copy caches a and c; the second, which has read none, then caches c (which the
    // first has cached) and b.
    for (int32_t a : {0, 2})
        ASSERT_EQ(first.getExamplesOrdered(0, a, known, unknown), 0);
    const int status = inForkedCopy([&second] {
        T_KVList<int32_t> k, u;
        for (int32_t a : {2, 1})
            if (second.getExamplesOrdered(0, a, k, u) != 0) return 1;
        return second.isOrderCached(0) && ordersHold(second) ? 0 : 2;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ordersHold(file));
    EXPECT_TRUE(ordersHold(first));
    // The order the second copy found cached was not written again.
    EXPECT_EQ(readBytes(file).size(), dataFileBytes(threeReals(), kRows).size() + 3 * 28);
    EXPECT_EQ(e1.getMessages().getCount(), 0);
}

// The same two copies caching at once, round after round: whichever writes first, every order
// holds for both and for a later project.
TEST(KVSortedOrderFile, TwoCopiesCachingAtOnceKeepEveryOrder) {
    const std::string file = path("at once.vrd");
    for (int round = 0; round < 20; ++round) {
        writeBytes(file, dataFileBytes(threeReals(), kRows));
        KVError e1, e2;
        KVDataBase first(&e1), second(&e2);
        ASSERT_EQ(first.create(threeReals(), file.c_str()), 0);
        ASSERT_EQ(second.create(threeReals(), file.c_str()), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            T_KVList<int32_t> k, u;
            for (int32_t a : {2, 1})
                if (second.getExamplesOrdered(0, a, k, u) != 0) ::_exit(1);
            ::_exit(ordersHold(second) ? 0 : 2);
        }
        T_KVList<int32_t> known, unknown;
        for (int32_t a : {0, 2})
            EXPECT_EQ(first.getExamplesOrdered(0, a, known, unknown), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << round;
        EXPECT_TRUE(ordersHold(first)) << round;
        EXPECT_TRUE(ordersHold(file)) << round;
    }
}

// A data file that another copy has replaced since this base read it (a save that renamed an
// object) is not written: its layout is not this base's.
TEST(KVSortedOrderFile, AReplacedDataFileIsNotWritten) {
    const std::string file = path("replaced.vrd");
    writeBytes(file, dataFileBytes(threeReals(), kRows));
    KVError error;
    KVDataBase db(&error);
    ASSERT_EQ(db.create(threeReals(), file.c_str()), 0);
    KVAttributeArray renamed =
        dictionary({{"a longer name", 3, {}, 0, 9}, {"b", 3, {}, 0, 1}, {"c", 3, {}, 0, 9}});
    const std::string replacement = dataFileBytes(renamed, kRows);
    writeBytes(file + ".new", replacement);
    ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
    T_KVList<int32_t> known, unknown;
    EXPECT_EQ(db.getExamplesOrdered(0, 0, known, unknown), 0);
    EXPECT_EQ(values(known), kOrders[0][0]);
    EXPECT_EQ(readBytes(file), replacement);
    EXPECT_EQ(error.getMessages().getCount(), 0);
}
