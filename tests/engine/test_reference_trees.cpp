// Trees grown on generated bases must keep their saved records byte for byte: the digests
// below were taken from the engine before its split search was made faster and parallel.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "EngineProject.h"
#include "attributes/_KVIndAttributeNode.h"
#include "data/KVBinStream.h"

using namespace kvtest;

namespace {

// Every kind of value column: reals and dates with ties, integers of the three widths, 8- and
// 16-bit value codes, an ordered symbolic object; unknown values in most; the class follows a
// few objects plus noise.
std::vector<Column> referenceColumns(int records, std::vector<double>* weights) {
    std::mt19937_64 rng(20261226);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    auto unknownOr = [&](double share, double v) { return u(rng) < share ? NAN : v; };
    std::vector<std::string> five{"a", "b", "c", "d", "e"}, sizes{"S", "M", "L", "XL"};
    std::vector<std::string> many;
    for (int v = 0; v < 300; ++v)
        many.push_back("v" + std::to_string(v));
    Column r = real("r", {}), d{"d", 4, {}, {}}, i8{"i8", 2, {}, {}}, i16{"i16", 2, {}, {}};
    Column i32{"i32", 2, {}, {}}, s = symbolic("s", five, {}), big = symbolic("big", many, {});
    Column o{"o", 1, sizes, {}}, y = real("y", {});
    Column cls = symbolic("class", {"lo", "mid", "hi"}, {});
    for (int k = 0; k < records; ++k) {
        const double rv = std::floor(u(rng) * 1000.0) / 10.0; // ties every 0.1
        const double iv = std::floor(u(rng) * 200.0) - 100.0;
        const double sv = std::floor(u(rng) * 5.0);
        const double ov = std::floor(u(rng) * 4.0);
        const double bv = std::floor(u(rng) * 300.0);
        const double score = rv / 100.0 + (sv >= 3 ? 0.4 : 0.0) + (iv > 20 ? 0.3 : 0.0) +
                             (ov == 2 ? 0.2 : 0.0) + 0.3 * u(rng);
        r.values.push_back(unknownOr(0.06, rv));
        d.values.push_back(unknownOr(0.03, 36000.0 + std::floor(u(rng) * 400.0) + 0.25));
        i8.values.push_back(unknownOr(0.05, iv));
        i16.values.push_back(unknownOr(0.04, 7.0 * std::floor(u(rng) * 4000.0) - 14000.0));
        i32.values.push_back(unknownOr(0.02, std::floor(u(rng) * 4.0e6) - 1.0e6));
        s.values.push_back(unknownOr(0.05, sv));
        big.values.push_back(unknownOr(0.02, bv));
        o.values.push_back(unknownOr(0.04, ov));
        y.values.push_back(unknownOr(0.05, 10.0 * score + std::floor(u(rng) * 3.0)));
        cls.values.push_back(unknownOr(0.03, score < 0.6 ? 0 : score < 1.1 ? 1 : 2));
        weights->push_back(u(rng) < 0.3 ? 1.0 : 0.25 + std::floor(u(rng) * 8.0) / 4.0);
    }
    return {r, d, i8, i16, i32, s, big, o, y, cls};
}

enum { kR, kD, kI8, kI16, kI32, kS, kBig, kO, kY, kClass };

struct Case {
    const char* name;
    int32_t target;
    int32_t depth;
    bool weighted;
    int32_t unknownTreatment; // -1: the default
    bool targetUnknownIsValue;
    const char* digest;
};

uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// Stops a build at its calls-th callback.
struct StopAt {
    long calls;
    static int callback(void* user, long) {
        return --static_cast<StopAt*>(user)->calls == 0 ? 1 : 0;
    }
};

// The saved record of the tree grown for one case, with the engine's threads as ORE_THREADS says
// (threads null: as the machine has), stopped at the given callback call when stopAt > 0; calls,
// when given, receives the number of callback calls the build made. Unless records is given,
// every node goes on the threads, however small, so that the small base tests them.
std::string grow(const Case& c, const char* threads = "1", long stopAt = 0, long* calls = nullptr,
                 int records = 0) {
    if (records == 0) setenv("ORE_PARALLEL_RECORDS", "0", 1);
    if (threads)
        setenv("ORE_THREADS", threads, 1);
    else
        unsetenv("ORE_THREADS");
    std::vector<double> weights;
    std::vector<Column> columns = referenceColumns(records ? records : 3000, &weights);
    if (!c.weighted) weights.clear();
    Project p(std::string("reference-") + c.name, columns, c.target, weights);
    EXPECT_TRUE(p.base.data && p.motor);
    if (!p.base.data || !p.motor) return {};
    p.options->set(KVIndPreferences::kMaxDepth, c.depth);
    if (c.unknownTreatment >= 0)
        p.options->set(KVIndPreferences::kUnknownTreatment, c.unknownTreatment);
    if (c.targetUnknownIsValue) {
        T_KVList<int32_t> flags(16, 16);
        for (size_t j = 0; j < columns.size(); ++j)
            flags.push(int32_t(j) == c.target ? 1 : 0);
        p.options->set(KVIndPreferences::kAttrUnknownIsValue, flags);
    }
    unsetenv("ORE_THREADS");
    unsetenv("ORE_PARALLEL_RECORDS");
    const long budget = stopAt > 0 ? stopAt : calls ? std::numeric_limits<long>::max() : 0;
    StopAt stop{budget};
    EXPECT_EQ(budget > 0 ? p.build(&StopAt::callback, &stop) : p.build(), 0);
    if (calls) *calls = budget - stop.calls;
    return treeRecord(*p.tree);
}

const Case kCases[] = {
    {"class-depth4", kClass, 4, true, -1, false, "198e161622e195d1"},
    {"class-depth10", kClass, 10, true, -1, false, "f42794db310985b0"},
    {"class-unweighted-depth10", kClass, 10, false, -1, false, "a16e05fe95aa17b0"},
    {"class-unknown-as-value", kClass, 10, true, 0, true, "aab2e73b5c8dd0ee"},
    {"class-unknowns-evenly", kClass, 10, true, 1, false, "dcf7cc56b6ba1ac0"},
    {"ordered-target-depth10", kO, 10, true, -1, false, "00590e78681272a9"},
    {"real-target-depth4", kY, 4, true, -1, false, "3195976e3bdbe02f"},
    {"real-target-depth10", kY, 10, true, -1, false, "1e420900d3d93e6e"},
    {"integer-target-depth10", kI16, 10, false, 0, false, "aa5a7bc44fd7fb6c"},
};

} // namespace

