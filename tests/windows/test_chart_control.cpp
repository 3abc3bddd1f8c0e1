/*
 * Fills chart controls from chart pictures through ChartFiller::fill and checks the outcome, first
 * as the calls kept by a recording control, then as the series, axes and titles of a real Qt
 * chart. make() writes a hand-built Picture as a binary record and has KVChartData read it, so a
 * test can choose arrays freely; ChartProject instead computes pictures from columns of data.
 * environment() fixes colours, formats and font, so that the expected strings do not depend on the
 * desktop. The tests that draw call flush() after the fill and before they look at the chart.
 */
#include "RecordingChartControl.h"

#include "tests/project/ChartFixture.h"

#include <QAbstractBarSeries>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QPercentBarSeries>
#include <QPrinter>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <cmath>

#include "platform/DataText.h"
#include "project/KVProject.h"
#include "windows/chart/ChartFiller.h"
#include "windows/chart/QtChartControl.h"

using kvtest::ChartProject;
using kvtest::chartSettings;

namespace {

// A picture straight from a picture record, so a test chooses every array.
struct Picture {
    int32_t type = 0;
    int32_t threeD = 0;
    int32_t x = -1, y = -1, z = -1;
    std::vector<std::vector<double>> arrays;
    // The number of values in each array when lengths is empty. make() writes it as it stands, so
    // it has to agree with the arrays.
    int32_t points = 0;
    // One length for each array, for pictures whose groups differ in size. The record has no other
    // count for the single arrays.
    std::vector<int32_t> lengths;
    std::vector<std::string> categories, series;
    std::string name = "Chart 1", xTitle = "x", yTitle = "y", zTitle;
};

// Writes the fields in the order in which KVChartData::read takes them, then reads them back. That
// order is the format, so a field moved here would shift all that follow. A failed read is
// reported, but the chart is still returned.
std::unique_ptr<KVChartData> make(const Picture& p, KVError* errors, KVDataBase* data = nullptr) {
    std::ostringstream out(std::ios::binary);
    KVBinStream s(&out);
    for (int32_t v : {p.type, p.threeD, p.x, p.y, p.z, 0, 1})
        s.write(v);
    s.write(cstr(p.name.c_str()));
    // Counts are cast to int32_t because a size_t would take up more bytes in the record than the
    // reader expects.
    s.write(int32_t(p.lengths.size()));
    for (int32_t l : p.lengths)
        s.write(l);
    // The values follow as one run of doubles with no marks between arrays; points or lengths
    // tells the reader where each array ends.
    s.write(p.points);
    s.write(int32_t(p.arrays.size()));
    for (const auto& a : p.arrays)
        for (double v : a)
            s.write(v);
    auto names = [&s](const std::vector<std::string>& list) {
        s.write(int32_t(list.size()));
        for (const std::string& n : list)
            s.write(cstr(n.c_str()));
    };
    names(p.categories);
    names(p.series);
    // Two further name lists, left empty. Their zero counts still have to be written, or the
    // titles would be read from the wrong place.
    names({});
    names({});
    for (const std::string* t : {&p.xTitle, &p.yTitle, &p.zTitle})
        s.write(cstr(t->c_str()));
    // The chart reports into errors, also during a later fill, so errors has to outlive the chart.
    auto chart = std::make_unique<KVChartData>(errors, nullptr);
    std::istringstream in(out.str(), std::ios::binary);
    KVBinStream r(&in);
    EXPECT_EQ(chart->read(data, r), 0);
    return chart;
}

// The three window colours differ by one, so that a swapped channel shows up in the recorded
// backdrop call. The height is in tenths of a point: -100 stands for 10 points.
ChartEnvironment environment(int32_t height = -100) {
    ChartEnvironment env;
    env.windowRed = 250;
    env.windowGreen = 251;
    env.windowBlue = 252;
    env.dateFormat = QStringLiteral("d/m/yyyy");
    env.timeFormat = QStringLiteral("h:mm");
    env.picturesFont.lfHeight = height;
    std::strcpy(env.picturesFont.lfFaceName, "Arial");
    return env;
}

// Rows and columns count from 1, as in the control. A point that was never set fails the test and
// gives NAN, which equals no expected value, and leaves null as the caller set it.
double pointAt(const RecordingChartControl& c, int row, int column, int* null = nullptr) {
    auto it = c.points.find({row, column});
    EXPECT_NE(it, c.points.end()) << row << "," << column;
    // EXPECT_NE does not stop the function, so the end iterator has to be caught before it is
    // used.
    if (it == c.points.end()) return NAN;
    if (null) *null = it->second.second;
    return it->second.first;
}

} // namespace

