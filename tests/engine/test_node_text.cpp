// What tree nodes and the statistics of their objects say: labels, information texts, tests,
// SQL conditions, distributions, the bar chart and What-if?.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "attributes/_KVIndAttributeNode.h"
#include "data/KVBinStream.h"
#include "data/KVTreePreferences.h"
#include "engine/_KVIndRange.h"
#include "graph/KVBarChart.h"
#include "tests/support/EngineProject.h"
#include "util/KVText.h"

using namespace kvtest;

namespace {
// The label comes back as an allocated string that the caller must release with KVStrFree, so it
// is copied first. A null text becomes an empty string.
std::string label(KVIndNode* node) {
    char* text = nullptr;
    EXPECT_EQ(node->_calcLabel(nullptr, &text), 1);
    std::string s = text ? text : "";
    KVStrFree(text);
    return s;
}

// A root holding every record, for the statistics of its objects.
struct Rooted {
    Project p;
    Rooted(const std::string& name, const std::vector<Column>& columns, int32_t target)
        : p(name, columns, target) {
        // Without a motor there is no root to make. A constructor cannot use the fatal gtest
        // checks, so each test asserts r.p.motor before it asks for statistics.
        if (!p.motor) return;
        T_KVList<int32_t> sorted(16, 16);
        p.motor->newRoot(&sorted, p.tree.get());
    }
    _KVIndAttributeNode* stats(long object) { return p.tree->getAttributeNode(object); }
};

// Numeric columns have no value names and hold the numbers themselves; NAN marks an unknown value.
Column integer(const std::string& name, std::vector<double> v) {
    return Column{name, 2, {}, std::move(v)};
}
// The codes are indexes into values, whose order is the order of the scale. NAN again means
// unknown.
Column ordered(const std::string& name, std::vector<std::string> values,
               std::vector<double> codes) {
    return Column{name, 1, std::move(values), std::move(codes)};
}

std::string test(_KVIndAttributeNode* s, const _KVIndRange& r) {
    cstr out;
    s->writeTest(&out, &r);
    return out.c();
}
// The condition closes a parenthesis it does not open, as in "[Age] > 45)". When conditions are
// joined into a path, the separator supplies the opening one for each that follows the first.
std::string sql(_KVIndAttributeNode* s, const _KVIndRange& r) {
    cstr out;
    s->writeTestSql(&out, &r);
    return out.c();
}
} // namespace

// Two of eight records are Small, five Medium and one unknown. Large occurs in none, so it gets no
// line, and the unknown is listed last as "?".
TEST(OrderedText, SymbolicDistributionListsValuesWithRecords) {
    Rooted r("text_dist",
             {ordered("Size", {"Small", "Medium", "Large"}, {0, 0, 1, 1, 1, 1, 1, NAN}),
              symbolic("class", {"a", "b"}, {0, 1, 0, 1, 0, 1, 0, 1})},
             1);
    ASSERT_TRUE(r.p.motor);
    cstr out;
    ASSERT_EQ(r.stats(0)->writeDistribution(&out), 0);
    // Names padded to the longest after the colon, so the TAB starts the next cell.
    EXPECT_STREQ(out.c(), "  Small :  \t2 \t25%\n"
                          "  Medium : \t5 \t62.5%\n"
                          "  ? :      \t1 \t12.5%\n");
    // The raw distribution keeps a slot for every value, also for the unused Large, plus a final
    // one for unknown: 2, 5, 0, 1.
    T_KVList<double> d(16, 16);
    r.stats(0)->computeDistribution(&d, 0);
    ASSERT_EQ(d.getCount(), 4);
    EXPECT_EQ(d[0], 2.0);
    EXPECT_EQ(d[2], 0.0);
    EXPECT_EQ(d[3], 1.0);
}

