// Caching sorted orders on a full disk and killed at any step.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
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
// writes), the file opens and gives every order, cached or not.
TEST(KVSortedOrderFile, KilledAtAnyStepTheFileReadsWhole) {
    const std::string file = path("killed.vrd");
    const std::string before = dataFileBytes(threeReals(), kRows);
    static int stop;
    for (stop = 0; stop <= 8; ++stop) {
        writeBytes(file, before);
        const int status = inForkedCopy([&file] {
            KVDataBase::s_orderWriteFault = [](int step) {
                if (step == stop) ::raise(SIGKILL);
                return false;
            };
            KVError error;
            KVDataBase db(&error);
            if (db.create(threeReals(), file.c_str())) return 2;
            T_KVList<int32_t> lists[3][2];
            KVDataBase::OrderBatch batch;
            for (int32_t a = 0; a < 3; ++a) {
                for (int l = 0; l < 2; ++l)
                    for (int32_t record : kOrders[a][l])
                        lists[a][l].push(record);
                batch.orders.push_back({a, &lists[a][0], &lists[a][1]});
            }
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