// Types 0, 3 and 7 are bars, with code 0 in 3D and code 1 flat; 3 and 7 are stacked, and 7 also
// sets a scale to show shares. The other types tried here share code 16.
TEST(ChartFill, TypeCodesAndFlagsFollowTheTable) {
    KVError errors;
    struct Case {
        int32_t type, threeD;
        QString code, stacked;
        bool shares;
    } cases[] = {{0, 1, "type 0", "stacked 0", false},  {0, 0, "type 1", "stacked 0", false},
                 {3, 1, "type 0", "stacked 1", false},  {3, 0, "type 1", "stacked 1", false},
                 {7, 1, "type 0", "stacked 1", true},   {7, 0, "type 1", "stacked 1", true},
                 {1, 0, "type 16", "stacked 0", false}, {4, 0, "type 16", "stacked 0", false},
                 {6, 0, "type 16", "stacked 0", false}};
    for (const Case& c : cases) {
        Picture p;
        p.type = c.type;
        p.threeD = c.threeD;
        p.points = 2;
        p.arrays = {{1, 2}, {3, 4}};
        // These two types get a name for each array, the leading grid included, so the grid and
        // the total's values are both called "Total".
        if (c.type == 1 || c.type == 6) p.series = {"Total", "Total"};
        auto chart = make(p, &errors);
        RecordingChartControl control;
        ASSERT_EQ(ChartFiller::fill(control, *chart, environment()), 0) << c.type;
        // Comparing whole lists also proves that the call was made exactly once.
        EXPECT_EQ(control.callsOf("type"), QStringList{c.code}) << c.type;
        EXPECT_EQ(control.callsOf("stacked"), QStringList{c.stacked}) << c.type;
        EXPECT_EQ(control.callsOf("scale"), c.shares ? QStringList{"scale 1 2 4"} : QStringList{});
        // These two switches have to come before any other call, so the head of the list is
        // checked. The third may come anywhere.
        EXPECT_EQ(control.calls.mid(0, 2), (QStringList{"switch 32 0", "switch 31 0"}));
        EXPECT_TRUE(control.calls.contains("switch 30 0"));
        EXPECT_EQ(control.callsOf("backdrop"), QStringList{"backdrop 250 251 252"});
        EXPECT_EQ(control.callsOf("grid"),
                  (QStringList{"grid 1 2 6 128 128 128", "grid 1 1 6 128 128 128",
                               "grid 0 2 6 128 128 128", "grid 0 1 6 128 128 128"}));
    }
    // One error object serves all the cases, so a message from any of them would still be here.
    EXPECT_EQ(errors.getMessages().getCount(), 0);
}

