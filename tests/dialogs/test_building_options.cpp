/*
 * Checks the rules behind the building-options pages with no widgets involved. Each test sets up a
 * preferences record and an edit over it, lets an options object Read from the edit's copy,
 * changes fields or rows, and Writes them back to that copy. The record changes only when Commit
 * names the keys to carry over, so a test compares the record before or after that step.
 */
#include <gtest/gtest.h>

#include "data/KVIndPreferences.h"
#include "dialogs/options/BuildingOptionsEdit.h"
#include "dialogs/options/ControlOptions.h"
#include "dialogs/options/ObjectsOptions.h"
#include "dialogs/options/PriorityOptions.h"

namespace {
using Ids = std::vector<int32_t>;

// Five objects: a, B, b (two names equal ignoring case), num (real), class (analyzed).
struct OptionSetup {
    // The record is built from a pointer to this list and the edit from a pointer to the record,
    // so the declaration order lets each one be destroyed before what it points to.
    T_KVList<int32_t> objects{16, 16};
    std::unique_ptr<KVIndPreferences> record;
    std::unique_ptr<BuildingOptionsEdit> edit;
    explicit OptionSetup(int32_t analyzedObject = 4) {
        for (int32_t i = 0; i < 5; ++i)
            objects.push(i);
        record = std::make_unique<KVIndPreferences>(&objects);
        record->set(KVIndPreferences::kConcept, analyzedObject);
        Reopen();
    }
    // Must follow a direct change to the record, so that the new edit starts from it. It destroys
    // the old edit, so options objects have to be created afterwards.
    void Reopen() {
        edit = std::make_unique<BuildingOptionsEdit>(
            record.get(),
            std::vector<OptionObject>{{"a", 0}, {"B", 0}, {"b", 1}, {"num", 3}, {"class", 0}});
    }
    Ids Sorted(const GPreferences& r) const {
        T_KVList<int32_t> l(16, 16);
        r.get(KVIndPreferences::kSortedAttributes, &l);
        return Ids(&l[0], &l[0] + l.getCount());
    }
};

} // namespace

TEST(ControlOptions, WritesItsKeysInOrderAndDefaults) {
    EXPECT_EQ(ControlOptions::kKeys, (std::vector<int>{4, 3, 2, 1, 11}));
    OptionSetup s;
    ControlOptions c;
    c.Read(*s.edit->Copy());
    ASSERT_TRUE(c.live);
    // The limit is switched off while a depth is still typed in: both values are stored, and only
    // DepthEnabled follows the flag.
    c.depthLimit = 0;
    c.maxDepth = 100000;
    c.recordsLimit = 1;
    c.minRecords = 7;
    c.groupSymbolic = 0;
    EXPECT_FALSE(c.DepthEnabled());
    EXPECT_TRUE(c.RecordsEnabled());
    ASSERT_TRUE(c.Write(*s.edit->Copy()));
    int32_t v = -1;
    s.record->get(KVIndPreferences::kMaxDepth, &v);
    EXPECT_NE(v, 100000) << "nothing reaches the record before OK";
    ASSERT_TRUE(s.edit->Commit(ControlOptions::kKeys));
    ControlOptions back;
    back.Read(*s.record);
    EXPECT_EQ(back.maxDepth, 100000) << "an unchecked depth still keeps the typed value";
    EXPECT_EQ(back.depthLimit, 0);
    EXPECT_EQ(back.minRecords, 7);
    EXPECT_EQ(back.recordsLimit, 1);
    EXPECT_EQ(back.groupSymbolic, 0);
    // SetDefaults changes only the fields of this object; the record would need another Write and
    // Commit.
    back.SetDefaults();
    EXPECT_EQ(std::vector<int32_t>({back.minRecords, back.recordsLimit, back.maxDepth,
                                    back.depthLimit, back.groupSymbolic}),
              std::vector<int32_t>({0, 0, 4, 1, 1}));
}