// The deviation divides by the number of records, not by one less: for 1, 2, 3 it is the square
// root of 2/3, 0.816497.
TEST(OrderedText, NumericDistributionLines) {
    Rooted r("text_num", {integer("n", {1, 2, 3}), symbolic("class", {"a", "b"}, {0, 1, 0})}, 1);
    ASSERT_TRUE(r.p.motor);
    cstr out;
    ASSERT_EQ(r.stats(0)->writeDistribution(&out), 0);
    EXPECT_STREQ(out.c(), "  mean   \t2\n  std.dev\t0.816497\n  minimum\t1\n  maximum\t3\n");

    // With only unknown values there is no mean or deviation, and minimum and maximum show the
    // extreme doubles they start from: the largest for the minimum, its negative for the maximum.
    Rooted u("text_unk", {integer("n", {NAN, NAN}), symbolic("class", {"a", "b"}, {0, 1})}, 1);
    ASSERT_TRUE(u.p.motor);
    cstr none;
    ASSERT_EQ(u.stats(0)->writeDistribution(&none), 0);
    EXPECT_STREQ(none.c(), "  undefined mean\n  undefined std.dev\n  minimum\t1.79769e+308\n  "
                           "maximum\t-1.79769e+308\n");
}

// Ranges exclude the low bound and include the high one. For an ordered object the bounds are
// value codes and SQL names the values inside: codes 0 to 2 leave Medium and Large. A single value
// left is written with "=" instead of IN. SQL doubles a "]" in a name and a quote in a value,
// while the readable text keeps both as they are.
TEST(OrderedText, TestsAndSqlConditions) {
    Rooted r("text_sql",
             {integer("Age", {20, 30, 45, 60}), real("x", {0.1, 0.2, 0.3, 0.4}),
              ordered("Size", {"Small", "Medium", "Large", "Huge"}, {0, 1, 2, 3}),
              ordered("na]me", {"O'Neil", "b"}, {0, 1, 0, 1}),
              symbolic("class", {"a", "b"}, {0, 1, 0, 1})},
             4);
    ASSERT_TRUE(r.p.motor);
    struct Case {
        long object;
        // Low bound, high bound, then two flags that leave the lower and the upper side open. {45,
        // 0, 0, 1} is "Age > 45", and with both flags set nothing is tested and only the name
        // remains.
        _KVIndIntervalRange range;
        const char* text;
        const char* condition;
    } cases[] = {
        {0, {30, 45, 0, 0}, "30 < Age <= 45", "[Age] > 30) \r\nAND ([Age] <= 45)"},
        {0, {45, 0, 0, 1}, "Age > 45", "[Age] > 45)"},
        {0, {0, 0, 1, 1}, "Age", "[Age]"},
        // Both show the exact threshold: six digits would name another value.
        {1,
         {0, 0.30000000000000004, 1, 0},
         "x <= 0.30000000000000004",
         "[x] <= 0.30000000000000004)"},
        {2, {0, 2, 0, 0}, "Small < Size <= Large", "[Size] IN ('Medium', 'Large'))"},
        {2, {1, 2, 0, 0}, "Medium < Size <= Large", "[Size] = 'Large')"},
        {2, {2, 0, 0, 1}, "Size > Large", "[Size] = 'Huge')"},
        {2, {1, 0, 0, 1}, "Size > Medium", "[Size] IN ('Large', 'Huge'))"},
        {2, {0, 0, 1, 0}, "Size <= Small", "[Size] = 'Small')"},
        {2, {0, 2, 1, 0}, "Size <= Large", "[Size] IN ('Small', 'Medium', 'Large'))"},
        {3, {0, 0, 1, 0}, "na]me <= O'Neil", "[na]]me] = 'O''Neil')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(test(r.stats(c.object), c.range), c.text);
        EXPECT_EQ(sql(r.stats(c.object), c.range), c.condition);
    }
}

// A threshold must be shown with as many digits as it takes to read back the same double, and no
// more: 0.25 stays short while a third needs sixteen digits. Rounding could put a record on the
// wrong side of the test that is shown.
TEST(OrderedText, ShownThresholdsReadBackAsTheOnesApplied) {
    Rooted r("text_digits",
             {integer("big", {1234567, 1234568, 5}), real("x", {0.25, 1e10, 3}),
              symbolic("class", {"a", "b"}, {0, 1, 0})},
             2);
    ASSERT_TRUE(r.p.motor);
    struct Case {
        long object;
        double high;
        const char* text;
    } cases[] = {
        {0, 1234567, "big <= 1234567"}, // "%g" gives 1.23457e+06, which holds 1234568
        {0, 123456, "big <= 123456"},     {0, -1234567, "big <= -1234567"},
        {1, 0.25, "x <= 0.25"},           {1, 1e10, "x <= 1e+10"},
        {1, 1234567.5, "x <= 1234567.5"}, {1, 1.0 / 3.0, "x <= 0.3333333333333333"},
        {1, 1e-5, "x <= 1e-05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The open lower side leaves "<=" as the only operator in the text, so the number can be
        // cut out right behind it.
        const _KVIndIntervalRange range(0, c.high, 1, 0);
        const std::string shown = test(r.stats(c.object), range);
        EXPECT_EQ(shown, c.text);
        const std::string number = shown.substr(shown.find("<= ") + 3);
        // The comparison is exact on purpose; a near match would let a lost digit through.
        EXPECT_EQ(std::strtod(number.c_str(), nullptr), c.high);
    }
}

// Ages 1 to 4 are all "yes" and 5 to 8 all "no", so the tree splits once, at 4. The root's label
// has no test line, and a class without records in a node is left out of its distribution.
TEST(NodeText, LabelsInfoAndPathsOfASmallTree) {
    Project p("text_tree",
              {integer("age", {1, 2, 3, 4, 5, 6, 7, 8}),
               symbolic("class", {"yes", "no"}, {0, 0, 0, 0, 1, 1, 1, 1})},
              1);
    ASSERT_TRUE(p.motor);
    p.build();
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 2);
    KVIndNode* left = p.tree->getTrueChild(0);
    KVIndNode* right = p.tree->getTrueChild(1);
    EXPECT_EQ(label(p.tree.get()), "8 records\n  yes : \t4 \t50%\n  no :  \t4 \t50%\n");
    EXPECT_EQ(label(left), "age <= 4\n4 records\n  yes : \t4 \t100%\n");
    // The name is shown only once kShowId is on. The right child has no name, so the same option
    // adds no line to its label.
    left->SetName("young");
    KVTreePreferences* display = p.tree->getTreePreferences();
    display->set(KVTreePreferences::kShowId, int32_t(1));
    display->set(KVTreePreferences::kShowConceptDistribution, int32_t(0));
    EXPECT_EQ(label(left), "young\nage <= 4\n4 records\n");
    EXPECT_EQ(label(right), "age > 4\n4 records\n");
    // With every part switched off and no name, the label falls back to two spaces instead of an
    // empty text.
    display->set(KVTreePreferences::kShowTest, int32_t(0));
    display->set(KVTreePreferences::kShowExamples, int32_t(0));
    EXPECT_EQ(label(right), "  ");

    cstr path;
    right->getTestPath(&path);
    EXPECT_STREQ(path.c(), "[age] > 4)");
    // The root has no test of its own and reports that with 1. The next splitting object is 0,
    // age, for the root and -1 for a leaf.
    EXPECT_EQ(p.tree->getTestString(&path), 1);
    EXPECT_EQ(p.tree->getNextSplittingAttribute(), 0);
    EXPECT_EQ(left->getNextSplittingAttribute(), -1);

    // The options are stored on the tree and read by its nodes. The lines for the object to
    // analyze and the number of records come out without being set here. The statistics describe
    // the whole tree, even when a leaf is asked.
    display->set(KVTreePreferences::kInfoDepth, int32_t(1));
    display->set(KVTreePreferences::kInfoPath, int32_t(1));
    display->set(KVTreePreferences::kInfoStat, int32_t(1));
    display->set(KVTreePreferences::kInfoPower, int32_t(0));
    cstr info;
    ASSERT_EQ(left->getInfo(&info), 0);
    EXPECT_STREQ(
        info.c(),
        "Node depth: 1\nObject to analyze: class\nNumber of records: 4 records\nNode path: age <= "
        "4\n"
        "Tree statistics:\n  Maximum depth:    1\n  Number of nodes:  3\n  Number of leaves: 2");
    // The path option is still on, but the root has no path, so the line is dropped altogether.
    cstr rootInfo;
    ASSERT_EQ(p.tree->getInfo(&rootInfo), 0);
    EXPECT_EQ(std::string(rootInfo.c()).find("Node path"), std::string::npos);

    // With nothing to say, the caller's own text stays whole.
    for (int id : {KVTreePreferences::kInfoDepth, KVTreePreferences::kInfoConcept,
                   KVTreePreferences::kInfoExamples, KVTreePreferences::kInfoPath,
                   KVTreePreferences::kInfoStat})
        display->set(id, int32_t(0));
    cstr own("abc");
    ASSERT_EQ(left->getInfo(&own), 0);
    EXPECT_STREQ(own.c(), "abc");
    // Only an empty string is filled with the two blanks, the same fallback as for the label.
    cstr empty;
    left->getInfo(&empty);
    EXPECT_STREQ(empty.c(), "  ");

    // Record numbers in this list count from 1: the right child holds the fifth to the eighth
    // record.
    T_KVList<int32_t> records(16, 16);
    right->getExampleList(&records);
    ASSERT_EQ(records.getCount(), 4);
    EXPECT_EQ(records[0], 5);
    EXPECT_EQ(records[3], 8);
    // Shares are between 0 and 1. Half of the root is "yes", and the left child has no "no". A
    // value index that does not exist, 7, gives 0 instead of an error, whereas an object that does
    // not exist, 9, makes getAttributeDistribution return -1.
    EXPECT_DOUBLE_EQ(p.tree->getValueDistribution(1, 0, 2), 0.5);
    EXPECT_DOUBLE_EQ(left->getValueDistribution(1, 1, 2), 0.0);
    EXPECT_DOUBLE_EQ(left->getValueDistribution(1, 7, 2), 0.0);
    T_KVList<double> d(16, 16);
    EXPECT_EQ(left->getAttributeDistribution(9, &d, 2), -1);
}

TEST(NodeText, RecordCountLineShowsUnknownRecords) {
    // Colour decides the class; three records of unknown colour reach every branch.
    std::vector<double> colour{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, NAN, NAN, NAN};
    std::vector<double> cls{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0};
    Project p("text_unknown",
              {symbolic("colour", {"red", "blue"}, colour), symbolic("class", {"a", "b"}, cls)}, 1);
    ASSERT_TRUE(p.motor);
    p.build();
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 2);
    // The check keeps just the first two lines, the test and the count. The six records known to
    // be blue are counted and the three of unknown colour are shown apart. No branch has been
    // chosen at the root, so all fifteen are plain records there.
    const std::string l = label(p.tree->getTrueChild(0));
    EXPECT_EQ(l.substr(0, l.find('\n', l.find('\n') + 1) + 1),
              "colour = blue\n6 records (+3 unk.)\n");
    EXPECT_EQ(label(p.tree.get()).substr(0, 11), "15 records\n");
}