// Each value is divided by the total at the same grid point: where the total is 5, 2 and 3 become
// 40 and 60, and where it is 10, 1 and 9 become 10 and 90. At the first point the total is 0, and
// 100 takes the place of the division for each series, even for north with its 3.
TEST(ChartFill, SharesOfTheTotalShowHundredWhereTheTotalIsZero) {
    KVError errors;
    Picture p;
    p.type = 6;
    p.points = 3;
    // The grid comes first, then the total, then one array for each group. The grid is repeated in
    // front of each series, so four arrays become 3 x 2 = 6 columns.
    p.arrays = {{0, 1, 2}, {0, 5, 10}, {3, 2, 1}, {0, 3, 9}};
    p.series = {"Total", "Total", "north", "south"};
    auto chart = make(p, &errors);
    RecordingChartControl control;
    ASSERT_EQ(ChartFiller::fill(control, *chart, environment()), 0);
    EXPECT_EQ(control.callsOf("size"), QStringList{"size 1 1 3 6"});
    // Pairs: grid with the total's share of itself, then each value's share.
    const double expected[3][6] = {
        {0, 100, 0, 100, 0, 100}, {1, 100, 1, 40, 1, 60}, {2, 100, 2, 10, 2, 90}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_DOUBLE_EQ(pointAt(control, r + 1, c + 1), expected[r][c]) << r << "," << c;
    // A name stands on the first column of its pair and the second stays blank, so each series is
    // named once.
    EXPECT_EQ(control.callsOf("column"),
              (QStringList{"column 1 1 Total", "column 2 1 ", "column 3 1 north", "column 4 1 ",
                           "column 5 1 south", "column 6 1 "}));
    EXPECT_EQ(control.callsOf("line"), (QStringList{"line 1 1", "line 3 1", "line 5 1"}));
}

// The picture has two pairs of arrays, north with three points and south with one. The grid is as
// tall as the longest, three rows, and south's two columns are filled up in rows 2 and 3 with the
// value 0 marked as null, so that no point is drawn at zero.
TEST(ChartFill, ShorterGroupsArePaddedWithNullPoints) {
    KVError errors;
    Picture p;
    p.type = 5;
    p.points = 3;
    p.lengths = {3, 3, 1, 1};
    p.arrays = {{1, 2, 3}, {4, 5, 6}, {7}, {8}};
    p.series = {"north", "north", "south", "south"};
    auto chart = make(p, &errors);
    RecordingChartControl control;
    ASSERT_EQ(ChartFiller::fill(control, *chart, environment()), 0);
    EXPECT_EQ(control.callsOf("size"), QStringList{"size 1 1 3 4"});
    // Starts at a value that is neither flag, so a flag that was never read cannot pass for 0 or
    // 1.
    int null = -1;
    EXPECT_EQ(pointAt(control, 3, 2, &null), 6);
    EXPECT_EQ(null, 0);
    EXPECT_EQ(pointAt(control, 1, 3, &null), 7);
    EXPECT_EQ(null, 0);
    for (int row : {2, 3})
        for (int column : {3, 4}) {
            EXPECT_EQ(pointAt(control, row, column, &null), 0);
            EXPECT_EQ(null, 1);
        }
    // Markers are set on the first column of each pair, hence 1 and 3.
    EXPECT_EQ(control.callsOf("markers"), (QStringList{"markers 1 8 1", "markers 3 8 1"}));
}

// The control takes rows and columns as int16_t, whose largest value is 32767. One more row has to
// be refused, as it would wrap to a negative number.
TEST(ChartFill, MoreThan32767RowsOrColumnsAreRefused) {
    KVError errors;
    for (int32_t points : {32767, 32768}) {
        // The error list is shared by both rounds, and the count below expects only this round's
        // message.
        errors.clear();
        Picture p;
        p.type = 0;
        p.points = points;
        p.arrays = {std::vector<double>(size_t(points), 1.0)};
        auto chart = make(p, &errors);
        RecordingChartControl control;
        const int r = ChartFiller::fill(control, *chart, environment());
        if (points == 32767) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(control.callsOf("size"), QStringList{"size 1 1 32767 1"});
            continue;
        }
        // A result of its own, apart from the 1 and 2 that a failing control gives.
        EXPECT_EQ(r, 3);
        // The refusal comes before the control is sized or titled, so no half-filled chart is
        // left.
        EXPECT_TRUE(control.callsOf("size").isEmpty());
        EXPECT_TRUE(control.callsOf("title").isEmpty());
        ASSERT_EQ(errors.getMessages().getCount(), 1);
        EXPECT_STREQ(errors.getMessages()[0], "Too many values.");
    }
}

