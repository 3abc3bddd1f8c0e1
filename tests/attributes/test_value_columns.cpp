#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "attributes/T_KVIndOrderedAttributeNode.h"
#include "attributes/T_KVIndOrderedData.h"
#include "attributes/T_KVIndSymbolicData.h"
#include "data/KVDataFile.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "tests/support/EngineProject.h"

using namespace kvtest;

namespace {
const double U = NAN;

struct Columns : Project {
    Columns()
        : Project("columns",
                  {real("x", {3, U, 1, 2, U}), symbolic("c", {"p", "q", "r"}, {2, 0, U, 1, 0}),
                   Column{"n", 2, {}, {U, U, U, U, U}}, Column{"m", 2, {}, {-200, 5, 0, 7, 1}}},
                  1) {}
    _KVIndAttributeData* column(int j) { return motor->getAttributedataList(j); }
};

std::vector<int32_t> items(const T_KVList<int32_t>& l) {
    return {l.getList(), l.getList() + l.getCount()};
}
} // namespace

TEST(ValueColumns, ClassesAndSortedOrders) {
    Columns p;
    ASSERT_EQ(p.initResult, 0);
    auto* x = dynamic_cast<T_KVIndOrderedData<double>*>(p.column(0));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(items(x->getKnown()), (std::vector<int32_t>{2, 3, 0}))
        << "0-based indexes in value order";
    EXPECT_EQ(items(x->getUnknown()), (std::vector<int32_t>{1, 4}));
    EXPECT_NE(dynamic_cast<T_KVIndSymbolicData<unsigned char>*>(p.column(1)), nullptr);
    auto* allUnknown = dynamic_cast<T_KVIndOrderedData<char>*>(p.column(2));
    ASSERT_NE(allUnknown, nullptr);
    EXPECT_EQ(allUnknown->getKnown().getCount(), 0);
    EXPECT_EQ(allUnknown->getUnknown().getCount(), 5);
    EXPECT_NE(dynamic_cast<T_KVIndOrderedData<short>*>(p.column(3)), nullptr)
        << "-200 needs 16 bits";

    double v = -1;
    // A symbolic unknown answers 1 with the unknown code, whatever acceptUnknown says.
    for (int accept : {0, 1}) {
        v = -1;
        EXPECT_EQ(p.column(1)->getColumnValue(2, accept, &v), 1) << accept;
        EXPECT_EQ(v, 3.0) << "the unknown code is the domain size";
    }
    // A numeric unknown is refused unless accepted; then it is the stored marker.
    EXPECT_EQ(p.column(0)->getColumnValue(1, 0, &v), 0);
    EXPECT_EQ(p.column(0)->getColumnValue(1, 1, &v), 1);
    const double marker = KVDataFile::unknownReal();
    EXPECT_EQ(std::memcmp(&v, &marker, 8), 0);
    EXPECT_EQ(p.column(2)->getColumnValue(0, 0, &v), 0);
    EXPECT_EQ(p.column(2)->getColumnValue(0, 1, &v), 1);
    EXPECT_EQ(v, -128.0) << "the 8-bit column's unknown value";
    EXPECT_EQ(p.column(3)->getColumnValue(0, 0, &v), 1);
    EXPECT_EQ(v, -200.0);
    EXPECT_EQ(p.column(0)->getColumnValue(99, 0, &v), 0);
}

TEST(ValueColumns, OneExpandedColumnAtATime) {
    Columns p;
    T_KVList<double>* a = p.column(0)->growColumn();
    ASSERT_EQ(a->getCount(), 5);
    EXPECT_EQ((*a)[0], 3.0);
    (*a)[0] = 42.0;
    EXPECT_EQ(p.column(0)->growColumn(), a);
    EXPECT_EQ((*a)[0], 42.0) << "not copied again";
    T_KVList<double>* b = p.column(3)->growColumn();
    EXPECT_EQ((*b)[0], -200.0);
    EXPECT_EQ(a->getCount(), 0) << "the first column was cleared";
    T_KVList<double>* c = p.column(1)->growColumn();
    EXPECT_EQ((*c)[2], 3.0) << "unknown codes convert like any value";
    EXPECT_EQ(p.column(1)->clearColumn(), 0);
    EXPECT_EQ(c->getCount(), 0);
}

