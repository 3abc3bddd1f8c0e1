/*
 * Turns six keys of a preference record into the chart choices for a tree's nodes, and back again.
 * Read settles on an object first, taking the stored id when it is in range and otherwise asking
 * DefaultObject, and then loads the colours exactly as stored. Because Read does not size the
 * colour list, Complete has to be given the object's value count before entries are toggled or
 * recoloured by value. Write stores whatever the members then hold.
 */
#include "dialogs/options/ChartsOptions.h"

#include "data/KVDataBase.h"
#include "data/KVTreePreferences.h"
#include "engine/KVIndMotor.h"
#include "graph/KVBarChart.h"
#include "util/cstr.h"

namespace {
// Types 0 and 1 count as symbolic. The range test comes first so that attributeType is only asked
// about ids that exist, and a motor's concept of -1 is simply refused.
bool symbolic(const KVDataBase* data, int32_t id) {
    if (!data || id < 0 || id >= data->getAttributeArray().getCount()) return false;
    const int32_t type = data->attributeType(id);
    return type == 0 || type == 1;
}
} // namespace

const std::vector<int> ChartsOptions::kKeys = {
    KVTreePreferences::kColorsBarChart, KVTreePreferences::kAttributeBarChart,
    KVTreePreferences::kShowBarChart,   KVTreePreferences::kShowColorsBox,
    KVTreePreferences::kShowNodeChart,  KVTreePreferences::kShowVerticalChart};

int32_t ChartsOptions::DefaultObject(const KVDataBase* data, const KVIndMotor* motor) {
    if (!data) return -1;
    if (motor) {
        const int32_t analyzed = motor->getConcept();
        if (symbolic(data, analyzed)) return analyzed;
    }
    const int32_t count = data->getAttributeArray().getCount();
    for (int32_t i = 0; i < count; ++i)
        if (symbolic(data, i)) return i;
    return -1;
}

void ChartsOptions::Read(const GPreferences& record, const KVDataBase* data,
                         const KVIndMotor* motor) {
    nextDistribution = 0;
    chartKind = 1;
    nodeCharts = 0;
    // Starting at -1 sends a record without this key into the default branch below.
    int32_t stored = -1;
    record.get(KVTreePreferences::kAttributeBarChart, &stored);
    // An id past the objects (a damaged or foreign record) is treated as none.
    const int32_t count = data ? data->getAttributeArray().getCount() : 0;
    // Without a data base count is 0, so every stored id is replaced and chosen ends as -1.
    if (stored < 0 || stored >= count) stored = DefaultObject(data, motor);
    chosen = stored;
    T_KVList<int32_t> list(16, 16);
    record.get(KVTreePreferences::kColorsBarChart, &list);
    // An empty list has no element 0 to take the address of, so a null range is used and colors
    // becomes empty.
    colors.assign(list.getCount() ? &list[0] : nullptr,
                  list.getCount() ? &list[0] + list.getCount() : nullptr);
    int32_t bar = 0, box = 0;
    record.get(KVTreePreferences::kShowBarChart, &bar);
    record.get(KVTreePreferences::kShowColorsBox, &box);
    // The bar flag wins when both are set; with neither, kind 1 from above stays.
    if (bar)
        chartKind = 0;
    else if (box)
        chartKind = 1;
    record.get(KVTreePreferences::kShowNodeChart, &nodeCharts);
    record.get(KVTreePreferences::kShowVerticalChart, &nextDistribution);
}

bool ChartsOptions::Write(GPreferences& record) const {
    T_KVList<int32_t> list(16, 16);
    for (int32_t c : colors)
        list.push(c);
    if (record.set(KVTreePreferences::kColorsBarChart, list) != 0) return false;
    // values[0] belongs to kKeys[1], since kKeys[0] is the colour list written above. A new key
    // needs its value at the matching place.
    const int32_t values[] = {chosen, chartKind == 0 ? 1 : 0, chartKind == 1 ? 1 : 0, nodeCharts,
                              nextDistribution};
    for (size_t i = 1; i < kKeys.size(); ++i)
        if (record.set(kKeys[i], values[i - 1]) != 0) return false;
    return true;
}

void ChartsOptions::Complete(int32_t valueCount) {
    if (valueCount < 0) return;
    const size_t wanted = size_t(valueCount) + 1;
    // Long lists are never shortened: for 3 values, 4 or more colours are left alone.
    if (colors.size() > size_t(valueCount)) return;
    // An empty list counts as hidden: a fresh list hides unknown values.
    const bool lastHidden = colors.empty() || Hidden(colors.back());
    // The old last entry becomes an ordinary value's colour, so it must lose the hidden bit. With
    // colours A and hidden B and 3 values, the result is A, B, a new colour and a hidden new
    // colour.
    if (!colors.empty()) colors.back() = Shown(colors.back());
    T_KVList<int32_t> list(16, 16);
    for (int32_t c : colors)
        list.push(c);
    KVBarChart::CompleteColor(list, int(wanted));
    colors.clear();
    for (int32_t i = 0; i < list.getCount(); ++i)
        colors.push_back(list[i]);
    // Fixes the length whatever CompleteColor returned, filling with 0. As wanted is at least 1,
    // back() below is valid.
    colors.resize(wanted, 0);
    if (lastHidden) colors.back() = int32_t(uint32_t(colors.back()) | kHidden);
}

// The exclusive or flips the hidden bit alone, so a second toggle brings the same colour back.
void ChartsOptions::Toggle(int index) {
    if (index >= 0 && size_t(index) < colors.size())
        colors[size_t(index)] = int32_t(uint32_t(colors[size_t(index)]) ^ kHidden);
}

// Each entry flips by itself, so a mixed list becomes its inverse and not uniformly hidden or
// shown.
void ChartsOptions::ToggleAll() {
    for (size_t i = 0; i < colors.size(); ++i)
        Toggle(int(i));
}

void ChartsOptions::SetColor(int index, int32_t color) {
    if (index >= 0 && size_t(index) < colors.size()) colors[size_t(index)] = Shown(color);
}

std::vector<ChartObject> SymbolicObjects(const KVDataBase* data) {
    std::vector<ChartObject> out;
    if (!data) return out;
    const int32_t count = data->getAttributeArray().getCount();
    // Positions in the result are not object ids: if objects 0 and 2 are symbolic, entry 1 carries
    // id 2.
    for (int32_t i = 0; i < count; ++i) {
        if (!symbolic(data, i)) continue;
        cstr name;
        data->attributeName(i, name, 0);
        out.push_back({i, std::string(static_cast<const char*>(name))});
    }
    return out;
}