// A picture without values is not an error: the fill returns 0 and reports nothing. The control
// still gets a grid of one row and one column, with its only point marked null.
TEST(ChartFill, AnEmptyPictureShowsOneEmptyPointAndItsTitles) {
    KVError errors;
    for (int32_t type : {0, 2, 6, 4}) {
        Picture p;
        p.type = type;
        // Type 4 has its two arrays, but they are empty; the other types have no arrays at all.
        // Both ways of being empty have to end in the same single point.
        if (type == 4) p.arrays = {{}, {}};
        p.zTitle = type == 2 ? "group" : "";
        auto chart = make(p, &errors);
        RecordingChartControl control;
        EXPECT_EQ(ChartFiller::fill(control, *chart, environment()), 0) << type;
        EXPECT_EQ(control.callsOf("size"), QStringList{"size 1 1 1 1"}) << type;
        // Starts at 0, so the check passes only if the recorded flag was really read.
        int null = 0;
        pointAt(control, 1, 1, &null);
        EXPECT_EQ(null, 1);
        EXPECT_EQ(control.callsOf("title"), QStringList{"title Chart 1"});
    }
    EXPECT_EQ(errors.getMessages().getCount(), 0);
}

// Sizes are the height without its sign, divided by ten, and the title gets 1.2 times that: -120
// gives 12 and 14.4, and 90 gives 9 and 10.8. A height of 0 falls back to 10 points. The 3D cases
// expect larger axis texts, 18 with style 1, while title and legend keep their sizes.
TEST(ChartFill, TitlesLegendFootnoteAndFonts) {
    KVError errors;
    Picture p;
    p.type = 3;
    p.points = 2;
    p.arrays = {{1, 2}, {3, 4}};
    p.categories = {"red", "blue"};
    p.series = {"north", "south"};
    p.zTitle = "group";
    p.xTitle = "colour";
    p.yTitle = "Frequency";
    struct Case {
        int32_t threeD, height;
        float axisSize;
        int16_t axisStyle;
        float titleSize, legendSize;
    } cases[] = {
        {0, -100, 10, 0, 12, 10},
        {1, -100, 18, 1, 12, 10},
        {0, -120, 12, 0, 14.4f, 12},
        {0, 0, 10, 0, 12, 10},
        {1, 0, 18, 1, 12, 10},
        // A positive height counts by its size alone, as in the rules report.
        {0, 90, 9, 0, 10.8f, 9},
    };
    for (const Case& c : cases) {
        // The flag is part of the record, so the picture has to be made again for each case.
        p.threeD = c.threeD;
        auto chart = make(p, &errors);
        RecordingChartControl control;
        ASSERT_EQ(ChartFiller::fill(control, *chart, environment(c.height)), 0);
        EXPECT_EQ(control.fonts["title"], (ChartFont{"Arial", c.titleSize, 1})) << c.height;
        for (const char* axis : {"axis 0", "axis 1", "axis 2"})
            EXPECT_EQ(control.fonts[axis], (ChartFont{"Arial", c.axisSize, c.axisStyle}))
                << c.height << " " << c.threeD;
        EXPECT_EQ(control.fonts["legend"], (ChartFont{"Arial", c.legendSize, 0}));
        EXPECT_EQ(control.fonts["footnote"], (ChartFont{"Arial", c.legendSize, 0}));
        EXPECT_EQ(control.callsOf("legend"), QStringList{"legend 1"});
        // The group's title goes into the footnote. That is why only axes 0 and 1 get a title
        // below.
        EXPECT_EQ(control.callsOf("footnote"),
                  QStringList{"footnote Differentiate with regard to group"});
        EXPECT_EQ(control.callsOf("axis-title"),
                  (QStringList{"axis-title 0 colour 1", "axis-title 1 Frequency 1"}));
        EXPECT_EQ(control.callsOf("row"), (QStringList{"row 1 1 red", "row 2 1 blue"}));
    }
}