TEST(NodeText, PowersAreRankedBestFirst) {
    Project p("text_power",
              {integer("good", {1, 2, 3, 4, 5, 6, 7, 8}), integer("same", {1, 1, 1, 1, 1, 1, 1, 1}),
               symbolic("class", {"yes", "no"}, {0, 0, 0, 0, 1, 1, 1, 1})},
              2);
    ASSERT_TRUE(p.motor);
    T_KVList<int32_t> sorted(16, 16);
    p.motor->newRoot(&sorted, p.tree.get());
    T_KVList<int32_t> objects(16, 16);
    T_KVList<double> powers(16, 16);
    p.tree->getPossibleAttributesList(&objects, &powers);
    // Negative powers are codes for why an object cannot split, so they are not ranked by size:
    // -2, a single value, comes before -1, the object to analyze. The information text explains
    // the first and leaves the second out.
    ASSERT_EQ(objects.getCount(), 3);
    EXPECT_EQ(objects[0], 0);
    EXPECT_GT(powers[0], 0.0);
    EXPECT_EQ(objects[1], 1);
    EXPECT_EQ(powers[1], -2.0); // only one value
    EXPECT_EQ(objects[2], 2);
    EXPECT_EQ(powers[2], -1.0); // the object to analyze
    cstr info;
    KVTreePreferences* display = p.tree->getTreePreferences();
    for (int id : {KVTreePreferences::kInfoConcept, KVTreePreferences::kInfoExamples})
        display->set(id, int32_t(0));
    display->set(KVTreePreferences::kInfoPower, int32_t(1));
    ASSERT_EQ(p.tree->getInfo(&info), 0);
    char expected[200];
    // The power is computed by the engine, so the expected text is formatted from the value just
    // returned and this check covers only the wording and layout.
    std::snprintf(expected, sizeof expected,
                  "Discriminating power:  \n  good: %6.3f\n  same:  only one value", powers[0]);
    EXPECT_STREQ(info.c(), expected);
}

