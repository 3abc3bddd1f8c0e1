/*
 * Checks how an attribute node computes, caches, weights, copies and stores its power. Fake
 * replaces the evaluation with chosen results and counts its calls, which shows when getPower
 * evaluates again and when it uses the kept result. Tests that need object weights or a developed
 * tree build a small Project instead. Records go through KVBinStream over string streams, so
 * whole, older and damaged ones can be read from memory.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "attributes/_KVIndAttributeNode.h"
#include "data/KVBinStream.h"
#include "tests/support/EngineProject.h"

using namespace kvtest;

namespace {
// Statistics whose evaluation returns a chosen result and counts its calls.
struct Fake : _KVIndAttributeNode {
    // These are the results the next evaluation will hand out; changing them does not touch a
    // power already computed.
    int status = 0;
    double power = 0.5;
    int calls = 0;
    Fake() : _KVIndAttributeNode(nullptr) {}
    // Only what copyEvaluation transfers reaches the copy; its chosen results and call count start
    // from the defaults. The caller owns the new node.
    _KVIndAttributeNode* copyNode() const override {
        auto* c = new Fake;
        copyEvaluation(c);
        return c;
    }
    int allValuesEqual() override { return 0; }
    void mergeSorted(_KVIndAttributeNode*) override {}
    // Absorbing takes ownership, so the other node is deleted here even though nothing is merged.
    void absorbNode(_KVIndAttributeNode* o) override { delete o; }
    KVIndPartition* partitionFromRanges(const T_KVPtrList<_KVIndRange>*) override {
        return nullptr;
    }
    long branchOfValue(double, int, const T_KVPtrList<_KVIndRange>*) override { return -1; }
    KVIndPartition* makePartition() override { return nullptr; }
    void splitToChildren(KVIndPartition*, KVPtrList*) override {}
    void releaseLists() override {}
    int hasNoLists() const override { return 0; }
    void takeLists(_KVIndAttributeNode*) override {}
    void rebuildLists() override {}
    KVIndExampleSetByConcept* createExampleSetByConcept(const KVIndExampleSet&) override {
        return nullptr;
    }
    // Sets the members that getPower reads afterwards, and the count reveals each real evaluation.
    void evaluatePower(_KVIndAttributeNode*) override {
        ++calls;
        m_status = status;
        m_power = power;
    }
};
} // namespace

TEST(AttributeNode, PowerIsClampedAndWeighted) {
    struct Case {
        double power;
        int weighted;
        double expected;
    } cases[] = {{1.7, 0, 1.0}, {-0.3, 0, 0.0}, {0.8, 0, 0.8}, {0.8, 1, 0.8}};
    // Powers are held between 0 and 1: 1.7 becomes 1 and -0.3 becomes 0. Asking for the weighted
    // power without an object attribute leaves 0.8 as it is.
    for (auto& c : cases) {
        Fake f;
        f.power = c.power;
        double out = -1;
        EXPECT_EQ(f.getPower(&out, c.weighted, nullptr), 0);
        EXPECT_DOUBLE_EQ(out, c.expected) << c.power;
    }
    Fake nan;
    nan.power = NAN;
    double out = -1;
    nan.getPower(&out, 0, nullptr);
    EXPECT_EQ(out, 0.0) << "a NaN power scores 0";
}

TEST(AttributeNode, ObjectWeightFromTheOptions) {
    Project p("an_weight", twoClasses(), 2);
    // One weight per attribute, by index: 0 for colour, 0.5 for size and 1 for the third.
    T_KVList<double> w(16, 16);
    w.push(0.0);
    w.push(0.5);
    w.push(1.0);
    p.options->set(21, w);
    T_KVList<int32_t> none(16, 16);
    p.motor->newRoot(&none, p.tree.get());
    _KVIndAttributeNode* colour = p.tree->getAttributeNode(0);
    _KVIndAttributeNode* size = p.tree->getAttributeNode(1);
    double out = 42;
    // A weight of 0 ends the call with status 7 before the output is written, so 42 survives.
    EXPECT_EQ(colour->getPower(&out, 1, p.tree->getAttributeNode(2)), 7);
    EXPECT_EQ(out, 42) << "output untouched";
    EXPECT_EQ(colour->getRawPower(), 0.0);
    EXPECT_EQ(size->getPower(&out, 1, p.tree->getAttributeNode(2)), 0);
    // The weight of 0.5 scales a power of 0.5, giving 0.25.
    EXPECT_DOUBLE_EQ(out, 0.5 * 0.5);
}

TEST(AttributeNode, WhichStatusesAreEvaluatedAgain) {
    struct Case {
        int status;
        int again;
    } cases[] = {{0, 0}, {2, 0}, {3, 1}, {8, 0}, {11, 0}};
    // Only status 3 is evaluated on every call. The others are kept until resetPower, so status 0
    // counts 1 after two calls and 2 after the reset, while status 3 counts 2 and then 3.
    for (auto& c : cases) {
        Fake f;
        f.status = c.status;
        // The output pointer may be null when only the evaluation is wanted.
        f.getPower(nullptr, 0, nullptr);
        f.getPower(nullptr, 0, nullptr);
        EXPECT_EQ(f.calls, 1 + c.again) << c.status;
        f.resetPower();
        f.getPower(nullptr, 0, nullptr);
        EXPECT_EQ(f.calls, 2 + c.again) << c.status;
    }
}

TEST(AttributeNode, PowerRecordRoundTrip) {
    // A developed node: root with children.
    Project p("an_rec", twoClasses(), 2);
    p.build();
    ASSERT_FALSE(p.tree->isLeaf());
    _KVIndAttributeNode* size = p.tree->getAttributeNode(1);
    double out;
    size->getPower(&out, 0, p.tree->getAttributeNode(2));
    // Replaces the computed result with known numbers that a double holds exactly, so they can be
    // compared for equality after reading.
    size->setEvaluation(0, 0.375, 2.5);
    std::stringstream buffer;
    {
        KVBinStream s(static_cast<std::ostream*>(&buffer));
        EXPECT_EQ(size->writePower(s), 0);
    }
    const std::string bytes = buffer.str();
    // Three 32-bit integers and two doubles make 28 bytes. A change to this length breaks the
    // reading of stored records.
    EXPECT_EQ(bytes.size(), 4u * 3 + 8 * 2);
    Fake back;
    {
        std::istringstream in(bytes);
        KVBinStream s(static_cast<std::istream*>(&in));
        ASSERT_EQ(back.readPower(s), 0);
    }
    EXPECT_EQ(back.getStatus(), 0);
    EXPECT_EQ(back.getRawPower(), 0.375);
    EXPECT_EQ(back.getKhi2(), 2.5);
    EXPECT_EQ(back.isComputed(), 1);

    // Version 1: status and power; the chi-square value stays, the node evaluates again.
    std::stringstream v1;
    {
        KVBinStream s(static_cast<std::ostream*>(&v1));
        s.write(int32_t(1));
        s.write(int32_t(8));
        s.write(0.25);
    }
    Fake old;
    // Filled with other values first, to show which ones the short record replaces and which it
    // leaves.
    old.setEvaluation(-666, 666.666, 9.0);
    {
        std::istringstream in(v1.str());
        KVBinStream s(static_cast<std::istream*>(&in));
        ASSERT_EQ(old.readPower(s), 0);
    }
    EXPECT_EQ(old.getStatus(), 8);
    EXPECT_EQ(old.getRawPower(), 0.25);
    EXPECT_EQ(old.getKhi2(), 9.0);
    EXPECT_EQ(old.isComputed(), 0);
}

TEST(AttributeNode, BadPowerRecordsLoseNothing) {
    std::stringstream good;
    {
        KVBinStream s(static_cast<std::ostream*>(&good));
        s.write(int32_t(3));
        s.write(int32_t(1));
        s.write(int32_t(0));
        s.write(0.5);
        s.write(1.5);
    }
    const std::string bytes = good.str();
    std::string badVersion = bytes;
    // Changes the first byte of the version number at the head of the record. An unknown version
    // is answered with 3, a short record with 2.
    badVersion[0] = 4;
    Fake f;
    f.setEvaluation(11, 0.0, -666.0);
    {
        std::istringstream in(badVersion);
        KVBinStream s(static_cast<std::istream*>(&in));
        EXPECT_EQ(f.readPower(s), 3);
    }
    // The cuts fall before and inside the first integer, after the second and the third, inside
    // the first double and one byte before the end.
    for (size_t cut : {size_t(0), size_t(3), size_t(8), size_t(12), size_t(19), bytes.size() - 1}) {
        std::istringstream in(bytes.substr(0, cut));
        KVBinStream s(static_cast<std::istream*>(&in));
        EXPECT_EQ(f.readPower(s), 2) << cut;
    }
    // The status and chi-square set before the bad reads are still there, so a record is taken
    // over only once it has been read whole.
    EXPECT_EQ(f.getStatus(), 11);
    EXPECT_EQ(f.getKhi2(), -666.0);
}

TEST(AttributeNode, CopiesCarryPowerAndMark) {
    Fake f;
    f.power = 0.25;
    // The power must be evaluated before copying, as the copy receives the computed value and not
    // the chosen one.
    f.getPower(nullptr, 0, nullptr);
    f.setAlreadyUsed();
    std::unique_ptr<_KVIndAttributeNode> c(f.copyNode());
    EXPECT_EQ(c->getRawPower(), 0.25);
    EXPECT_EQ(c->isAlreadyUsed(), 1);
    // A new node's status is -666, so the copy keeps the power but not the outcome of its
    // evaluation.
    EXPECT_EQ(c->getStatus(), -666) << "the status is not copied";
}
