/*
 * Runs the engine from loading columns to growing, stopping, cutting and routing, and compares the
 * results with small tables worked out by hand or with a second run under other conditions. A
 * motor is made from a data base and a setup and initialised, then newRoot fills the root and the
 * develop calls grow it; build does a full run. The order tests steer the writing of sorted
 * columns through the hook KVDataBase::s_orderWriteFault and the variable ORE_THREADS. Both
 * outlive a single motor, so each test that sets them puts them back.
 */
#include "tests/support/EngineProject.h"

#include "attributes/T_KVIndOrderedData.h"
#include "attributes/_KVIndAttributeNode.h"
#include "data/KVBinStream.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndPartition.h"
#include "engine/KVIndTree.h"
#include "engine/_KVIndRange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace kvtest;

namespace {

struct Leaves {
    std::vector<KVIndNode*> nodes;
};

// A walk goes on as long as its callback answers 0, so this one visits the whole tree and keeps
// the leaves. The pointers stay valid only while the tree is not edited.
int collectLeaf(KVIndNode* node, void* user) {
    if (node->isLeaf()) static_cast<Leaves*>(user)->nodes.push_back(node);
    return 0;
}

int countNodes(KVIndNode* node, void* user) {
    (void)node;
    ++*static_cast<int*>(user);
    return 0;
}

// The count includes the node the walk starts from, so a lone root gives 1.
int nodeCount(KVIndNode* root) {
    int count = 0;
    root->forEachNodeBefore(countNodes, &count);
    return count;
}

} // namespace