// The chart and the display options share one colour list. The test follows that list through
// drawing, saving, reading and replacing, and the chart must keep pointing at the same list all
// along.
TEST(NodeText, BarChartCompletesTheStoredColoursSavedWithTheTree) {
    Project p("text_bars", twoClasses(), 2);
    ASSERT_TRUE(p.motor);
    p.build();
    KVTreePreferences* display = p.tree->getTreePreferences();
    display->set(KVTreePreferences::kShowNodeChart, int32_t(1));
    display->set(KVTreePreferences::kAttributeBarChart, int32_t(2));
    p.tree->_calcBarChart(nullptr);
    KVBarChart* chart = p.tree->_getBarChart();
    ASSERT_EQ(chart->GetCount(), 3);
    EXPECT_EQ(chart->GetTotal(), 8.0);
    EXPECT_EQ(chart->GetMax(), 4.0);
    EXPECT_EQ(chart->GetStyle() & 1, 1);
    // The chart draws with the display options' own list, completed in place.
    T_KVList<int32_t>* stored = nullptr;
    // Asked with a pointer to a pointer, get hands out the address of the stored list itself. With
    // the address of a list, as further down, it fills that list instead.
    ASSERT_EQ(display->get(KVTreePreferences::kColorsBarChart, &stored), 0);
    EXPECT_EQ(chart->GetColorsBarChart(), stored);
    ASSERT_EQ(stored->getCount(), 3);
    EXPECT_TRUE(chart->IsHidden(2));
    EXPECT_FALSE(chart->IsHidden(0));
    // A copy, because stored points at the live options, which change later in this test.
    const T_KVList<int32_t> completed = *stored;

    // The completed colours travel with the tree record.
    std::ostringstream bytes(std::ios::binary);
    KVBinStream out(&bytes);
    p.tree->setBinStream(&out);
    ASSERT_EQ(p.tree->write(0), 0);
    // The stream is a local object, so it is detached from the tree as soon as the record is
    // written. The tree that is read back does the same.
    p.tree->setBinStream(nullptr);
    KVIndTree read(p.base.data.get(), p.motor.get(), &p.base.error, nullptr);
    // The new tree is initialised by the motor before its record is read into it.
    p.motor->initNode(&read, 1);
    std::istringstream record(bytes.str(), std::ios::binary);
    KVBinStream in(&record);
    read.setBinStream(&in);
    ASSERT_EQ(read.read(), 0);
    read.setBinStream(nullptr);
    T_KVList<int32_t> saved(16, 16);
    ASSERT_EQ(read.getTreePreferences()->get(KVTreePreferences::kColorsBarChart, &saved), 0);
    ASSERT_EQ(saved.getCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(saved[i], completed[i]) << i;

    // Colours the user chose stay; only missing ones are added, and the list stays where it is.
    T_KVList<int32_t> mine(16, 16);
    // One colour for a chart of three bars: drawing has to add two and leave the first as it is.
    mine.push(0x0000FF);
    display->set(KVTreePreferences::kColorsBarChart, mine);
    // Sends the options through a copy and back. The assignment must refill the existing list
    // instead of replacing it, or the chart's pointer would no longer be the stored list.
    KVTreePreferences replaced(*display);
    *display = replaced;
    p.tree->_calcBarChart(nullptr);
    EXPECT_EQ(chart->GetColorsBarChart(), stored);
    ASSERT_EQ(stored->getCount(), 3);
    EXPECT_EQ((*stored)[0], 0x0000FF);
    // The third bar was hidden when the chart filled in the colours by itself, but is visible when
    // it completes a list that the user began.
    EXPECT_FALSE(chart->IsHidden(2));
}

// Splits on age by hand at 4 and then asks for the distribution of y under different answers. For
// a numeric object the result has six numbers; the last two are the minimum and the maximum.
TEST(Consult, WalksTheTreeForACase) {
    Project p("consult",
              {integer("age", {1, 2, 3, 4, 5, 6, 7, 8}), real("y", {1, 2, 3, 4, 10, 20, 30, 40})},
              1);
    ASSERT_TRUE(p.motor);
    T_KVList<int32_t> sorted(16, 16);
    p.motor->newRoot(&sorted, p.tree.get());
    T_KVList<double> cut(16, 16);
    cut.push(4);
    p.motor->developWith(p.tree.get(), 0, cut, nullptr, nullptr);
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 2);
    // The threshold is read from the branch itself, so the test of the border value below holds
    // for whatever the split has stored.
    double threshold = 0.0;
    p.tree->getTrueChild(0)->getRange()->upper(&threshold);

    T_KVList<KVIndMotor::s_consult> answers(16, 16);
    answers.alloc(2);
    T_KVList<double> d(16, 16);
    T_KVList<int32_t> missing(16, 16);
    long target = -1;
    // Nothing is answered yet, so the result is that of the root, and missing names age, object 0,
    // as the question to ask next.
    p.motor->consult(p.tree.get(), &target, answers, &d, &missing);
    EXPECT_EQ(target, 1);
    ASSERT_EQ(missing.getCount(), 1);
    EXPECT_EQ(missing[0], 0);
    T_KVList<double> root(16, 16);
    p.tree->getAttributeDistribution(1, &root, 2);
    ASSERT_EQ(d.getCount(), 6);
    EXPECT_EQ(d[2], root[2]);

    // A value equal to the threshold goes to the branch that ends there.
    answers[0].given = 1;
    answers[0].value = threshold;
    p.motor->consult(p.tree.get(), &target, answers, &d, &missing);
    // The list held age after the call before, so consult clears it on each call instead of adding
    // to it.
    EXPECT_EQ(missing.getCount(), 0);
    T_KVList<double> left(16, 16);
    p.tree->getTrueChild(0)->getAttributeDistribution(1, &left, 2);
    ASSERT_EQ(d.getCount(), 6);
    EXPECT_EQ(d[2], left[2]);

    // Unknown: every branch, sums added, extremes kept.
    answers[0].unknown = 1;
    p.motor->consult(p.tree.get(), &target, answers, &d, &missing);
    ASSERT_EQ(d.getCount(), 6);
    EXPECT_EQ(d[0], root[0]);
    EXPECT_EQ(d[2], root[2]);
    EXPECT_EQ(d[4], 1.0);
    EXPECT_EQ(d[5], 40.0);

    // Answers shorter than the objects: the tested object is simply not given.
    T_KVList<KVIndMotor::s_consult> none(16, 16);
    p.motor->consult(p.tree.get(), &target, none, &d, &missing);
    ASSERT_EQ(missing.getCount(), 1);
    EXPECT_EQ(d[2], root[2]);
}