// Columns of type 4 hold dates and those of type 5 times of day. Each axis takes the format of its
// own object, so the first picture has one of each and the second has the time format twice.
TEST(ChartFill, DateAndTimeObjectsGetTheLocaleFormats) {
    ChartProject p("dates",
                   {kvtest::Column{"day", 4, {}, {36526.0, 36527.5, 36530.25}},
                    kvtest::Column{"hour", 5, {}, {0.25, 0.5, 0.75}},
                    kvtest::symbolic("c", {"a"}, {0, 0, 0})},
                   {}, 2);
    auto chart = p.picture(chartSettings(4, 0, 1));
    chart->setName("Times");
    RecordingChartControl control;
    ASSERT_EQ(ChartFiller::fill(control, *chart, environment()), 0);
    EXPECT_EQ(control.callsOf("format"), (QStringList{"format 0 d/m/yyyy", "format 1 h:mm"}));
    // The same object on both axes shows that the format is chosen for each axis and not once for
    // the chart.
    auto hours = p.picture(chartSettings(4, 1, 1));
    RecordingChartControl both;
    ASSERT_EQ(ChartFiller::fill(both, *hours, environment()), 0);
    EXPECT_EQ(both.callsOf("format"), (QStringList{"format 0 h:mm", "format 1 h:mm"}));
}

// Short date formats often hold two digits of the year: "M/d/yy" for the United States has to
// become "M/d/yyyy", while the British one already has four and stays as it is.
TEST(ChartFill, TheDesktopsFormatsHoldFourDigitsOfYear) {
    // A QLocale made without arguments is the current default. That default holds for the whole
    // process, so it is kept here and put back at the end.
    const QLocale before;
    struct Case {
        QLocale locale;
        QString date;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "M/d/yyyy"},
                 {QLocale(QLocale::English, QLocale::UnitedKingdom), "dd/MM/yyyy"},
                 {QLocale(QLocale::German, QLocale::Germany), "dd.MM.yyyy"}};
    KVLogFont font;
    font.lfHeight = -90;
    for (const Case& c : cases) {
        // Has to come before fromDesktop, which takes its formats from the default locale.
        QLocale::setDefault(c.locale);
        const ChartEnvironment env = ChartEnvironment::fromDesktop(font);
        EXPECT_EQ(env.dateFormat, c.date) << c.locale.name().toStdString();
        EXPECT_TRUE(env.dateFormat.contains("yyyy"));
        EXPECT_FALSE(env.timeFormat.isEmpty());
        EXPECT_EQ(env.picturesFont.lfHeight, -90);
    }
    // The checks in the loop are EXPECTs and do not leave the test, so this is reached even when
    // one fails.
    QLocale::setDefault(before);
}

// The control fails at the title, when the points are already in. The filler then has to clear
// what it has drawn. A failure of the control itself gives 2 and passes its message on; any other
// gives 1 and a general message.
TEST(ChartFill, AFailingControlLeavesOneEmptyPointAndItsMessage) {
    KVError errors;
    Picture p;
    p.points = 2;
    p.arrays = {{1, 2}};
    auto chart = make(p, &errors);
    for (bool asControl : {true, false}) {
        errors.clear();
        RecordingChartControl control;
        control.failAt = QStringLiteral("title");
        control.failAsControl = asControl;
        EXPECT_EQ(ChartFiller::fill(control, *chart, environment()), asControl ? 2 : 1);
        // The first size call was for the real data, two rows by one column. Only the last one
        // shows what the control is left with.
        EXPECT_EQ(control.callsOf("size").last(), "size 1 1 1 1");
        EXPECT_EQ(control.columnLabels[1], QString());
        ASSERT_EQ(errors.getMessages().getCount(), 1);
        EXPECT_STREQ(errors.getMessages()[0],
                     asControl ? "Ole Error.\r\nthe control went away" : "Cannot create a chart.");
    }
}