// Ids 9 and -3 lie outside the five objects, so seven stored ids give five rows. The only stored
// weight goes to row 0, and row 1, which has none, falls back to 1.0.
TEST(ObjectsOptions, ReadsRowsByIdAndSkipsBadIds) {
    OptionSetup s;
    T_KVList<int32_t> objects(16, 16);
    for (int32_t id : {0, 9, 1, -3, 2, 3, 4})
        objects.push(id);
    s.record->set(KVIndPreferences::kAttributes, objects);
    T_KVList<double> weights(16, 16);
    weights.push(0.0); // key 21 shorter than key 20
    s.record->set(KVIndPreferences::kAttributesWeight, weights);
    s.Reopen();
    ObjectsOptions o(s.edit.get());
    ASSERT_TRUE(o.Read(*s.edit->Copy()));
    ASSERT_EQ(o.Rows().size(), 5u);
    EXPECT_EQ(o.Rows()[0].weight, 0.0);
    EXPECT_EQ(o.Rows()[1].weight, 1.0);
    EXPECT_EQ(o.Name(2), "b");
    EXPECT_EQ(o.Analyzed(), 4);
}

// A weight of zero means the object is not mined, and another value means it is. The reassign
// choice exists for symbolic objects only.
TEST(ObjectsOptions, MineAndReassignRules) {
    OptionSetup s;
    T_KVList<double> weights(16, 16);
    for (double w : {3.0, 0.0, 1.0, -0.0, 1.0})
        weights.push(w);
    s.record->set(KVIndPreferences::kAttributesWeight, weights);
    s.Reopen();
    ObjectsOptions o(s.edit.get());
    ASSERT_TRUE(o.Read(*s.edit->Copy()));
    EXPECT_EQ(o.MineOf(3), ObjectsOptions::kNo) << "minus zero is zero";
    EXPECT_EQ(o.ReassignOf(3), ObjectsOptions::kNone) << "a real object has no choice";

    // Rows 0 and 1 disagree on the weight: no choice shown; "Yes" sets both, keeping 3.0.
    auto f = o.FieldsFor({0, 1});
    EXPECT_TRUE(f.enabled);
    EXPECT_EQ(f.nameRow, -1);
    EXPECT_EQ(f.mine, ObjectsOptions::kNone);
    EXPECT_TRUE(f.reassignEnabled);
    EXPECT_EQ(f.reassign, ObjectsOptions::kYes);
    // Yes replaces only a zero weight: row 0 keeps 3.0 while row 1 goes from 0.0 to 1.0.
    o.SetMine({0, 1}, ObjectsOptions::kYes);
    EXPECT_EQ(o.Rows()[0].weight, 3.0);
    EXPECT_EQ(o.Rows()[1].weight, 1.0);
    // With a real object selected the reassign combo is off.
    f = o.FieldsFor({2, 3});
    EXPECT_FALSE(f.reassignEnabled);
    EXPECT_EQ(f.reassign, ObjectsOptions::kNone);
    f = o.FieldsFor({1});
    EXPECT_EQ(f.nameRow, 1);
    EXPECT_EQ(o.FieldsFor({}).enabled, false);

    o.SetMine({2}, ObjectsOptions::kNo);
    // Row 3 is the real object and ignores the choice. For row 1, No is stored as flag 1, meaning
    // that unknown counts as a value.
    o.SetReassign({1, 3}, ObjectsOptions::kNo);
    ASSERT_TRUE(o.WriteAnalyzed(*s.edit->Copy()));
    ASSERT_TRUE(o.WriteLists(*s.edit->Copy()));
    // Key 20, the list of object ids, is not committed because only weights, flags and the
    // analyzed object were edited.
    ASSERT_TRUE(s.edit->Commit({18, 21, 22}));
    T_KVList<double> w(16, 16);
    T_KVList<int32_t> flags(16, 16);
    s.record->get(KVIndPreferences::kAttributesWeight, &w);
    s.record->get(KVIndPreferences::kAttrUnknownIsValue, &flags);
    EXPECT_EQ(std::vector<double>(&w[0], &w[0] + 5), std::vector<double>({3, 1, 0, 0, 1}));
    // Only the symbolic object "B" was changed; the real object's flag is 1 after OK.
    EXPECT_EQ(Ids(&flags[0], &flags[0] + 5), Ids({0, 1, 0, 1, 0}));

    // Defaults turn mining back on without flattening weights: row 2 goes from 0 to 1.0, but row 0
    // stays at 3.0.
    o.SetDefaults();
    EXPECT_EQ(o.Rows()[2].weight, 1.0);
    EXPECT_EQ(o.Rows()[0].weight, 3.0);
    EXPECT_EQ(o.ReassignOf(1), ObjectsOptions::kYes);
    EXPECT_EQ(o.Analyzed(), 4) << "the defaults leave the object to analyze";
}