// A walk along several branches can meet the same object more than once. It must be asked for only
// once and must not count as answered at the second meeting.
TEST(Consult, AnObjectAlreadyAskedForWalksEveryBranch) {
    Project p("consult_asked",
              {integer("age", {1, 2, 3, 4, 5, 6, 7, 8}), integer("z", {8, 7, 6, 5, 4, 3, 2, 1}),
               real("y", {1, 2, 3, 4, 10, 20, 30, 40})},
              2);
    ASSERT_TRUE(p.motor);
    T_KVList<int32_t> sorted(16, 16);
    p.motor->newRoot(&sorted, p.tree.get());
    T_KVList<double> cut(16, 16);
    cut.push(4);
    ASSERT_EQ(p.motor->developWith(p.tree.get(), 0, cut, nullptr, nullptr), 0);
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 2);
    // Both halves test z: age 1-4 has z 5-8, age 5-8 has z 1-4.
    for (long c = 0; c < 2; ++c) {
        // Each half needs a cut inside its own range of z: 6 separates 5, 6 from 7, 8, and 2
        // separates 1, 2 from 3, 4. That makes four leaves of two records.
        T_KVList<double> t(16, 16);
        t.push(c == 0 ? 6 : 2);
        ASSERT_EQ(p.motor->developWith(p.tree->getTrueChild(c), 1, t, nullptr, nullptr), 0);
        ASSERT_EQ(p.tree->getTrueChild(c)->getTrueChildrenCount(), 2);
    }
    // Age unknown: both halves are walked. The first one met asks for z; the other, meeting z
    // again, cannot pick a branch by a value nobody gave and walks both.
    T_KVList<KVIndMotor::s_consult> answers(16, 16);
    // One entry for each object, z included. Its entry stays as "not given".
    answers.alloc(3);
    answers[0].given = 1;
    answers[0].unknown = 1;
    T_KVList<double> d(16, 16);
    T_KVList<int32_t> missing(16, 16);
    long target = -1;
    ASSERT_EQ(p.motor->consult(p.tree.get(), &target, answers, &d, &missing), 0);
    // Both halves test z, yet it is listed a single time.
    ASSERT_EQ(missing.getCount(), 1);
    EXPECT_EQ(missing[0], 1);
    // All four leaves are walked, so their sums and extremes must add up to the root's
    // distribution. If a branch were picked in the second half, its records would be lacking here.
    T_KVList<double> root(16, 16);
    p.tree->getAttributeDistribution(2, &root, 2);
    ASSERT_EQ(d.getCount(), 6);
    EXPECT_EQ(d[0], root[0]);
    EXPECT_EQ(d[2], root[2]);
    EXPECT_EQ(d[3], root[3]);
    EXPECT_EQ(d[4], 1.0);
    EXPECT_EQ(d[5], 40.0);
}