TEST(ReferenceTrees, SavedRecordsAreThoseOfTheReferenceEngine) {
    for (const Case& c : kCases) {
        const std::string record = grow(c);
        char digest[32];
        std::snprintf(digest, sizeof digest, "%016" PRIx64, fnv1a(record));
        EXPECT_STREQ(digest, c.digest) << c.name << " (" << record.size() << " bytes)";
    }
}

// The one-thread tree is the reference: any number of threads grows the same tree, also when a
// stop leaves a level half evaluated.
TEST(ReferenceTrees, ThreadsGrowTheSameTree) {
    for (const Case& c : {kCases[1], kCases[3], kCases[7], kCases[8]}) {
        const std::string one = grow(c, "1");
        for (const char* threads : {"4", static_cast<const char*>(nullptr)})
            EXPECT_TRUE(grow(c, threads) == one)
                << c.name << " with " << (threads ? threads : "all") << " threads";
    }
    for (long stopAt : {3L, 25L, 140L}) {
        const std::string one = grow(kCases[1], "1", stopAt);
        EXPECT_TRUE(grow(kCases[1], "6", stopAt) == one) << "stopped at call " << stopAt;
        EXPECT_FALSE(one == grow(kCases[1], "1")) << "stopped at call " << stopAt;
    }
}

// On a base where the engine splits big nodes on the threads and small ones together, many at
// once, the tree is still the one thread's.
TEST(ReferenceTrees, ThreadsGrowTheSameTreeOnALargerBase) {
    for (const Case& c : {kCases[4], kCases[7]}) {
        const std::string one = grow(c, "1", 0, nullptr, 20000);
        EXPECT_GT(one.size(), 100000u) << c.name;
        EXPECT_TRUE(grow(c, "6", 0, nullptr, 20000) == one) << c.name;
    }
}

// A stop anywhere in a build leaves the tree one thread leaves: in the evaluation of a level,
// among the nodes a regrouping brings into it, and in the regrouping pass over the leaves.
TEST(ReferenceTrees, ThreadsStopWhereOneThreadStops) {
    for (const Case& c : {kCases[1], kCases[7]}) {
        long calls = 0;
        const std::string full = grow(c, "1", 0, &calls);
        ASSERT_GT(calls, 100) << c.name;
        for (long at : {calls / 3, calls / 2, calls * 3 / 4, calls - 40, calls - 3}) {
            const std::string one = grow(c, "1", at);
            if (at <= calls / 2) {
                EXPECT_FALSE(one == full) << c.name << " stopped at call " << at;
            }
            EXPECT_TRUE(grow(c, "5", at) == one) << c.name << " stopped at call " << at;
        }
    }
}

