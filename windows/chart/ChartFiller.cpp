/*
 * Translates a picture's series, names and settings into calls on a ChartControl and keeps no
 * state of its own. fill sets the type and scale first, then the data grid, then titles, label
 * formats and fonts, and turns an exception on the way into an error code of the picture.
 * takeEditedTitle goes the other way, from the control to the picture. Chart types 2 and 6 are
 * laid out as column pairs and the other types as one column for each series, a split on which
 * fill, fillPoints and fillLabels have to agree.
 */
#include "windows/chart/ChartFiller.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

#include <string>
#include <vector>

#include "data/KVDataBase.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"
#include "project/KVChartData.h"
#include "project/KVProject.h"
#include "windows/chart/ChartControl.h"

namespace {

constexpr unsigned kFootnoteString = 505;
constexpr int16_t kGridStyle = 6;
constexpr int16_t kGridGrey = 128;
constexpr int32_t kDefaultHeight = -100; // 10 points

QString text(const char* s) {
    return DataToQString(s);
}

// Rows and columns are 16-bit for the control; the size was checked first.
int16_t cell(int32_t i) {
    // The limit kMaxGridSize is the largest int16_t, so 32767 still fits, while 32768 would come
    // out negative.
    return int16_t(i);
}

// One empty point, without labels; failures of the control while clearing are left alone.
void clear(ChartControl& control, int16_t null) {
    // fill calls this from its own catch blocks, where a second exception would escape to the
    // window.
    try {
        control.setDataSize(1, 1, 1, 1);
        control.setColumnLabel(1, 1, QString());
        control.setRowLabel(1, 1, QString());
        control.setDataPoint(1, 1, 0.0, null);
    } catch (...) {
    }
}

// Writes the points into a grid that setDataSize has already sized. Each series must hold at least
// rows values, except for type 5, where a shorter one is filled up with null points.
void fillPoints(ChartControl& control, const KVChartData& chart, int32_t rows, int32_t columns) {
    const int32_t type = chart.getSettings().chartType;
    if (type == 2 || type == 6) {
        // Column pairs: the grid, then curve k; type 6 shows curve k as a share of the total.
        const std::vector<double>& grid = chart.getArray(0);
        // Read for type 2 as well, though only type 6 uses it. A picture with a single series does
        // not get here: it has 2 * 1 - 2 = 0 columns, and fill clears the grid instead.
        const std::vector<double>& total = chart.getArray(1);
        // Three series make four columns: curve 1 goes to columns 1 and 2, curve 2 to columns 3
        // and 4, and the shared grid is repeated in columns 1 and 3.
        for (int32_t k = 1; 2 * k <= columns; ++k) {
            const std::vector<double>& curve = chart.getArray(k);
            for (int32_t r = 0; r < rows; ++r) {
                double y = curve[size_t(r)];
                // A value of 30 against a total of 120 becomes 25; a total of 0 gives 100 instead
                // of a division by zero.
                if (type == 6) y = total[size_t(r)] == 0 ? 100.0 : y / total[size_t(r)] * 100;
                control.setDataPoint(cell(r + 1), cell(2 * k - 1), grid[size_t(r)], 0);
                control.setDataPoint(cell(r + 1), cell(2 * k), y, 0);
            }
        }
        return;
    }
    for (int32_t c = 0; c < columns; ++c) {
        const std::vector<double>& values = chart.getArray(c);
        // Series of type 5 may differ in length: one with 3 values in a grid of 5 rows leaves rows
        // 4 and 5 null.
        const int32_t length = type == 5 ? int32_t(values.size()) : rows;
        for (int32_t r = 0; r < rows; ++r) {
            if (r < length)
                control.setDataPoint(cell(r + 1), cell(c + 1), values[size_t(r)], 0);
            else
                control.setDataPoint(cell(r + 1), cell(c + 1), 0.0, 1);
        }
    }
}

// Has to run after setDataSize, which drops the labels in the Qt control. A name list shorter than
// the grid is allowed; the rows or columns beyond it get no label here.
void fillLabels(ChartControl& control, const KVChartData& chart, int32_t rows, int32_t columns) {
    const int32_t type = chart.getSettings().chartType;
    const KVStrList& series = chart.getSeriesNames();
    if (series.getCount() > 0) {
        if (type == 2 || type == 6) {
            // Name 0 goes with the shared grid and is skipped. The name of curve k is put on the
            // first column of its pair, where an X-Y chart looks for it.
            for (int32_t k = 1; 2 * k <= columns && k < series.getCount(); ++k) {
                control.setColumnLabel(cell(2 * k - 1), 1, text(series[k]));
                control.setColumnLabel(cell(2 * k), 1, QString());
            }
        } else {
            for (int32_t c = 0; c < columns && c < series.getCount(); ++c)
                control.setColumnLabel(cell(c + 1), 1, text(series[c]));
        }
    }
    const KVStrList& categories = chart.getCategoryNames();
    for (int32_t i = 0; i < rows && i < categories.getCount(); ++i)
        control.setRowLabel(cell(i + 1), 1, text(categories[i]));
}

void fillAxis(ChartControl& control, const KVChartData& chart, ChartControl::Axis axis,
              int32_t object, const cstr& title, const ChartEnvironment& env) {
    control.setAxisTitle(axis, text(title), true);
    const KVDataBase* data = chart.getDataBase();
    // The title is set in any case, but without a valid attribute no label format is chosen.
    // Attribute types 4 and 6 are labelled as dates and type 5 as a time; other types set no
    // format.
    if (!data || !data->validAttribute(object)) return;
    const int32_t type = data->attributeType(object);
    if (type == 4 || type == 6) control.setAxisLabelFormat(axis, env.dateFormat);
    if (type == 5) control.setAxisLabelFormat(axis, env.timeFormat);
}

} // namespace

