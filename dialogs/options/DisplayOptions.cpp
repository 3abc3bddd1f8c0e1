/*
 * Translates the check boxes of three pages to preference keys and back. Reading goes through Key,
 * so a missing key yields a fallback and does not stop the rest; writing stops at the first
 * failure and leaves the earlier keys stored. Some members share a key: sum and proportion form
 * one mode number, while the browser's charts, bar and alerters are bits of one value. The
 * frequency and Chi2 members are read but not written.
 */
#include "dialogs/options/DisplayOptions.h"

#include "data/KVTreePreferences.h"

using P = KVTreePreferences;

namespace {
// The result code decides, so the fallback is returned even if a failed get has altered value.
int32_t Key(const GPreferences& record, int key, int32_t fallback) {
    int32_t value = fallback;
    return record.get(key, &value) == 0 ? value : fallback;
}
// Keys and values pair up by position, so callers must pass a value for each key.
bool WriteAll(GPreferences& record, const std::vector<int>& keys,
              const std::vector<int32_t>& values) {
    for (size_t i = 0; i < keys.size(); ++i)
        if (record.set(keys[i], values[i]) != 0) return false;
    return true;
}
} // namespace

const std::vector<int> NodesOptions::kKeys = {
    P::kShowId,
    P::kShowTest,
    P::kShowExamples,
    P::kShowConceptDistribution,
    P::kShowAttributesDistribution,
    P::kShowAttributesOnlyInLeaf,
    P::kWhatToShowInAttributesDistribution,
    P::kAttributesToShow,
};

void NodesOptions::Read(const GPreferences& record, int32_t objectCount) {
    // Passing the member itself as fallback keeps its present value when the key is missing.
    identifier = Key(record, P::kShowId, identifier);
    condition = Key(record, P::kShowTest, condition);
    records = Key(record, P::kShowExamples, records);
    analyzed = Key(record, P::kShowConceptDistribution, analyzed);
    otherObjects = Key(record, P::kShowAttributesDistribution, otherObjects);
    leavesOnly = Key(record, P::kShowAttributesOnlyInLeaf, leavesOnly);
    // The key has the opposite sense: a stored 0 turns frequencies on, and anything else, or no
    // key, turns them off.
    useFrequencies = Key(record, P::kShowAttributesDistributionMode, 1) == 0 ? 1 : 0;
    SetShowMode(Key(record, P::kWhatToShowInAttributesDistribution, 2));
    chosen.clear();
    T_KVList<int32_t> ids(16, 16);
    if (record.get(P::kAttributesToShow, &ids) != 0) return;
    // The stored order is kept, and so are repeated ids.
    for (int32_t i = 0; i < ids.getCount(); ++i)
        if (ids[i] >= 0 && ids[i] < objectCount) chosen.push_back(ids[i]);
}

bool NodesOptions::Write(GPreferences& record) const {
    // These are kKeys without its last entry, whose value is a list and so needs its own set
    // below.
    if (!WriteAll(record,
                  {P::kShowId, P::kShowTest, P::kShowExamples, P::kShowConceptDistribution,
                   P::kShowAttributesDistribution, P::kShowAttributesOnlyInLeaf,
                   P::kWhatToShowInAttributesDistribution},
                  {identifier, condition, records, analyzed, otherObjects, leavesOnly, ShowMode()}))
        return false;
    T_KVList<int32_t> ids(16, 16);
    for (int32_t id : chosen)
        ids.push(id);
    return record.set(P::kAttributesToShow, ids) == 0;
}

void NodesOptions::SetDefaults() {
    proportion = 1;
    sum = 1;
    analyzed = 1;
    records = 1;
    leavesOnly = 0;
    condition = 1;
    otherObjects = 0;
    identifier = 0;
    chosen.clear();
}

// Mode 0 gives sum alone, 1 gives proportion alone; 2 or a stray 7 passes both tests and gives
// both.
void NodesOptions::SetShowMode(int32_t mode) {
    sum = mode != 1 ? 1 : 0;
    proportion = mode != 0 ? 1 : 0;
}

int32_t NodesOptions::ShowMode() const {
    if (sum && proportion) return 2;
    return sum ? 0 : 1;
}

// If only Sum was on and is clicked off, both are 0 and Sum is set again, so the click has no
// effect.
void NodesOptions::KeepOneOn(bool sumClicked) {
    if (sum || proportion) return;
    (sumClicked ? sum : proportion) = 1;
}

const std::vector<int> InfoOptions::kKeys = {P::kInfoConcept, P::kInfoDepth, P::kInfoExamples,
                                             P::kInfoPath,    P::kInfoPower, P::kInfoPowerType,
                                             P::kInfoStat};

void InfoOptions::Read(const GPreferences& record) {
    analyzed = Key(record, P::kInfoConcept, analyzed);
    depth = Key(record, P::kInfoDepth, depth);
    records = Key(record, P::kInfoExamples, records);
    path = Key(record, P::kInfoPath, path);
    khi2 = Key(record, P::kInfoKhi2, khi2);
    khi2Kind = Key(record, P::kInfoKhi2Type, khi2Kind);
    power = Key(record, P::kInfoPower, power);
    powerKind = Key(record, P::kInfoPowerType, powerKind);
    statistics = Key(record, P::kInfoStat, statistics);
}

bool InfoOptions::Write(GPreferences& record) const {
    // The values follow kKeys, not the order of the members: path comes before power, and
    // statistics is last.
    return WriteAll(record, kKeys, {analyzed, depth, records, path, power, powerKind, statistics});
}

void InfoOptions::SetDefaults() {
    analyzed = 1;
    depth = 0;
    records = 1;
    path = 0;
    power = 1;
    statistics = 0;
    powerKind = 1;
}

void BrowserOptions::Read(const GPreferences& record) {
    // Resetting first keeps choices from an earlier Read out of the result, as the bits below only
    // switch things on.
    charts = next = alerters = bar = 0;
    stacked = 1;
    next = Key(record, P::kShowBrowserVertical, 0);
    const int32_t type = Key(record, P::kBrowserChartType, 0);
    if (type & kCharts) {
        charts = 1;
        // The bar bit counts only together with the charts bit: 12 gives a bar chart, 4 a stacked
        // bar, and 8 alone leaves charts off and stacked chosen.
        if (type & kBarChart) {
            bar = 1;
            stacked = 0;
        }
    }
    if (type & kAlerters) alerters = 1;
}

bool BrowserOptions::Write(GPreferences& record) const {
    return record.set(P::kShowBrowserVertical, next) == 0 &&
           record.set(P::kBrowserChartType, ChartType()) == 0;
}

int32_t BrowserOptions::ChartType() const {
    // Charts as bars with alerters give 4 + 8 + 16 = 28. With charts off, bar adds nothing.
    return (charts ? kCharts + (bar ? kBarChart : 0) : 0) + (alerters ? kAlerters : 0);
}

void BrowserOptions::ChartsClicked() {
    if (charts && !stacked) bar = 1;
}

// Sets both members together so that exactly one kind is chosen.
void BrowserOptions::ChooseBar(bool chooseBar) {
    bar = chooseBar ? 1 : 0;
    stacked = chooseBar ? 0 : 1;
}