// A saved tree given its records again (as a project opens) holds the same statistics on any
// number of threads, and whatever record numbers the base does not hold come among them.
TEST(ReferenceTrees, ThreadsGiveTheSameRecordsBack) {
    std::vector<double> weights;
    const std::vector<Column> columns = referenceColumns(3000, &weights);
    for (const Case& c : {kCases[1], kCases[7]}) {
        const std::string record = grow(c);
        // strays 1: numbers the base does not hold among all the records; 2: one of them in
        // place of the last record, as many numbers as records.
        auto statistics = [&](const char* threads, int strays = 0) {
            setenv("ORE_THREADS", threads, 1);
            setenv("ORE_PARALLEL_RECORDS", "0", 1);
            Project p(std::string("insert-") + c.name + threads, columns, c.target, weights);
            unsetenv("ORE_THREADS");
            unsetenv("ORE_PARALLEL_RECORDS");
            KVIndTree tree(p.base.data.get(), p.motor.get(), &p.base.error, nullptr);
            p.motor->initNode(&tree, 1);
            std::istringstream in(record, std::ios::binary);
            KVBinStream s(&in);
            tree.setBinStream(&s);
            EXPECT_EQ(tree.read(), 0);
            tree.setBinStream(nullptr);
            T_KVList<int32_t> all(16, 16);
            p.base.data->getExamples(0, all);
            const int32_t count = all.getCount();
            if (strays == 1) {
                all.insert(0, 0);
                all.insert(count + 1, count / 2);
                all.push(-5);
            } else if (strays == 2) {
                all[count - 1] = count + 1;
            }
            EXPECT_EQ(p.motor->insertExamples(&tree, all), 0);
            std::ostringstream out;
            std::vector<KVIndNode*> stack{&tree};
            while (!stack.empty()) {
                KVIndNode* n = stack.back();
                stack.pop_back();
                out << n->getNumberOfExamples(0) << ' ' << n->getNumberOfExamples(1) << '\n';
                for (long j = 0; j < long(columns.size()); ++j)
                    if (_KVIndAttributeNode* a = n->getAttributeNode(j)) {
                        cstr text;
                        a->writeDistribution(&text);
                        out << j << ':' << text.c() << '\n';
                    }
                for (long i = 0; i < n->getTrueChildrenCount(); ++i)
                    stack.push_back(n->getTrueChild(i));
            }
            return out.str();
        };
        const std::string one = statistics("1");
        EXPECT_GT(one.size(), 1000u);
        EXPECT_TRUE(statistics("4") == one) << c.name;
        EXPECT_TRUE(statistics("1", 1) == one) << c.name;
        EXPECT_TRUE(statistics("4", 1) == one) << c.name;
        const std::string fewer = statistics("1", 2);
        EXPECT_FALSE(fewer == one) << c.name;
        EXPECT_TRUE(statistics("4", 2) == fewer) << c.name;
    }
}

// The orders the engine sorts on several threads are cached in the data file exactly as one
// thread caches them.
TEST(ReferenceTrees, ThreadsCacheTheSameSortedOrders) {
    std::vector<double> weights;
    const std::vector<Column> columns = referenceColumns(3000, &weights);
    auto dataFileAfterInit = [&](const char* threads, const char* name) {
        setenv("ORE_THREADS", threads, 1);
        Project p(name, columns, kClass, weights);
        unsetenv("ORE_THREADS");
        EXPECT_EQ(p.initResult, 0);
        // The orders reach the file behind the init.
        p.base.data->finishOrders();
        std::ifstream in(tempPath(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string one = dataFileAfterInit("1", "orders-1");
    EXPECT_GT(one.size(), 3000u * 8u);
    EXPECT_TRUE(dataFileAfterInit("5", "orders-5") == one);
}

// On this base a split kept every record of its node; the node it made was merged into the
// father, split again the same way, and so on without end.
TEST(ReferenceTrees, RegroupingEndsOnALargerBase) {
    const long budget = 20000; // the whole build takes about 2,300 calls
    long calls = 0;
    grow(kCases[4], "1", budget, &calls, 11000);
    EXPECT_LT(calls, budget);
}