ChartEnvironment ChartEnvironment::fromDesktop(const KVLogFont& picturesFont) {
    ChartEnvironment env;
    const QColor window = QGuiApplication::palette().color(QPalette::Base);
    env.windowRed = int16_t(window.red());
    env.windowGreen = int16_t(window.green());
    env.windowBlue = int16_t(window.blue());
    const QLocale locale;
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // Dates are always shown with four digits of year.
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    // An empty format from the locale leaves the default of the struct in place, because the
    // control takes an empty format to mean plain numbers.
    if (!date.isEmpty()) env.dateFormat = date;
    if (!time.isEmpty()) env.timeFormat = time;
    env.picturesFont = picturesFont;
    return env;
}

QString ChartFiller::footnote(const KVChartData& chart) {
    std::string prefix;
    if (!VorelRes::LoadString(kFootnoteString, prefix)) prefix = "Differentiate with regard to ";
    return text(prefix.c_str()) + text(chart.getZTitle());
}

int ChartFiller::fill(ChartControl& control, KVChartData& chart, const ChartEnvironment& env) {
    try {
        control.setSwitch(ChartControl::kChartSwitch32, false);
        control.setSwitch(ChartControl::kChartSwitch31, false);
        const ChartSettings& settings = chart.getSettings();
        // Tested before the table is indexed. The throw ends in the catch-all below and comes back
        // as kCannotCreate.
        if (settings.chartType < 0 || settings.chartType >= ChartSettings::kTypeCount)
            throw std::out_of_range("chart type");
        const ChartTypeRow& row = ChartTypeTable[settings.chartType];
        control.setChartType(int16_t(settings.threeD ? row.code3D : row.code2D));
        control.setStacked(row.flag1 != 0);
        control.setSwitch(ChartControl::kPlotSwitch30, false);
        if (row.flag2) control.setAxisScale(ChartControl::kAxisY, 2, 4);
        control.setBackdropColor(env.windowRed, env.windowGreen, env.windowBlue);
        for (ChartControl::Axis axis : {ChartControl::kAxisY, ChartControl::kAxisX}) {
            control.setGridLine(axis, ChartControl::kMajorGrid, kGridStyle, kGridGrey, kGridGrey,
                                kGridGrey);
            control.setGridLine(axis, ChartControl::kMinorGrid, kGridStyle, kGridGrey, kGridGrey,
                                kGridGrey);
        }

        int32_t columns = chart.getSeriesCount();
        const int32_t rows = chart.getPointCount();
        // Series 0 is the shared grid and each other series takes two columns, so 4 series need 6.
        // No series at all gives -2, which the test for an empty picture below catches too.
        if (settings.chartType == 2 || settings.chartType == 6) columns = 2 * columns - 2;
        if (columns > kMaxGridSize || rows > kMaxGridSize)
            return chart.error(KVChartData::kTooManyValues);
        if (columns <= 0 || rows <= 0) {
            // A picture without values: one empty point, and the titles still shown.
            clear(control, 1);
        } else {
            // Sizing the grid drops the old points, labels, markers and lines in the Qt control,
            // so it has to come before the calls that set them.
            control.setDataSize(1, 1, cell(rows), cell(columns));
            fillPoints(control, chart, rows, columns);
            fillLabels(control, chart, rows, columns);
            // Steps by two because series are counted as single columns while a pair is addressed
            // by its first one: 4 columns give calls for 1 and 3. Without flag3 only the X-Y code
            // gets a line.
            for (int32_t s = 1; s <= control.seriesCount(); s += 2) {
                if (row.flag3)
                    control.setSeriesMarkers(cell(s), 8.0f, 1.0f);
                else if (row.code2D == ChartControl::kXY)
                    control.setSeriesLine(cell(s), 1.0f);
            }
        }

        control.setTitle(text(chart.getName()));
        const bool withZ = chart.getZTitle().len() > 0;
        if (withZ) control.setLegendShown(true);
        fillAxis(control, chart, ChartControl::kAxisX, chart.getXObject(), chart.getXTitle(), env);
        fillAxis(control, chart, ChartControl::kAxisY, chart.getYObject(), chart.getYTitle(), env);
        if (withZ) control.setFootnote(footnote(chart));
        applyFonts(control, chart, env.picturesFont);
        return 0;
    } catch (const ChartControlError& e) {
        // ChartControlError has to be caught before the catch-all, or the control's own text would
        // not reach the picture's error. The point left behind counts as a value of 0, whereas an
        // empty picture gets a null one.
        clear(control, 0);
        return chart.error(KVChartData::kOleError, e);
    } catch (...) {
        clear(control, 0);
        return chart.error(KVChartData::kCannotCreate);
    }
}

