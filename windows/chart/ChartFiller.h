// What the chart window asks of its control: the picture's series, labels, titles, formats and
// fonts, and the picture's new name when the user edits the chart's title.
#pragma once

#include <QString>

#include <cstdint>

#include "graph/KVFontStyle.h"

class ChartControl;
class KVChartData;
class KVProject;

// What the window takes from the desktop for a chart.
struct ChartEnvironment {
    int16_t windowRed = 255, windowGreen = 255, windowBlue = 255;
    QString dateFormat = QStringLiteral("d/m/yy");
    QString timeFormat = QStringLiteral("h:mm");
    KVLogFont picturesFont; // the project's "Pictures" window font
    // The window colour of the palette and the locale's short date (with a four-digit year) and
    // time formats.
    static ChartEnvironment fromDesktop(const KVLogFont& picturesFont);
};

class ChartFiller {
public:
    // The most rows or columns the control takes.
    static constexpr int32_t kMaxGridSize = 32767;

    // Fills the control from the picture, fonts last; 0, or the code whose message went to the
    // picture's errors: 3 too many values (the control keeps what was set so far), 2 the
    // control failed, 1 any other failure (both leave one empty point).
    static int fill(ChartControl& control, KVChartData& chart, const ChartEnvironment& env);
    // The fonts from the "Pictures" window font; a height that holds no point size (0 or
    // more) gives 10 points.
    static void applyFonts(ChartControl& control, const KVChartData& chart, const KVLogFont& font);

    enum Rename { kRenamed, kNameTaken, kNotLatin1 };
    // The title the user edited becomes the picture's name when the project finds it free (a
    // null project takes any name that is not empty); the control shows the name in force.
    static Rename takeEditedTitle(ChartControl& control, KVChartData& chart,
                                  const KVProject* project);
    // "Differentiate with regard to " and the Z title.
    static QString footnote(const KVChartData& chart);
};