TEST(ValueColumns, RootRecordSetsByConcept) {
    Columns p;
    std::unique_ptr<KVIndExampleSetByConcept> sym(p.column(1)->createRootExampleSetByConcept());
    EXPECT_EQ(items(*sym->getGroupStarts()), (std::vector<int32_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(sym->getCount(), 0);
    std::unique_ptr<KVIndExampleSetByConcept> real(p.column(0)->createRootExampleSetByConcept());
    EXPECT_EQ(items(*real->getGroupStarts()), (std::vector<int32_t>{0, 0, 0}));
}

namespace {
struct Peek : KVIndNode {
    _KVIndAttributeNode* inserted(long j) {
        return j < m_insertedNodes.getCount() ? m_insertedNodes[j] : nullptr;
    }
};
} // namespace

TEST(ValueColumns, InsertedRecordsKeepTheValueOrder) {
    Columns p;
    Peek node;
    T_KVList<int32_t> records(16, 16);
    for (int32_t r : {4, 0, 3})
        records.push(r);
    p.column(0)->insertChildAttributeNode(&node, &records);
    p.column(1)->insertChildAttributeNode(&node, &records);
    auto* x = dynamic_cast<T_KVIndOrderedAttributeNode<double>*>(node.inserted(0));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(items(x->getKnown()->getRecords()), (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(items(x->getUnknown()->getRecords()), (std::vector<int32_t>{4}));
    EXPECT_EQ(x->getKnown()->hasWeights(), 0);
    EXPECT_NE(node.inserted(1), nullptr) << "symbolic statistics read the node's records instead";
}

TEST(ValueColumns, StorageThatFitsNoColumnIsRefused) {
    void* list = _KVIndAttributeData::newValueList(2);
    EXPECT_EQ(_KVIndAttributeData::create(nullptr, 0, 3, 2, nullptr, nullptr, nullptr, list),
              nullptr);
    EXPECT_EQ(_KVIndAttributeData::newValueList(7), nullptr);
    EXPECT_EQ(_KVIndAttributeData::newValueList(0), nullptr);
    _KVIndAttributeData::deleteValueList(0, nullptr);
}

// Whether every weight is 1, looked at by the column or told by its maker: a weight other than
// 1 anywhere (past the first chunks too) makes the weights count.
TEST(ValueColumns, UnitWeightsAreLookedAtOrTold) {
    struct Case {
        int32_t count, odd; // odd: the index of a weight of 0.5, or -1
        int told;
        bool unit;
    };
    const Case cases[] = {{0, -1, -1, true},        {10000, -1, -1, true},    {10000, 0, -1, false},
                          {10000, 9999, -1, false}, {10000, 5000, -1, false}, {10000, -1, 0, false},
                          {10000, 5000, 1, true}};
    for (const Case& c : cases) {
        T_KVList<double> weights(16, 16);
        for (int32_t i = 0; i < c.count; ++i)
            weights.push(i == c.odd ? 0.5 : 1.0);
        EXPECT_EQ(_KVIndAttributeData::allUnitWeights(weights), c.odd < 0) << c.odd;
        auto* values = static_cast<T_KVList<double>*>(_KVIndAttributeData::newValueList(8));
        std::unique_ptr<_KVIndAttributeData> column(_KVIndAttributeData::create(
            nullptr, 0, 3, 8, &weights, nullptr, nullptr, values, true, c.told));
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->getUnitWeights() != nullptr, c.unit) << c.count << " " << c.odd;
    }
}