void ChartFiller::applyFonts(ChartControl& control, const KVChartData& chart,
                             const KVLogFont& font) {
    // The project's shown font has a negative height; any other record counts by its size.
    KVLogFont plain = font;
    if (plain.lfHeight > 0) plain.lfHeight = -plain.lfHeight;
    // A height of 0 would give a size of 0, which the Qt control takes as no size at all.
    if (plain.lfHeight == 0) plain.lfHeight = kDefaultHeight;
    const QString face = DataToQString(plain.lfFaceName, qsizetype(plain.faceNameLength()));
    // Heights are negative tenths of a point: -100 gives 10, and -85 gives 8 because the division
    // drops the rest. The title is a fifth larger, so 12 goes with 10.
    const int32_t size = plain.lfHeight / -10;
    control.setTitleFont({face, float(size * 1.2), 1});

    ChartFont axisFont{face, float(size), 0};
    if (chart.getSettings().threeD) {
        // Axis text in 3D is half as large again and then a fifth more: -100 becomes -150, and 15
        // * 1.2 gives 18 points.
        const int32_t larger = plain.lfHeight + plain.lfHeight / 2;
        axisFont = {face, float((larger / -10) * 1.2), 1};
    }
    for (ChartControl::Axis axis :
         {ChartControl::kAxisX, ChartControl::kAxisY, ChartControl::kAxisZ})
        control.setAxisFont(axis, axisFont);
    control.setLegendFont({face, float(size), 0});
    control.setFootnoteFont({face, float(size), 0});
}

ChartFiller::Rename ChartFiller::takeEditedTitle(ChartControl& control, KVChartData& chart,
                                                 const KVProject* project) {
    std::string name;
    // Stands for any refusal except an unconvertible text, so an empty name without a project also
    // comes back as kNameTaken.
    Rename result = kNameTaken;
    if (!QStringToData(control.title(), &name)) {
        result = kNotLatin1;
    } else if (project ? project->IsPictureNameFree(&chart, name.c_str()) != 0 : !name.empty()) {
        chart.setName(name.c_str());
        result = kRenamed;
    }
    // Done in every case: after a refusal it puts the old name back over what the user typed. The
    // Qt control does not call onTitleEdited from setTitle, so this does not start another round.
    control.setTitle(text(chart.getName()));
    return result;
}