// From 3, 4, 77, 3, -1, 1 only 3 and 1 survive: 4 is the analyzed object, 77 and -1 are out of
// range, and the second 3 is a duplicate. The remaining objects are available in dictionary order.
TEST(PriorityOptions, ReadLeavesOutTheAnalyzedObjectAndBadIds) {
    OptionSetup s;
    T_KVList<int32_t> sorted(16, 16);
    for (int32_t id : {3, 4, 77, 3, -1, 1})
        sorted.push(id);
    s.record->set(KVIndPreferences::kSortedAttributes, sorted);
    s.Reopen();
    PriorityOptions p(s.edit.get());
    p.Read(*s.edit->Copy());
    EXPECT_EQ(p.Priority(), Ids({3, 1}));
    EXPECT_EQ(p.Available(), Ids({0, 2}));
    // Another page picks object 1 to analyze: it leaves the priority, class comes back.
    EXPECT_TRUE(p.SetAnalyzed(1));
    EXPECT_EQ(p.Priority(), Ids({3}));
    EXPECT_EQ(p.Available(), Ids({0, 2, 4}));
}

TEST(PriorityOptions, MoveRules) {
    struct Case {
        const char* move;
        Ids selection, order, selected;
    };
    // Selections are row numbers, and selected gives the rows the moved items hold afterwards. Up
    // with rows 0 and 2 leaves row 0 at the edge and lifts object 2 over object 1, giving 0, 2, 1,
    // 3. Top with 3, 1 keeps the list order, so 1 lands before 3.
    const Case cases[] = {
        {"up", {0}, {0, 1, 2, 3}, {0}},           {"up", {1, 2}, {1, 2, 0, 3}, {0, 1}},
        {"up", {0, 2}, {0, 2, 1, 3}, {0, 1}},     {"down", {3}, {0, 1, 2, 3}, {3}},
        {"down", {1, 2}, {0, 3, 1, 2}, {2, 3}},   {"top", {3, 1}, {1, 3, 0, 2}, {0, 1}},
        {"bottom", {0, 2}, {1, 3, 0, 2}, {2, 3}},
    };
    for (const Case& c : cases) {
        OptionSetup s;
        PriorityOptions p(s.edit.get());
        p.Read(*s.edit->Copy());
        // The rows are passed out of order on purpose: Add takes them in list order, which gives
        // each case the starting order 0, 1, 2, 3.
        EXPECT_EQ(p.Add({3, 0, 1, 2}), Ids({0, 1, 2, 3}));
        const std::string move = c.move;
        Ids selected = move == "up"     ? p.Up(c.selection)
                       : move == "down" ? p.Down(c.selection)
                       : move == "top"  ? p.Top(c.selection)
                                        : p.Bottom(c.selection);
        EXPECT_EQ(p.Priority(), c.order) << c.move;
        EXPECT_EQ(selected, c.selected) << c.move;
    }
}

TEST(PriorityOptions, RemoveRestoresDictionaryOrderAndDefaultEmpties) {
    OptionSetup s;
    PriorityOptions p(s.edit.get());
    p.Read(*s.edit->Copy());
    p.Add({2, 0});
    EXPECT_EQ(p.Priority(), Ids({0, 2}));
    // Add takes rows of the available list, not object ids. That list is now 1, 3, so row 0 is
    // object 1.
    p.Add({0});
    EXPECT_EQ(p.Priority(), Ids({0, 2, 1}));
    EXPECT_EQ(p.Available(), Ids({3}));
    // Priority rows 2 and 0 hold objects 1 and 0, which return to rows 0 and 1 of the available
    // list 0, 1, 3.
    EXPECT_EQ(p.Remove({2, 0}), Ids({0, 1})) << "the rows the removed items hold now";
    EXPECT_EQ(p.Available(), Ids({0, 1, 3}));
    ASSERT_TRUE(p.Write(*s.edit->Copy()));
    ASSERT_TRUE(s.edit->Commit({19}));
    EXPECT_EQ(s.Sorted(*s.record), Ids({2}));
    p.SetDefaults();
    EXPECT_EQ(p.Available(), Ids({0, 1, 2, 3}));
    // An empty priority must be written as well, or the record would keep the 2 stored above.
    ASSERT_TRUE(p.Write(*s.edit->Copy()));
    ASSERT_TRUE(s.edit->Commit({19}));
    EXPECT_TRUE(s.Sorted(*s.record).empty());
}