// The cases build on each other: a refused title leaves the name set by the case before, so their
// order matters. "chart 2" collides with "Chart 2" because case is ignored, and an empty title
// gets the same answer. The euro sign is the single byte 0x80 in the stored name, while Cyrillic
// letters have no byte there and are refused.
TEST(ChartFill, AnEditedTitleRenamesThePictureWhenTheNameIsFree) {
    KVProject project;
    // The pictures are allocated here and handed to the project; nothing in the test deletes them.
    auto* first = new KVChartData(project.GetError(), &project);
    auto* second = new KVChartData(project.GetError(), &project);
    first->setName("Chart 1");
    second->setName("Chart 2");
    project.AddPicture(first);
    project.AddPicture(second);
    struct Case {
        QString edited;
        ChartFiller::Rename result;
        const char* name;
    } cases[] = {
        {"chart 2", ChartFiller::kNameTaken, "Chart 1"},
        {"", ChartFiller::kNameTaken, "Chart 1"},
        {QString::fromUtf8("Ventes \u20ac"), ChartFiller::kRenamed, "Ventes \x80"},
        {QString::fromUtf8("\u0420\u043e\u0441\u0442"), ChartFiller::kNotLatin1, "Ventes \x80"},
        {"Chart 1", ChartFiller::kRenamed, "Chart 1"}};
    for (const Case& c : cases) {
        RecordingChartControl control;
        control.shownTitle = c.edited;
        EXPECT_EQ(ChartFiller::takeEditedTitle(control, *first, &project), c.result) << c.name;
        EXPECT_STREQ(first->getName(), c.name);
        // After a refusal the control shows the picture's name again, so the title on the screen
        // and the stored name agree whatever was typed.
        EXPECT_EQ(control.title(), DataToQString(c.name));
    }
}

namespace {
QString pngPath(const QString& name) {
    return QStringLiteral(KV_TEST_BINARY_DIR "/chart-%1.png").arg(name);
}
} // namespace

// Each chart kind over the fixed data base, drawn by the program's control and kept as a PNG.
TEST(QtChartControlDrawing, EveryChartKind) {
    ChartProject p("drawing");
    struct Kind {
        // The expected numbers follow from three groups: type 5 has three point series, and type 6
        // has four lines because the total gets one as well.
        const char* name;
        ChartSettings settings;
        int bars;    // 0 none, 1 side by side, 2 stacked, 3 shares
        int lines;   // line series
        int scatter; // point series
    } kinds[] = {
        {"0-bars", chartSettings(0, kvtest::kColour), 1, 0, 0},
        {"1-density", chartSettings(1, kvtest::kSize), 0, 1, 0},
        {"2-density-by-group", chartSettings(2, kvtest::kSize, -1, kvtest::kGroup), 0, 4, 0},
        {"3-stacked", chartSettings(3, kvtest::kColour, -1, kvtest::kGroup), 2, 0, 0},
        {"4-points", chartSettings(4, kvtest::kSize, kvtest::kCount), 0, 0, 1},
        {"5-points-by-group", chartSettings(5, kvtest::kSize, kvtest::kCount, kvtest::kGroup), 0, 0,
         3},
        {"6-density-shares", chartSettings(6, kvtest::kSize, -1, kvtest::kGroup), 0, 4, 0},
        {"7-percent", chartSettings(7, kvtest::kColour, -1, kvtest::kGroup), 3, 0, 0},
    };
    for (Kind& k : kinds) {
        auto chart = p.picture(k.settings);
        // The kind's name serves as the chart's title, so the saved picture tells which kind it
        // shows.
        chart->setName(k.name);
        QtChartControl control;
        control.resize(640, 420);
        ASSERT_EQ(ChartFiller::fill(control, *chart, environment()), 0) << k.name;
        control.flush();
        int bars = 0, lines = 0, scatter = 0;
        for (QAbstractSeries* s : control.chart()->series()) {
            // These classes do not derive from one another, so a series matches one branch at
            // most. For bars the kind is noted, not a count, since one bar series holds the bars
            // of all groups.
            if (qobject_cast<QPercentBarSeries*>(s))
                bars = 3;
            else if (qobject_cast<QStackedBarSeries*>(s))
                bars = 2;
            else if (qobject_cast<QBarSeries*>(s))
                bars = 1;
            else if (qobject_cast<QScatterSeries*>(s))
                ++scatter;
            else if (qobject_cast<QLineSeries*>(s))
                ++lines;
        }
        EXPECT_EQ(bars, k.bars) << k.name;
        EXPECT_EQ(lines, k.lines) << k.name;
        EXPECT_EQ(scatter, k.scatter) << k.name;
        EXPECT_EQ(control.chart()->title(), QString::fromLatin1(k.name));
        // The program's strings are loaded here: the value axis still has its label.
        const auto vertical = control.chart()->axes(Qt::Vertical);
        ASSERT_EQ(vertical.size(), 1);
        // Bars and densities have fixed axis labels, while a point chart takes the name of its
        // object, here "count".
        EXPECT_EQ(vertical[0]->titleText(), k.bars ? "Frequency" : k.lines ? "Density" : "count");
        const QImage image = control.grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(pngPath(k.name)));
    }
}