// Three of five records are red, one is green and one is unknown. Blue has none and gets no line,
// and the padding follows the longest name that is listed.
TEST(SymbolicText, DistributionOfAnUnorderedObject) {
    Rooted r("text_symbolic",
             {symbolic("colour", {"red", "blue", "green"}, {0, 0, 0, 2, NAN}),
              symbolic("class", {"a", "b"}, {0, 1, 0, 1, 0})},
             1);
    ASSERT_TRUE(r.p.motor);
    cstr out;
    ASSERT_EQ(r.stats(0)->writeDistribution(&out), 0);
    EXPECT_STREQ(out.c(), "  red :   \t3 \t60%\n  green : \t1 \t20%\n  ? :     \t1 \t20%\n");
}

TEST(NodeText, PathsJoinEveryTestFromTheRoot) {
    std::vector<double> weights;
    Project p("text_path", generated(300, &weights, false), 3, weights);
    ASSERT_TRUE(p.motor);
    p.build();
    KVIndNode* node = p.tree.get();
    std::vector<KVIndNode*> chain;
    // Goes down through the first children for at most three levels. At least two are required
    // below, as a single test would not show how they are joined.
    while (node->getTrueChildrenCount() > 0 && chain.size() < 3) {
        node = node->getTrueChild(0);
        chain.push_back(node);
    }
    ASSERT_GE(chain.size(), 2u);
    std::string expected, words;
    // Builds both expected texts from the separate tests. The SQL path joins them with a line
    // break and an opening parenthesis, which matches the one each condition closes, and the
    // readable path joins them with commas.
    for (size_t k = 0; k < chain.size(); ++k) {
        cstr one, shown;
        chain[k]->getTestStringSql(&one);
        chain[k]->getTestString(&shown);
        expected += (k ? " \r\nAND (" : "") + std::string(one.c());
        words += (k ? ", " : "") + std::string(shown.c());
    }
    cstr path;
    node->getTestPath(&path);
    EXPECT_EQ(std::string(path.c()), expected);
    KVTreePreferences* display = p.tree->getTreePreferences();
    // The other lines are switched off so that the information consists of the path alone and can
    // be compared as a whole.
    for (int id : {KVTreePreferences::kInfoConcept, KVTreePreferences::kInfoExamples,
                   KVTreePreferences::kInfoPower})
        display->set(id, int32_t(0));
    display->set(KVTreePreferences::kInfoPath, int32_t(1));
    cstr info;
    node->getInfo(&info);
    EXPECT_EQ(std::string(info.c()), "Node path: " + words);

    // A label lists the chosen objects' distributions after the one of the object to analyze.
    T_KVList<int32_t> shown(16, 16);
    shown.push(1);
    display->set(KVTreePreferences::kAttributesToShow, shown);
    display->set(KVTreePreferences::kShowAttributesDistribution, int32_t(1));
    char* text = nullptr;
    ASSERT_EQ(node->_calcLabel(nullptr, &text), 1);
    const std::string l = text;
    KVStrFree(text);
    // Only the heading and the start of the mean line are checked, because the figures depend on
    // the generated records.
    EXPECT_NE(l.find("n :\n  mean   \t"), std::string::npos);
}

TEST(OrderedText, DateConditionsHoldTheExactDay) {
    Rooted r("text_date",
             {Column{"day", 4, {}, {43831.25, 43832.5, 43833.0}},
              symbolic("class", {"a", "b"}, {0, 1, 0})},
             1);
    ASSERT_TRUE(r.p.motor);
    // A locale's date text is no SQL literal; the day number is exact and unambiguous.
    EXPECT_EQ(sql(r.stats(0), _KVIndIntervalRange(43831.25, 0, 0, 1)), "[day] > 43831.25)");
    // With both sides open no bound is written, so there is no day number to format and just the
    // object's name remains.
    EXPECT_EQ(test(r.stats(0), _KVIndIntervalRange(0, 0, 1, 1)), "day");
}