// Each row sits on one side of a limit. For types 0 and 1 the code changes between 249 and 250 and
// between 64999 and 65000. For type 2 the larger magnitude of either end decides: -119 to 119
// gives 1, while -120 to 5 already gives 3. Types 3, 4 and 6 give 8.
TEST(Motor, StorageCodeFollowsTypeAndRange) {
    struct Case {
        int32_t type;
        double lo, hi;
        int32_t code;
    } cases[] = {
        {0, 0, 249, 2},  {1, 0, 250, 4}, {0, 0, 64999, 4},      {0, 0, 65000, 6}, {2, -119, 119, 1},
        {2, -120, 5, 3}, {2, 0, 120, 3}, {2, -31999, 31999, 3}, {2, 0, 32000, 5}, {2, -32000, 0, 5},
        {3, 0, 1, 8},    {4, 0, 1, 8},   {6, 0, 1, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KVIndMotor::storageCode(c.type, c.lo, c.hi), c.code)
            << c.type << " " << c.lo << " " << c.hi;
}

TEST(Motor, InitReportsProgressAndLoadsOneColumnPerObject) {
    kvtest::Base base(tempPath("progress"), twoClasses());
    ASSERT_TRUE(base.data);
    T_KVList<int32_t> objects(16, 16);
    for (int32_t j = 0; j < 3; ++j)
        objects.push(j);
    KVIndPreferences options(&objects);
    // Option 18 names the object to analyze, here the class column, and getConcept gives it back
    // as 2.
    options.set(18, int32_t(2));
    KVIndMotor motor(base.data.get(), &options);
    std::vector<int> seen;
    auto progress = [](int percent, void* user) {
        static_cast<std::vector<int>*>(user)->push_back(percent);
        return 0; // ignored by the engine
    };
    EXPECT_EQ(motor.initMotor(progress, &seen), 0);
    // The percentages must arrive once each and in rising order, from 0 before the work to 100 at
    // its end.
    EXPECT_EQ(seen, (std::vector<int>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(motor.getAttributedataList().getCount(), 3);
    EXPECT_EQ(motor.getTranslateList().getCount(), 8);
    // Positions start at 0 but record numbers at 1, so the eighth entry holds 8.
    EXPECT_EQ(motor.getTranslateList()[7], 8);
    EXPECT_EQ(motor.getConcept(), 2);
    cstr name;
    EXPECT_EQ(motor.getConcept(name, 1), 0);
    EXPECT_STREQ(name.c(), "class");
}

TEST(Motor, InitFailsWhenColumnsCannotBeLoaded) {
    kvtest::Base base(tempPath("unreadable"), twoClasses());
    ASSERT_TRUE(base.data);
    // The base was opened properly and knows its columns; closing it and naming a file that does
    // not exist makes the loading itself fail.
    base.data->closeFile();
    base.data->setExampleFileName(tempPath("missing-file").c_str());
    T_KVList<int32_t> objects(16, 16);
    KVIndPreferences options(&objects);
    KVIndMotor motor(base.data.get(), &options);
    EXPECT_EQ(motor.initMotor(nullptr, nullptr), 2);
    EXPECT_EQ(motor.getAttributedataList().getCount(), 0);
    // The engine's own text is the one shown; the data base's reason follows it.
    ASSERT_EQ(base.error.getMessages().getCount(), 1);
    EXPECT_EQ(base.error.getFatal(), 1);
    const std::string shown = base.error.getFatalMessage();
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the engine's sentence.
    EXPECT_EQ(shown.rfind("Cannot get records from database.", 0), 0u) << shown;
}

TEST(Motor, InitAnswersOneWhenTheCollectorHoldsAnything) {
    kvtest::Base base(tempPath("earlier"), twoClasses());
    ASSERT_TRUE(base.data);
    // An empty object list restricts nothing: the three columns of the base are loaded.
    T_KVList<int32_t> objects(16, 16);
    KVIndPreferences options(&objects);
    base.error.warning("said before");
    KVIndMotor motor(base.data.get(), &options);
    // The answer 1 tells only that messages exist, even ones older than the init, and the columns
    // are usable. A failed load answers 2 and leaves no columns.
    EXPECT_EQ(motor.initMotor(nullptr, nullptr), 1);
    EXPECT_EQ(motor.getAttributedataList().getCount(), 3);
}

// Columns longer than the part one thread sorts whole, heavy with ties and unknowns: on any
// threads init leaves each column the order one thread leaves (and the data file caches).
TEST(Motor, ThreadsSortTheColumnsIntoTheOneThreadsOrders) {
    const size_t n = 150000;
    // A fixed seed gives the same columns on each run.
    std::mt19937 rng(11);
    std::vector<double> few(n), many(n), blanks(n), classes(n);
    for (size_t i = 0; i < n; ++i) {
        // 500 different values over 150000 records make runs of about 300 equal ones, where a sort
        // that does not settle ties the same way on any number of threads would show.
        few[i] = double(rng() % 500) / 10.0;
        many[i] = double(rng() % 100000) / 1000.0;
        blanks[i] = rng() % 20 == 0 ? NAN : double(rng() % 3000);
        classes[i] = double(rng() % 2);
    }
    const std::vector<Column> columns = {real("few", few), real("many", many),
                                         real("blanks", blanks),
                                         symbolic("class", {"yes", "no"}, classes)};
    using Orders = std::vector<std::vector<int32_t>>;
    auto ordersOf = [&](const char* threads) {
        // The variable is set before the Project is made, because its constructor already runs the
        // init that sorts, and it is removed straight after so that nothing else is affected.
        setenv("ORE_THREADS", threads, 1);
        Project p(std::string("sorted-") + threads, columns, 3);
        unsetenv("ORE_THREADS");
        Orders orders;
        EXPECT_EQ(p.initResult, 0) << threads;
        if (!p.motor) return orders;
        for (int32_t j = 0; j < 3; ++j) {
            auto* column =
                dynamic_cast<T_KVIndOrderedData<double>*>(p.motor->getAttributedataList(j));
            EXPECT_TRUE(column && p.base.data->isOrderCached(j)) << threads << " " << j;
            if (!column) continue;
            // Each column adds two lists, known then unknown, so column j sits at 2j and 2j + 1.
            // Three columns give six lists, and the last holds the unknowns of blanks.
            for (const T_KVList<int32_t>* list : {&column->getKnown(), &column->getUnknown()})
                orders.emplace_back(list->getList(), list->getList() + list->getCount());
        }
        return orders;
    };
    const Orders one = ordersOf("1");
    ASSERT_EQ(one.size(), 6u);
    // Known and unknown records together must account for each record of the column.
    EXPECT_EQ(one[0].size() + one[1].size(), n);
    EXPECT_GT(one[5].size(), 0u); // the blanks' unknowns
    for (const char* threads : {"2", "7"})
        EXPECT_TRUE(ordersOf(threads) == one) << threads << " threads";
}

// An order the data file cannot take is reported for its column and loading goes on; the
// orders appended before it stay cached. A pair that cannot be appended is reported by the
// init; a failure of the syncs and header writes that finish behind it, when the base next
// looks at its orders. Whatever the threads, the columns hold their orders.
TEST(Motor, InitGoesOnWhenAnOrderCannotBeCached) {
    // The hook is a plain function pointer, so its lambda cannot capture and reads a static
    // instead. It is atomic because the steps that finish behind the init can run on another
    // thread.
    static std::atomic<int> failAt;
    KVDataBase::s_orderWriteFault = [](int step) { return step == failAt; };
    const std::vector<Column> columns = {
        real("a", {3, 1, 2, 5, 4, 0}), real("b", {1, 1, 0, 2, 0, 1}), real("c", {6, 5, 4, 3, 2, 1}),
        symbolic("class", {"yes", "no"}, {0, 1, 0, 1, 0, 1})};
    struct Case {
        int failAt; // steps: the three pairs, then the first sync
        int initResult, messagesAtInit, messages;
        bool cached[3];
    };
    // Step 1 is the pair of column b: a stays cached, while b and c each bring two messages, 4 in
    // all, and the init answers 1. Step 3 is the first sync: the init answers 0 with no message,
    // then the three columns turn out uncached and bring 3 * 2 = 6.
    for (const Case& c : {Case{1, 1, 4, 4, {true, false, false}}, Case{3, 0, 0, 6, {}}})
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(std::string("fault at ") + std::to_string(c.failAt) + ", " + threads);
            setenv("ORE_THREADS", threads, 1);
            // The step must be chosen before the Project is made, since the orders are written
            // during its construction.
            failAt = c.failAt;
            Project p(std::string("uncached-") + threads, columns, 3);
            ASSERT_TRUE(p.motor);
            EXPECT_EQ(p.initResult, c.initResult);
            EXPECT_EQ(p.base.error.getMessages().getCount(), c.messagesAtInit);
            for (int32_t j = 0; j < 3; ++j)
                EXPECT_EQ(p.base.data->isOrderCached(j), c.cached[j]) << j;
            // Steps count from 0, so -1 matches none and the second init below can write its
            // orders.
            failAt = -1;
            // The data base's message and the column's, each naming the data file.
            ASSERT_EQ(p.base.error.getMessages().getCount(), c.messages);
            const std::string file = p.base.data->getExampleFileName();
            for (int32_t i = 0; i < c.messages; ++i)
                EXPECT_EQ(p.base.error.getMessages()[i],
                          "An error occured while writing Orevane data file.\n" + file + ".");
            // The messages repeat the file in their text, but the list of file names holds it
            // once.
            ASSERT_EQ(p.base.error.getFileNames().getCount(), 1);
            EXPECT_EQ(p.base.error.getFileNames()[0], file);
            KVIndMotor again(p.base.data.get(), p.options.get());
            // A collector that still held the earlier messages would make the next init answer 1.
            p.base.error.clear();
            EXPECT_EQ(again.initMotor(nullptr, nullptr), 0);
            for (int32_t j = 0; j < 3; ++j) {
                EXPECT_TRUE(p.base.data->isOrderCached(j));
                auto* failed =
                    dynamic_cast<T_KVIndOrderedData<double>*>(p.motor->getAttributedataList(j));
                auto* read =
                    dynamic_cast<T_KVIndOrderedData<double>*>(again.getAttributedataList(j));
                ASSERT_TRUE(failed && read);
                // The order kept in memory by the run whose write failed must equal the one of the
                // second init. The columns have no unknowns, so the known list covers the 6
                // records.
                EXPECT_EQ(std::vector<int32_t>(failed->getKnown().getList(),
                                               failed->getKnown().getList() + 6),
                          std::vector<int32_t>(read->getKnown().getList(),
                                               read->getKnown().getList() + 6))
                    << j;
            }
        }
    unsetenv("ORE_THREADS");
    KVDataBase::s_orderWriteFault = nullptr;
}

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Holds the syncs that make the init's orders durable (the fault step after the pairs) until
// released, and notes when the last one has passed.
struct HeldCommit {
    static inline int firstSync = 0, lastSync = 0;
    static inline std::atomic<bool> released{false}, held{false}, ended{false};
    static bool step(int k) {
        if (k == lastSync) ended = true;
        // Other steps pass at once. Answering false means that a step is never made to fail, only
        // delayed.
        if (k != firstSync) return false;
        held = true;
        // The wait is capped at 3000 turns of 1 ms, about three seconds, so a run in which nobody
        // sets released still comes to an end.
        for (int wait = 0; !released && wait < 3000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
    }
};

} // namespace

// The tree does not wait for its orders to reach the disk: built while they are held back, it
// is the tree built once they are there, and the data file ends the same, byte for byte.
TEST(Motor, TreeBuiltBeforeTheOrdersAreDurableIsTheSame) {
    std::vector<double> weights;
    const std::vector<Column> columns = generated(3000, &weights, true);
    std::string trees[2], files[2];
    for (const bool hold : {false, true}) {
        // Steps: the pairs of x and n, sync, end offset, sync, offsets, sync.
        HeldCommit::firstSync = 2;
        HeldCommit::lastSync = 6;
        // The flags are static and keep their values from the round before.
        HeldCommit::released = HeldCommit::held = HeldCommit::ended = false;
        KVDataBase::s_orderWriteFault = hold ? &HeldCommit::step : nullptr;
        Project p(hold ? "held-commit" : "durable-commit", columns, 3, weights);
        ASSERT_TRUE(p.motor);
        EXPECT_EQ(p.initResult, 0);
        // Asking for a cached order waits until the orders are finished, which is wanted in the
        // plain round. In the held round it would wait on the very sync being held, so the
        // question is left until after the release.
        if (!hold) {
            EXPECT_TRUE(p.base.data->isOrderCached(0));
        }
        // The depth is limited to 6 in both rounds, so both build under the same setup.
        p.options->set(KVIndPreferences::kMaxDepth, 6);
        EXPECT_EQ(p.build(), 0);
        if (hold) {
            // The tree is built and the orders are not yet durable.
            EXPECT_FALSE(HeldCommit::ended);
            // The release has to come before finishOrders, which waits for the held sync.
            HeldCommit::released = true;
            p.base.data->finishOrders();
            EXPECT_TRUE(HeldCommit::held && HeldCommit::ended);
        }
        EXPECT_TRUE(p.base.data->isOrderCached(0) && p.base.data->isOrderCached(1));
        // hold serves as the index: the plain round fills entry 0 and the held one entry 1.
        trees[hold] = treeRecord(*p.tree);
        files[hold] = fileBytes(p.base.data->getExampleFileName());
    }
    KVDataBase::s_orderWriteFault = nullptr;
    // Two empty records would also compare equal, so the tree must have produced a real one.
    EXPECT_GT(trees[0].size(), 100u);
    EXPECT_TRUE(trees[0] == trees[1]);
    EXPECT_TRUE(files[0] == files[1]);
}

// Closing or destroying the base, copying it or handing out its file (a save copies it) waits
// for the orders it left to finish: the file then holds them, and a new base reads them.
TEST(Motor, ClosingTheBaseWaitsForItsOrders) {
    std::vector<double> weights;
    const std::vector<Column> columns = generated(500, &weights, true);
    for (const char* way : {"close", "destroy", "copy", "descriptor"}) {
        SCOPED_TRACE(way);
        // The last sync (two pairs, sync, end offset, sync, offsets, sync) ends late.
        static std::atomic<bool> ended;
        // The static is initialised once only, so it is reset for each way of ending.
        ended = false;
        KVDataBase::s_orderWriteFault = [](int step) {
            if (step == 6) {
                // The last step is 30 ms late, so an operation that does not wait for the orders
                // would find ended still false.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                ended = true;
            }
            return false;
        };
        auto p = std::make_unique<Project>(std::string("close-") + way, columns, 3, weights);
        ASSERT_TRUE(p->motor);
        // The file name and the dictionary are copied out now, because one of the ways destroys
        // the project and both are needed to open the file again.
        const std::string file = p->base.data->getExampleFileName();
        const KVAttributeArray dict = p->base.data->getAttributeArray();
        if (!std::strcmp(way, "close")) {
            p->base.data->closeFile();
            EXPECT_TRUE(ended);
        } else if (!std::strcmp(way, "destroy")) {
            p.reset();
            EXPECT_TRUE(ended);
        } else if (!std::strcmp(way, "descriptor")) {
            // Whoever gets the descriptor can read the file directly, so the orders must be
            // complete before it is handed out.
            EXPECT_GE(p->base.data->getFileDescriptor(), 0);
            EXPECT_TRUE(ended);
        } else {
            KVDataBase copy(*p->base.data);
            EXPECT_TRUE(ended);
            EXPECT_TRUE(copy.isOrderCached(0) && copy.isOrderCached(1));
        }
        KVError error;
        // A base with no memory of the earlier one finds the orders cached, so they must have come
        // from the file.
        KVDataBase reopened(&error);
        ASSERT_EQ(reopened.create(dict, file.c_str()), 0);
        EXPECT_TRUE(reopened.isOrderCached(0) && reopened.isOrderCached(1));
        // For the destroy way the pointer is already empty and this does nothing. For the others
        // the project goes while the hook is still set.
        p.reset();
    }
    KVDataBase::s_orderWriteFault = nullptr;
}

TEST(Motor, InvalidObjectToAnalyzeFailsWithMessage) {
    // -1 names no object, 3 is the first number past the columns 0 to 2, and 99 is far outside.
    for (int32_t target : {-1, 3, 99}) {
        Project p("badconcept", twoClasses(), target);
        ASSERT_TRUE(p.motor);
        EXPECT_EQ(p.motor->getConcept(), -1);
        // The name starts as "x" to show that a failed lookup empties it rather than leaving the
        // old text.
        cstr name("x");
        EXPECT_EQ(p.motor->getConcept(name, 1), 5);
        EXPECT_STREQ(name.c(), "");
        // The build's message is read at position 0, so whatever the init reported is cleared
        // first.
        p.base.error.clear();
        EXPECT_EQ(p.build(), 10);
        EXPECT_STREQ(p.base.error.getMessages()[0], "Unexpected error: invalid object to analyze.");
        EXPECT_TRUE(p.tree->isLeaf());
    }
}

TEST(Motor, NewRootHoldsEveryRecordWithItsWeight) {
    std::vector<double> weights{1, 2, 3, 4, 1, 1, 1, 1};
    Project p("root", twoClasses(), 2, weights);
    ASSERT_TRUE(p.motor);
    ASSERT_EQ(p.initResult, 0);
    T_KVList<int32_t> sorted(16, 16);
    EXPECT_EQ(p.motor->newRoot(&sorted, p.tree.get()), 0);
    // Argument 0 asks for the plain number of records, 8, and argument 1 for the sum of their
    // weights, 1 + 2 + 3 + 4 + 4 * 1 = 14.
    EXPECT_EQ(p.tree->getNumberOfExamples(0), 8.0);
    EXPECT_EQ(p.tree->getNumberOfExamples(1), 14.0);
    EXPECT_EQ(p.tree->getNumberAttributeNode(), 3);
    EXPECT_EQ(p.tree->getExampleSetByConcept()->getGroupingObject(), 2);
    EXPECT_TRUE(p.tree->isLeaf());
}

TEST(Motor, FullBuildSplitsOnTheLowerOfTwoEqualObjects) {
    Project p("twoclasses", twoClasses(), 2);
    ASSERT_TRUE(p.motor);
    EXPECT_EQ(p.build(), 0);
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 2);
    // Objects 0 and 1 separate the classes equally well, and the tie goes to the lower number.
    EXPECT_EQ(p.tree->getNextSplittingAttribute(), 0);
    for (long i = 0; i < 2; ++i) {
        KVIndNode* child = p.tree->getTrueChild(i);
        EXPECT_TRUE(child->isLeaf());
        EXPECT_EQ(child->getLeafReason(), -1); // one class only
        EXPECT_EQ(child->getNumberOfExamples(0), 4.0);
        // A symbolic test marks the children's statistics of its object as used.
        EXPECT_TRUE(child->getAttributeNode(0)->isAlreadyUsed());
        EXPECT_FALSE(child->getAttributeNode(1)->isAlreadyUsed());
    }
    EXPECT_EQ(p.tree->getFather(), nullptr);
    EXPECT_EQ(p.tree->getTrueChild(0)->getDepth(), 1u);
    // The developed root holds the setup it was developed with.
    EXPECT_EQ(p.tree->getPrefCount(), 1);
    // Only a developed node counts as a use: the two leaves add none, so the single entry stands
    // at 1.
    EXPECT_EQ(p.tree->getPrefUseCount(0), 1);
}

TEST(Motor, GrowingPartitionsEveryRecord) {
    for (bool unknowns : {false, true}) {
        std::vector<double> weights;
        auto columns = generated(600, &weights, unknowns);
        Project p(unknowns ? "gen-unknown" : "gen", columns, 3, weights);
        ASSERT_TRUE(p.motor);
        // With a maximum depth of 5, a node at depth 5 stays a leaf, which is why the loop below
        // allows developed nodes down to depth 4 only.
        p.options->set(2, int32_t(5));
        ASSERT_EQ(p.build(), 0);
        ASSERT_FALSE(p.tree->isLeaf());
        double total = 0;
        for (double w : weights)
            total += w;
        EXPECT_NEAR(p.tree->getNumberOfExamples(1), total, 1e-9);

        // Children's weights sum to their father's at every developed node.
        std::vector<KVIndNode*> stack{p.tree.get()};
        while (!stack.empty()) {
            KVIndNode* node = stack.back();
            stack.pop_back();
            if (node->isLeaf()) continue;
            double sum = 0;
            for (long i = 0; i < node->getTrueChildrenCount(); ++i) {
                sum += node->getTrueChild(i)->getNumberOfExamples(1);
                stack.push_back(node->getTrueChild(i));
                EXPECT_EQ(node->getTrueChild(i)->getDepth(), node->getDepth() + 1);
                EXPECT_EQ(node->getTrueChild(i)->getFather(), node);
            }
            // The weights are sums of many fractions, so the tolerance grows with the total weight
            // instead of being fixed.
            EXPECT_NEAR(sum, node->getNumberOfExamples(1), 1e-6 * total);
            EXPECT_LE(node->getDepth(), 4u);
        }

        // Every record reaches the leaves with its whole weight.
        Leaves leaves;
        p.tree->forEachNodeBefore(collectLeaf, &leaves);
        std::map<int32_t, double> reached;
        std::map<int32_t, int> hits;
        for (KVIndNode* leaf : leaves.nodes) {
            const KVIndExampleSet& set = *leaf->getExampleSet();
            for (long i = 0; i < set.getCount(); ++i) {
                // A record with an unknown value can go down several branches, each taking a share
                // of its weight, so the shares are added up over the leaves.
                reached[set.getRecords()[i]] += set.weightAt(i);
                ++hits[set.getRecords()[i]];
            }
        }
        ASSERT_EQ(reached.size(), weights.size());
        for (auto& [record, w] : reached) {
            // The sets hold record numbers counted from 0, which makes them valid indexes into
            // weights.
            EXPECT_NEAR(w, weights[size_t(record)], 1e-9);
            if (!unknowns) {
                // Without unknowns nothing is shared out, so a record may be in one leaf only.
                EXPECT_EQ(hits[record], 1);
            }
        }
    }
}

namespace {
struct Calls {
    // The number of calls is never -1, so by default the callback does not interfere and only
    // records.
    int stopAt = -1;
    int answer = 1;
    std::vector<long> counts;
};

int countingCallback(void* user, long created) {
    auto* calls = static_cast<Calls*>(user);
    calls->counts.push_back(created);
    // The new count is stored before the comparison, so stopAt = 1 means the first call. The
    // answer is given at that call only.
    return int(calls->counts.size()) == calls->stopAt ? calls->answer : 0;
}
} // namespace

TEST(Motor, CallbackStopsOnlyOnOne) {
    std::vector<double> weights;
    auto columns = generated(400, &weights, false);
    Project full("cb-full", columns, 3, weights);
    ASSERT_TRUE(full.motor);
    Calls none;
    ASSERT_EQ(full.build(countingCallback, &none), 0);
    const int fullNodes = nodeCount(full.tree.get());
    ASSERT_GT(fullNodes, 3);
    // Every node made is counted once, also those merged away by regrouping.
    EXPECT_GE(none.counts.back(), fullNodes - 1);
    for (size_t i = 1; i < none.counts.size(); ++i)
        EXPECT_GE(none.counts[i], none.counts[i - 1]);

    Project two("cb-two", columns, 3, weights);
    // Halfway through the calls the callback answers 2, which must change nothing: the tree has as
    // many nodes as the undisturbed one.
    Calls answer2{int(none.counts.size()) / 2, 2, {}};
    ASSERT_EQ(two.build(countingCallback, &answer2), 0);
    EXPECT_EQ(nodeCount(two.tree.get()), fullNodes);

    Project stopped("cb-stop", columns, 3, weights);
    Calls stop{int(none.counts.size()) / 2, 1, {}};
    ASSERT_EQ(stopped.build(countingCallback, &stop), 0);
    // After the answer 1 the callback is not called again, and the build still answers 0.
    EXPECT_EQ(int(stop.counts.size()), stop.stopAt);
    int partial = nodeCount(stopped.tree.get());
    EXPECT_GT(partial, 1); // the partial tree is kept
    EXPECT_LT(partial, fullNodes);
    EXPECT_LE(partial - 1, stop.counts.back());
}

TEST(Motor, DevelopRefusesANodeWithChildren) {
    Project p("refuse", twoClasses(), 2);
    ASSERT_TRUE(p.motor);
    ASSERT_EQ(p.build(), 0);
    KVIndNode* leaf = p.tree->getTrueChild(0);
    T_KVPtrList<KVIndNode> nodes(16, 16);
    // The good leaf comes first and the developed root second, so a check made node by node while
    // working would already have changed the leaf when the refusal came.
    nodes.add(leaf);
    nodes.add(p.tree.get());
    T_KVList<int32_t> forced(16, 16);
    forced.push(1);
    EXPECT_EQ(p.motor->develop(nodes, &forced, nullptr, nullptr, 0), 1);
    EXPECT_EQ(leaf->getForcedAttributes().getCount(), 0); // nothing changed
    EXPECT_EQ(p.motor->developOneLevel(p.tree.get(), &forced, nullptr, nullptr), 1);
}

TEST(Motor, ForcedObjectsDriveTheFirstLevels) {
    std::vector<double> weights;
    auto columns = generated(600, &weights, false);
    Project p("forced", columns, 3, weights);
    ASSERT_TRUE(p.motor);
    T_KVList<int32_t> forced(16, 16);
    // The list is used by depth: entry 0 for the root, entry 1 for its children. A child carries
    // its forced object even when it stays a leaf.
    forced.push(2); // the symbolic object first, then the integer one
    forced.push(1);
    T_KVList<int32_t> none(16, 16);
    ASSERT_EQ(p.motor->newRoot(&none, p.tree.get()), 0);
    ASSERT_EQ(p.motor->develop(p.tree.get(), &forced, nullptr, nullptr, 0), 0);
    ASSERT_FALSE(p.tree->isLeaf());
    EXPECT_EQ(p.tree->getNextSplittingAttribute(), 2);
    for (long i = 0; i < p.tree->getTrueChildrenCount(); ++i) {
        KVIndNode* child = p.tree->getTrueChild(i);
        if (!child->isLeaf()) {
            EXPECT_EQ(child->getNextSplittingAttribute(), 1);
        }
        EXPECT_EQ(child->getForcedAttribute(), 1);
    }
}

TEST(Motor, DevelopOneLevelIgnoresTheDepthLimit) {
    Project p("onelevel", twoClasses(), 2);
    ASSERT_TRUE(p.motor);
    // At depth 0 the root has already reached the limit, so the full build leaves it a leaf with
    // reason 1. Developing one level by request still splits it.
    p.options->set(2, int32_t(0)); // maxDepth 0: a full build keeps the root a leaf
    ASSERT_EQ(p.build(), 0);
    EXPECT_TRUE(p.tree->isLeaf());
    EXPECT_EQ(p.tree->getLeafReason(), 1);
    T_KVList<int32_t> none(16, 16);
    EXPECT_EQ(p.motor->developOneLevel(p.tree.get(), &none, nullptr, nullptr), 0);
    EXPECT_EQ(p.tree->getTrueChildrenCount(), 2);
}

TEST(Motor, ChosenObjectThatCannotSplitIsNoError) {
    // The class has one value in every record: no object can split the root.
    auto columns = twoClasses();
    columns[2].values.assign(8, 0);
    Project p("nosplit", columns, 2);
    ASSERT_TRUE(p.motor);
    T_KVList<int32_t> none(16, 16);
    ASSERT_EQ(p.motor->newRoot(&none, p.tree.get()), 0);
    T_KVList<int32_t> forced(16, 16);
    forced.push(1);
    p.base.error.clear();
    // The answer 0 does not promise a split. A caller learns from isLeaf whether children were
    // made, and reason -1 tells that the node has one class only.
    EXPECT_EQ(p.motor->developOneLevel(p.tree.get(), &forced, nullptr, nullptr), 0);
    EXPECT_EQ(p.motor->develop(p.tree.get(), &forced, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(p.tree->isLeaf());
    EXPECT_EQ(p.tree->getLeafReason(), -1);
    T_KVList<double> thresholds(16, 16);
    thresholds.push(4.0);
    // The same holds for thresholds given by hand: the node stays a leaf and no message appears.
    EXPECT_EQ(p.motor->developWith(p.tree.get(), 1, thresholds, nullptr, nullptr), 0);
    EXPECT_TRUE(p.tree->isLeaf());
    EXPECT_EQ(p.base.error.getMessages().getCount(), 0);
    EXPECT_FALSE(p.base.error.hasError());
}

TEST(Motor, DevelopWithoutObjectToAnalyzeChangesNothing) {
    Project p("noconcept", twoClasses(), 2);
    ASSERT_TRUE(p.motor);
    T_KVList<int32_t> none(16, 16);
    ASSERT_EQ(p.motor->newRoot(&none, p.tree.get()), 0);
    // The object to analyze is taken away after the root was made. The call still answers 0, so
    // the one message is the only sign that nothing was done.
    p.options->set(18, int32_t(-1));
    p.base.error.clear();
    EXPECT_EQ(p.motor->developOneLevel(p.tree.get(), &none, nullptr, nullptr), 0);
    EXPECT_TRUE(p.tree->isLeaf());
    ASSERT_EQ(p.base.error.getMessages().getCount(), 1);
    EXPECT_STREQ(p.base.error.getMessages()[0], "Unexpected error: invalid object to analyze.");
}

TEST(Motor, DevelopWithThresholdsByHand) {
    Project p("thresholds", twoClasses(), 2);
    ASSERT_TRUE(p.motor);
    T_KVList<int32_t> none(16, 16);
    ASSERT_EQ(p.motor->newRoot(&none, p.tree.get()), 0);
    T_KVList<double> thresholds(16, 16);
    thresholds.push(2.0);
    thresholds.push(6.0);
    ASSERT_EQ(p.motor->developWith(p.tree.get(), 1, thresholds, nullptr, nullptr), 0);
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 3);
    // The threshold itself belongs to the lower branch: 2 records up to 2.0, 4 above it up to 6.0,
    // and 2 beyond.
    const double sizes[] = {2, 4, 2};
    for (long i = 0; i < 3; ++i)
        EXPECT_EQ(p.tree->getTrueChild(i)->getNumberOfExamples(0), sizes[i]);
    double high = 0;
    EXPECT_EQ(p.tree->getTrueChild(0)->getRange()->upper(&high), 0);
    EXPECT_EQ(high, 2.0);
    // The root has children now, so a second split is refused with 1 and the first must be cut
    // before trying again.
    EXPECT_EQ(p.motor->developWith(p.tree.get(), 1, thresholds, nullptr, nullptr), 1);

    // Thresholds the object cannot take are refused with their message; the node stays a leaf.
    p.tree->cut();
    for (double bad : {double(NAN), 0.5, 9.0, 1e300}) {
        T_KVList<double> wrong(16, 16);
        wrong.push(bad);
        p.base.error.clear();
        // Bad thresholds answer 0 as well, so the message and the leaf are what show the refusal.
        EXPECT_EQ(p.motor->developWith(p.tree.get(), 1, wrong, nullptr, nullptr), 0) << bad;
        EXPECT_TRUE(p.tree->isLeaf());
        ASSERT_EQ(p.base.error.getMessages().getCount(), 1);
        EXPECT_STREQ(p.base.error.getMessages()[0], "Unexpected error: invalid thresholds.");
    }

    // A symbolic object takes no thresholds: nothing happens and nothing is reported.
    p.base.error.clear();
    EXPECT_EQ(p.motor->developWith(p.tree.get(), 0, thresholds, nullptr, nullptr), 0);
    EXPECT_TRUE(p.tree->isLeaf());
    EXPECT_EQ(p.base.error.getMessages().getCount(), 0);
}

TEST(Motor, CollapseAndExpandOneLevel) {
    std::vector<double> weights;
    auto columns = generated(600, &weights, false);
    Project p("levels", columns, 3, weights);
    ASSERT_TRUE(p.motor);
    T_KVList<int32_t> none(16, 16);
    ASSERT_EQ(p.motor->newRoot(&none, p.tree.get()), 0);
    // Expand Tree One Level on a lone root develops the root.
    ASSERT_EQ(p.motor->developLeavesOneLevel(p.tree.get(), nullptr, nullptr), 0);
    ASSERT_FALSE(p.tree->isLeaf());
    ASSERT_EQ(p.motor->developLeavesOneLevel(p.tree.get(), nullptr, nullptr), 0);
    int twoLevels = nodeCount(p.tree.get());
    // One level alone would give 1 plus the number of children; more nodes than that prove that at
    // least one child was split too.
    EXPECT_GT(twoLevels, 1 + int(p.tree->getTrueChildrenCount()));

    // Each call takes away the lowest level only: after the first the root's children are leaves,
    // after the second the root stands alone.
    ASSERT_EQ(p.motor->cutOneLevel(p.tree.get(), nullptr, nullptr), 0);
    for (long i = 0; i < p.tree->getTrueChildrenCount(); ++i) {
        KVIndNode* child = p.tree->getTrueChild(i);
        EXPECT_TRUE(child->isLeaf());
        // Children that are empty or of one class need not carry reason 1, so they are left out of
        // this check.
        if (child->hasExamples() && child->getLeafReason() != -1) {
            EXPECT_EQ(child->getLeafReason(), 1);
        }
        EXPECT_FALSE(child->isAsleep());
    }
    ASSERT_EQ(p.motor->cutOneLevel(p.tree.get(), nullptr, nullptr), 0);
    EXPECT_TRUE(p.tree->isLeaf());
    EXPECT_EQ(p.tree->getLeafReason(), 1);
    EXPECT_EQ(p.tree->getPrefCount(), 0); // no developed node uses a setup any more
}

TEST(Motor, LeadingFreeEntryLeavesTheChoiceOpen) {
    Project free("forced-free", twoClasses(), 2);
    ASSERT_TRUE(free.motor);
    T_KVList<int32_t> none(16, 16);
    ASSERT_EQ(free.motor->newRoot(&none, free.tree.get()), 0);
    T_KVList<int32_t> forced(16, 16);
    // The -1 uses up the root's place in the list without naming an object, so the entry 1 moves
    // on to the children.
    forced.push(-1);
    forced.push(1);
    ASSERT_EQ(free.motor->developOneLevel(free.tree.get(), &forced, nullptr, nullptr), 0);
    EXPECT_EQ(free.tree->getNextSplittingAttribute(),
              0); // the best object, not the one listed next
    EXPECT_EQ(free.tree->getTrueChild(0)->getForcedAttribute(), 1);
}

TEST(Motor, OptionListsAreReadPerObject) {
    Project p("option-lists", twoClasses(), 2);
    ASSERT_TRUE(p.motor);
    T_KVList<double> weights(16, 16);
    for (double w : {1.0, 0.5, 0.0})
        weights.push(w);
    p.options->set(21, weights);
    double w = -1;
    EXPECT_EQ(p.motor->attributeWeight(1, w), 0);
    EXPECT_EQ(w, 0.5);
    // Three columns take indexes 0 to 2, so 3 is refused with 4, as is -1 below. The variables
    // start at -1 to show that the successful calls really wrote to them.
    EXPECT_EQ(p.motor->attributeWeight(3, w), 4);
    int32_t flag = -1;
    EXPECT_EQ(p.motor->unknownIsValue(0, flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(p.motor->unknownIsValue(-1, flag), 4);
    T_KVList<int32_t> sorted(16, 16), list(16, 16);
    sorted.push(1);
    p.options->set(19, sorted);
    // The list already holds 7 to show that getSortedList replaces the content rather than adding
    // to it.
    list.push(7);
    EXPECT_EQ(p.motor->getSortedList(list), 0);
    ASSERT_EQ(list.getCount(), 1);
    EXPECT_EQ(list[0], 1);
}

TEST(Motor, ChildrenOfNegligibleWeightAreNotShown) {
    Column x = real("x", {1, 2, 3, 4}), cls = symbolic("class", {"a", "b"}, {0, 1, 0, 1});
    // The fourth record weighs only 0.00005 and ends up alone above the threshold 3.0.
    Project p("negligible", {x, cls}, 1, {1, 1, 1, 0.00005});
    ASSERT_TRUE(p.motor);
    T_KVList<int32_t> none(16, 16);
    ASSERT_EQ(p.motor->newRoot(&none, p.tree.get()), 0);
    T_KVList<double> t(16, 16);
    t.push(3.0);
    ASSERT_EQ(p.motor->developWith(p.tree.get(), 0, t, nullptr, nullptr), 0);
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 2);
    EXPECT_EQ(p.tree->getTrueChild(1)->getNumberOfExamples(0), 1.0);
    // getTrueChild and its count include the light branch, while the count and getChild used for
    // showing leave it out. Index 1 is therefore past the end for getChild and gives nullptr.
    EXPECT_EQ(p.tree->_getChildrenCount(), 1);
    EXPECT_EQ(p.tree->getChild(0), p.tree->getTrueChild(0));
    EXPECT_EQ(p.tree->getChild(1), nullptr);
}

TEST(Motor, CallbackSequenceOfASmallBuild) {
    Project p("cb-small", twoClasses(), 2);
    ASSERT_TRUE(p.motor);
    Calls calls;
    ASSERT_EQ(p.build(countingCallback, &calls), 0);
    // Level 0: after each of the two objects, then before the root; level 1 likewise with the
    // two children made; then before each of the two leaves of the regrouping pass.
    EXPECT_EQ(calls.counts, (std::vector<long>{0, 0, 0, 2, 2, 2, 2, 2, 2}));
}

TEST(Motor, RoutingByRangesMatchesTheSplit) {
    std::vector<double> weights;
    auto columns = generated(600, &weights, true);
    Project p("routing", columns, 3, weights);
    ASSERT_TRUE(p.motor);
    T_KVList<int32_t> none(16, 16);
    ASSERT_EQ(p.motor->newRoot(&none, p.tree.get()), 0);
    for (int32_t object : {0, 1, 2}) {
        // The root must be a leaf again before the next object can split it; on the first round
        // there is nothing to cut.
        p.tree->cut();
        T_KVList<int32_t> forced(16, 16);
        forced.push(object);
        ASSERT_EQ(p.motor->developOneLevel(p.tree.get(), &forced, nullptr, nullptr), 0) << object;
        ASSERT_GE(p.tree->getTrueChildrenCount(), 2);
        // Records passed down a saved tree, or when a node wakes, go where the split sent them.
        T_KVPtrList<_KVIndRange> ranges(16, 16);
        for (long i = 0; i < p.tree->getTrueChildrenCount(); ++i)
            ranges.add(p.tree->getTrueChild(i)->getRange());
        KVIndPartition* partition = p.tree->getAttributeNode(object)->partitionFromRanges(&ranges);
        ASSERT_NE(partition, nullptr);
        // Ranges place only the records with a known value. The split has shared out the unknown
        // ones already, so this has to happen before the two are compared.
        partition->distributeUnknowns(1);
        ASSERT_EQ(partition->getBranchCount(), p.tree->getTrueChildrenCount());
        for (long b = 0; b < partition->getBranchCount(); ++b) {
            std::map<int32_t, double> routed, split;
            const KVIndExampleSet& a = *partition->branchSets[b]->getExampleSet();
            for (long i = 0; i < a.getCount(); ++i)
                routed[a.getRecords()[i]] += a.weightAt(i);
            const KVIndExampleSet& c = *p.tree->getTrueChild(b)->getExampleSet();
            for (long i = 0; i < c.getCount(); ++i)
                split[c.getRecords()[i]] += c.weightAt(i);
            ASSERT_EQ(routed.size(), split.size()) << object << " branch " << b;
            for (auto& [record, w] : split)
                EXPECT_NEAR(routed[record], w, 1e-12) << object << " record " << record;
            // The branch sets are freed one by one, and the partition only after the last of them,
            // since its list is what leads to them.
            delete partition->branchSets[b];
        }
        delete partition;
    }
}