namespace {
// The warnings Qt writes while a test runs.
QStringList& warnings() {
    // A message handler is a plain function and cannot carry a list with it, so the list lives in
    // a function-local static.
    static QStringList list;
    return list;
}
// Debug output is dropped, and anything more serious is kept. While this handler is installed,
// Qt's messages go here and not to the console.
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg) warnings() << text;
}
} // namespace

// No chart hands Qt a value that is not a number, nor an axis range of none; number axes end
// on round values, so their ticks do too.
TEST(QtChartControlDrawing, NoNaNReachesTheChartAndTicksAreRound) {
    ChartProject p("roundticks");
    // The static list may still hold entries from before.
    warnings().clear();
    const QtMessageHandler old = qInstallMessageHandler(keepWarning);
    for (int type = 0; type < ChartSettings::kTypeCount; ++type) {
        // Types 0, 3 and 7 count categories and need a symbolic object; the rest need a numeric
        // one. Below, types 4 and 5 also get a second numeric object, and types 2, 3, 5, 6 and 7 a
        // group.
        const bool symbolicX = type == 0 || type == 3 || type == 7;
        ChartSettings settings =
            chartSettings(type, symbolicX ? kvtest::kColour : kvtest::kSize,
                          type == 4 || type == 5 ? kvtest::kCount : -1,
                          type == 0 || type == 1 || type == 4 ? -1 : kvtest::kGroup);
        auto chart = p.picture(settings);
        QtChartControl control;
        control.resize(640, 420);
        ASSERT_EQ(ChartFiller::fill(control, *chart, environment()), 0) << type;
        control.flush();
        // Painting can bring out warnings that building the chart does not, so the image is made
        // and thrown away.
        control.grab();
        for (QAbstractAxis* axis : control.chart()->axes()) {
            auto* values = qobject_cast<QValueAxis*>(axis);
            // Category axes have no numeric ticks, and the shares of type 7 are left out of the
            // check for round steps.
            if (!values || type == 7) continue;
            // n ticks divide the range into n - 1 steps: 0 to 10 with six ticks gives a step of 2.
            const double step = (values->max() - values->min()) / (values->tickCount() - 1);
            ASSERT_GT(step, 0) << type;
            // A round step (1, 2 or 5 times a power of ten), and both ends on it.
            const double scale = std::pow(10.0, std::floor(std::log10(step)));
            // A step of 20 has scale 10 and mantissa 2. A mantissa of 10 is accepted as well,
            // because a step a hair below a power of ten takes the next lower scale.
            const double mantissa = step / scale;
            EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                        std::fabs(mantissa - 5) < 1e-9 || std::fabs(mantissa - 10) < 1e-9)
                << type << ": " << values->min() << " to " << values->max() << " by " << step;
            // The lower end has to be a whole number of steps from zero. The upper end lies whole
            // steps above it, so it is round too.
            const double ends = values->min() / step;
            EXPECT_NEAR(ends, std::round(ends), 1e-9) << type << ": " << values->min();
        }
    }
    // An empty chart too.
    QtChartControl empty;
    empty.flush();
    // The handler is restored before the check, so a failure and its messages are reported in the
    // usual way.
    qInstallMessageHandler(old);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// OLE dates count days, with the time of day as the fraction, while Qt's date axis takes
