/*
 * Reads a tree's display options and turns them into legend blocks of titles, head lines and
 * coloured rows. ChartColours makes one row for each visible value of the chart object, and
 * NodeColours takes its rows from Bands, which divides 0 to 100 percent among the thresholds. Both
 * answer no block when an option cannot be read or names an unsuitable object, so the caller can
 * leave that part out.
 */
#include "windows/browser/CaptionLegend.h"

#include <array>
#include <cmath>

#include "data/KVDataBase.h"
#include "data/KVNodeColors.h"
#include "data/KVTreePreferences.h"
#include "engine/KVIndTree.h"
#include "graph/KVBarChart.h"
#include "graph/KVColor.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"
#include "windows/browser/BrowserIds.h"

namespace CaptionLegend {

namespace {

QString objectName(const KVDataBase& base, int32_t object) {
    cstr name;
    base.attributeName(object, name, 0);
    return DataToQString(name.c());
}

QString valueName(const KVDataBase& base, int32_t object, int32_t value) {
    cstr name;
    base.valueName(object, value, name, 0);
    return DataToQString(name.c());
}

bool symbolic(const KVDataBase& base, int32_t object) {
    // The id is checked first because it comes from stored options and may not belong to this data
    // base.
    if (!base.validAttribute(object)) return false;
    const int32_t type = base.attributeType(object);
    return type == 0 || type == 1;
}

// A threshold's whole percent, kept within 0..100.
int wholePercent(double threshold) {
    // The negated test also catches a NaN, which fails every comparison, and sends it to 0 with
    // the negative values. A threshold of 33.7 becomes 33.
    if (!(threshold >= 0)) return 0;
    if (threshold >= 100) return 100;
    return int(std::trunc(threshold));
}

} // namespace

Captions Captions::Load() {
    BrowserIds::RegisterTexts();
    auto item = [](int i) { return VorelRes::StringItem(BrowserIds::Captions, i); };
    // The values fill the fields of Captions by position, so this order must match the
    // declaration.
    return {item(BrowserIds::Alerters), item(BrowserIds::Object),      item(BrowserIds::Value),
            item(BrowserIds::Unknown),  item(BrowserIds::ChartColors), item(BrowserIds::NoCaption)};
}

std::optional<Block> ChartColours(const KVIndTree& tree, const Captions& captions) {
    const KVTreePreferences* prefs = tree.getTreePreferences();
    const KVDataBase* base = tree.getDataBase();
    if (!prefs || !base) return std::nullopt;
    int32_t shown = 0, chartType = 0, object = -1;
    if (prefs->get(KVTreePreferences::kShowNodeChart, &shown) != 0 ||
        prefs->get(KVTreePreferences::kBrowserChartType, &chartType) != 0)
        return std::nullopt;
    if (!shown && !chartType) return std::nullopt;
    // A stored id past the objects, or a numeric object (whose nodes draw no chart), shows nothing.
    if (prefs->get(KVTreePreferences::kAttributeBarChart, &object) != 0 || !symbolic(*base, object))
        return std::nullopt;

    Block block;
    block.title = captions.chartColors;
    block.heads.push_back(captions.object + objectName(*base, object));
    const int32_t n = base->domainSize(object);
    // A copy completed as the tree completes its own: the legend shows the nodes' colours and
    // the tree's options stay as they are.
    T_KVList<int32_t> colours(16, 16);
    prefs->get(KVTreePreferences::kColorsBarChart, &colours);
    KVIndTree::CompleteBarChartColors(colours, n + 1);
    // Index n, one past the last value, stands for unknown: with 3 values, indexes 0 to 2 are
    // named from the data base and 3 gets the unknown caption.
    for (int32_t v = 0; v <= n && v < colours.getCount(); ++v) {
        const uint32_t c = uint32_t(colours[v]);
        if (c & KVBarChart::kHidden) continue;
        // The mask drops the top byte, leaving just the colour for the row.
        block.rows.push_back(
            {c & 0x00FFFFFFu, v == n ? captions.unknown : valueName(*base, object, v)});
    }
    return block;
}

std::optional<Block> NodeColours(const KVIndTree& tree, const Captions& captions) {
    const KVTreePreferences* prefs = tree.getTreePreferences();
    const KVDataBase* base = tree.getDataBase();
    if (!prefs || !base) return std::nullopt;
    KVNodeColors rule;
    if (prefs->get(KVTreePreferences::kNodeColors, &rule) != 0) return std::nullopt;
    const int32_t object = rule.getAttribute();
    if (!base->validAttribute(object) || rule.getValue() < 0) return std::nullopt;

    Block block;
    block.title = captions.alerters;
    block.heads.push_back(captions.object + objectName(*base, object));
    block.heads.push_back(captions.value + valueName(*base, object, rule.getValue()));
    block.rows = Bands(rule);
    return block;
}

std::vector<Row> Bands(const KVNodeColors& rule) {
    const T_KVList<double>& thresholds = rule.getThresholds();
    const T_KVList<int32_t>& colours = rule.getColors();
    const int32_t n = thresholds.getCount();
    std::array<int32_t, 101> band;
    band.fill(-1);
    for (int32_t i = 0; i < n; ++i) {
        const int from = wholePercent(thresholds[i]);
        // A band ends one percent below the next threshold, and the last runs to 100: thresholds
        // 0, 33.5 and 66 give 0 to 32, 33 to 65 and 66 to 100. Two equal thresholds leave the
        // first of them empty, as its end falls below its start.
        const int to = i + 1 < n ? wholePercent(thresholds[i + 1]) - 1 : 100;
        for (int p = from; p <= to; ++p)
            if (band[size_t(p)] == -1) band[size_t(p)] = i;
    }
    std::vector<Row> rows;
    // Rows come from runs of equal entries, so thresholds out of order can give one band two rows:
    // with 40, 50 and 0 the third band gets 0 to 39 and 50 to 100. Percents without a band keep -1
    // and give no row.
    for (int start = 0; start <= 100;) {
        const int32_t i = band[size_t(start)];
        int end = start;
        while (end < 100 && band[size_t(end + 1)] == i)
            ++end;
        if (i >= 0 && i < colours.getCount() && KVIsColor(uint32_t(colours[i])))
            rows.push_back({uint32_t(colours[i]), QString::asprintf("%d%% - %d%%", start, end)});
        start = end + 1;
    }
    return rows;
}

} // namespace CaptionLegend
