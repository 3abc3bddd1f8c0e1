// The Alerters page's rows without widgets: ranges, reading the thresholds, the stored lists.
#include <gtest/gtest.h>

#include "data/KVNodeColors.h"
#include "dialogs/options/NodeColorIds.h"
#include "dialogs/options/NodeColorRules.h"
#include "platform/DataExchange.h"

namespace {

using namespace NodeColorRules;
// The marker for a row without a threshold. It is distinct from 0, which is a valid threshold.
constexpr double E = kEmptyRow;

// Fills the rows from the top and leaves the rest as null strings, which read as empty rows. At
// most kRows texts may be given, as the index is not checked.
std::array<QString, kRows> texts(std::initializer_list<const char*> filled) {
    std::array<QString, kRows> out;
    int i = 0;
    for (const char* t : filled)
        out[size_t(i++)] = QString::fromLatin1(t);
    return out;
}

TEST(NodeColorRules, RangesOfIncreasingThresholds) {
    // A row ends one below the next threshold: 50 - 1 = 49 and 80 - 1 = 79. The last filled row
    // runs to 100.
    const auto r = Ranges({10, 50, 80, E, E, E});
    EXPECT_EQ(r[0].to, "49 %");
    EXPECT_EQ(r[1].to, "79 %");
    EXPECT_EQ(r[2].to, "100 %");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(r[size_t(i)].shown);
    for (int i = 3; i < kRows; ++i) {
        EXPECT_FALSE(r[size_t(i)].shown) << i;
        EXPECT_EQ(r[size_t(i)].to, QString()) << i;
    }
}

TEST(NodeColorRules, AnEmptyRowBeforeAFilledOneShowsNoRange) {
    // Row 1 looks past the empty row 2 to the 70 in row 3, so it ends at 69.
    const auto r = Ranges({E, 50, E, 70, E, E});
    EXPECT_FALSE(r[0].shown);
    EXPECT_EQ(r[0].to, QString());
    EXPECT_EQ(r[1].to, "69 %");
    EXPECT_FALSE(r[2].shown);
    EXPECT_EQ(r[3].to, "100 %");
}

TEST(NodeColorRules, ClearedRowsShowOneRangeUntilRead) {
    const auto r = Ranges({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(r[0].to, "100 %");
    for (int i = 1; i < kRows; ++i)
        EXPECT_FALSE(r[size_t(i)].shown) << i;
}

TEST(NodeColorRules, ReadingThresholds) {
    Thresholds t{};
    Refusal refusal;
    ASSERT_TRUE(ReadThresholds(texts({"10", "50", "80"}), &t, &refusal));
    EXPECT_EQ(t, (Thresholds{10, 50, 80, E, E, E}));
    // Blanks around a number are ignored, and an empty row keeps its place instead of moving later
    // ones up.
    ASSERT_TRUE(ReadThresholds(texts({"", " 50 "}), &t, &refusal));
    EXPECT_EQ(t, (Thresholds{E, 50, E, E, E, E}));
    ASSERT_TRUE(ReadThresholds(texts({"0", "1", "2.5", "99.5"}), &t, &refusal));
    EXPECT_EQ(t[3], 99.5);
}

TEST(NodeColorRules, RefusedThresholds) {
    // Each threshold must be at least one above the one before: after 50 the allowed range is 51
    // to 100. After 99.5 the least would be 100.5, past the limit, so there is no range to quote
    // and another message without arguments is used. Rows count from 0.
    const struct {
        std::array<QString, kRows> rows;
        int row;
        unsigned message;
        QStringList args;
    } cases[] = {
        {texts({"50", "50"}), 1, DxIds::ParseRealRange, {"51", "100"}},
        {texts({"99.5", "100"}), 1, NodeColorIds::InvalidValue, {}},
        {texts({"101"}), 0, DxIds::ParseRealRange, {"0", "100"}},
        {texts({"-5"}), 0, DxIds::ParseRealRange, {"0", "100"}},
        {texts({"nan", "20"}), 0, DxIds::ParseReal, {}},
        {texts({"10", "inf"}), 1, DxIds::ParseReal, {}},
        {texts({"10", "1e2x"}), 1, DxIds::ParseReal, {}},
        {texts({"10,5"}), 0, DxIds::ParseReal, {}}, // no locale: the point only
    };
    for (const auto& c : cases) {
        // Starting values that differ from the input of every case, so a partial write before the
        // refusal would be noticed.
        Thresholds t{1, 2, 3, 4, 5, 6};
        Refusal refusal;
        EXPECT_FALSE(ReadThresholds(c.rows, &t, &refusal)) << c.rows[0].toStdString();
        EXPECT_EQ(refusal.row, c.row) << c.rows[0].toStdString();
        EXPECT_EQ(refusal.messageId, c.message) << c.rows[0].toStdString();
        EXPECT_EQ(refusal.args, c.args) << c.rows[0].toStdString();
        EXPECT_EQ(t, (Thresholds{1, 2, 3, 4, 5, 6})); // untouched
    }
}

TEST(NodeColorRules, FilledRowsGoToTheListsWithTheirOwnColours) {
    T_KVList<double> thresholds;
    T_KVList<int32_t> colors;
    // Only rows 1 and 3 are filled, so their colours 0xFF0000 and 0 move to list places 0 and 1,
    // and the colours of the empty rows are dropped.
    ListsOf({E, 50, E, 70, E, E}, {1, 0xFF0000, 3, 0, 5, 6}, &thresholds, &colors);
    ASSERT_EQ(thresholds.getCount(), 2);
    EXPECT_EQ(thresholds[0], 50);
    EXPECT_EQ(colors[0], 0xFF0000);
    EXPECT_EQ(thresholds[1], 70);
    EXPECT_EQ(colors[1], 0); // black
    KVNodeColors c;
    c.set(1, 0, thresholds, colors);
    // The value 80 lies above the last threshold, 70, and so takes that row's colour, black.
    EXPECT_EQ(c.getPackedColor(80), 0);
}

TEST(NodeColorRules, RowsOfAStoredColouring) {
    KVNodeColors c;
    T_KVList<double> t;
    T_KVList<int32_t> colors;
    for (double v : {10.0, 20.0})
        t.push(v);
    // One colour for two thresholds: row 1 has none stored and comes back white, as the empty rows
    // do.
    colors.push(0x00FF00);
    c.set(0, 1, t, colors);
    Thresholds rows;
    Colors rowColors;
    EXPECT_TRUE(RowsOf(c, &rows, &rowColors));
    EXPECT_EQ(rows, (Thresholds{10, 20, E, E, E, E}));
    EXPECT_EQ(rowColors, (Colors{0x00FF00, kWhite, kWhite, kWhite, kWhite, kWhite}));
    // The list still holds 10 and 20, so these five make seven. The first six fill the rows, up to
    // 60, and the false result tells that 70 was left out.
    for (double v : {30.0, 40.0, 50.0, 60.0, 70.0})
        t.push(v);
    c.set(0, 1, t, colors);
    EXPECT_FALSE(RowsOf(c, &rows, &rowColors)); // seven: more than the rows hold
    EXPECT_EQ(rows[5], 60);
}

} // namespace