// milliseconds since 1970. The control has to convert both the points and the ends of the axis.
TEST(QtChartControlDrawing, DateAxesFromOleDates) {
    ChartProject p("dateaxis",
                   {kvtest::Column{"day", 4, {}, {36526.0, 36557.5, 36600.25, 36650}},
                    kvtest::Column{"amount", 3, {}, {3, 1, 4, 1.5}},
                    kvtest::symbolic("c", {"a"}, {0, 0, 0, 0})},
                   {}, 2);
    auto chart = p.picture(chartSettings(4, 0, 1));
    chart->setName("Amounts by day");
    QtChartControl control;
    control.resize(640, 420);
    ASSERT_EQ(ChartFiller::fill(control, *chart, environment()), 0);
    control.flush();
    const auto axes = control.chart()->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    auto* dates = qobject_cast<QDateTimeAxis*>(axes[0]);
    ASSERT_NE(dates, nullptr);
    // The environment's format writes the month as "m", which Qt would read as minutes, so the
    // control has to turn it into "M".
    EXPECT_EQ(dates->format(), QStringLiteral("d/M/yyyy"));
    // OLE dates 36526 and 36650 are 2000-01-01 and 2000-05-04.
    auto* points = qobject_cast<QXYSeries*>(control.chart()->series().value(0));
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->count(), 4);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(points->at(0).x())),
              QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    // 36557.5 is 31.5 days after 1 January 2000, which is noon on 1 February. fromMSecsSinceEpoch
    // gives local time, so this also shows that the dates are not shifted by the time zone.
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(points->at(1).x())),
              QDateTime(QDate(2000, 2, 1), QTime(12, 0)));
    // The axis reaches beyond the first and last date, so the outermost points do not sit on its
    // edge.
    EXPECT_LT(dates->min(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    EXPECT_GT(dates->max(), QDateTime(QDate(2000, 5, 4), QTime(0, 0)));
    EXPECT_TRUE(control.grab().toImage().save(pngPath("date-axis")));
}

TEST(QtChartControlDrawing, TheTitleIsEditedInPlaceAndPrints) {
    ChartProject p("edit");
    auto chart = p.picture(chartSettings(0, kvtest::kColour));
    chart->setName("Chart 1");
    QtChartControl control;
    control.resize(640, 420);
    // A child widget counts as visible only when its parents are shown, and the editor's
    // visibility is checked below.
    control.show();
    ASSERT_EQ(ChartFiller::fill(control, *chart, environment()), 0);
    control.flush();
    int edited = 0;
    control.onTitleEdited = [&edited] { ++edited; };
    // In a QChartView the mouse events arrive at the viewport, so the double click is sent there
    // and not to the view.
    QWidget* viewport = control.findChild<QChartView*>()->viewport();
    // The middle of the 640 pixel width, close to the top edge, where the title stands.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(320, 8));
    auto* editor = control.findChild<QLineEdit*>();
    ASSERT_TRUE(editor && editor->isVisible());
    editor->setText(QStringLiteral("Colours"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Return also hides the editor, which takes the focus from it. The edit must still be reported
    // once and not a second time.
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(control.title(), QStringLiteral("Colours"));
    EXPECT_FALSE(editor->isVisible());

    const QString pdf = QStringLiteral(KV_TEST_BINARY_DIR "/chart-print.pdf");
    // A file from an earlier run would satisfy the size check below even if nothing were printed
    // now.
    QFile::remove(pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    control.print(printer);
    // A missing file has size 0, so this covers both a print that wrote nothing and one that wrote
    // hardly more than an empty page.
    EXPECT_GT(QFile(pdf).size(), 1000);
}
