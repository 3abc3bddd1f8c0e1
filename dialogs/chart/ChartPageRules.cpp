/*
 * Decides from the axis flags of a chart type what the wizard's pages offer. FillLists and
 * FinishAllowed read the same flags from ChartAxisTable, so the lists filled for a type are also
 * those it requires. A type out of range has flags 0, which gives empty lists and no Finish.
 * Nothing is kept between calls, and the data base is only read.
 */
#include "dialogs/chart/ChartPageRules.h"

#include "data/KVDataBase.h"
#include "project/ChartSettings.h"
#include "util/cstr.h"

namespace ChartRules {

namespace {

int32_t axisFlags(int32_t chartType) {
    return chartType >= 0 && chartType < ChartSettings::kTypeCount ? ChartAxisTable[chartType] : 0;
}

// The symbolic or the numeric objects, in the data base's order, with their names.
void objectsOf(const KVDataBase& data, bool symbolic, ObjectList& list) {
    for (int32_t i = 0; i < data.getAttCount(); ++i) {
        if (KVIsSymbolicType(data.attributeType(i)) != symbolic) continue;
        cstr name;
        data.attributeName(i, name, 0);
        // Name and object are added together, so the same index finds both; the page relies on
        // this when it attaches objects to items.
        list.names.add(name);
        list.objects.push_back(i);
    }
}

int indexOf(const ObjectList& list, int32_t object) {
    if (object < 0) return -1;
    for (size_t i = 0; i < list.objects.size(); ++i)
        if (list.objects[i] == object) return int(i);
    return -1;
}

// Falls back to the first entry, or to -1 when the list is empty.
int firstOr(int index, const ObjectList& list) {
    if (index >= 0) return index;
    return list.objects.empty() ? -1 : 0;
}

} // namespace

bool HasThreeD(int32_t chartType) {
    if (chartType < 0 || chartType >= ChartSettings::kTypeCount) return false;
    return ChartTypeTable[chartType].code2D != ChartTypeTable[chartType].code3D;
}

int32_t DefaultType(const KVDataBase& data, int32_t object, int32_t conceptObject) {
    const bool symbolicConcept = data.validAttribute(conceptObject) &&
                                 isChartSymbolicType(data.attributeType(conceptObject));
    // An object that is not valid, such as -1, is handled like a numeric one and gives 2 or 6.
    if (data.validAttribute(object) && isChartSymbolicType(data.attributeType(object)))
        return symbolicConcept ? 3 : 0;
    return symbolicConcept ? 2 : 6;
}

ParameterLists FillLists(const KVDataBase& data, int32_t chartType, int32_t xObject,
                         int32_t conceptObject) {
    const int32_t f = axisFlags(chartType);
    ParameterLists lists;
    // Holds for a numeric X without a numeric Y; with both numeric the smoothing stays off.
    lists.smoothing = (f & kChartXNumeric) && !(f & kChartYNumeric);

    lists.x.enabled = true;
    if (f & kChartXNumeric) {
        objectsOf(data, false, lists.x);
        lists.x.selected = firstOr(indexOf(lists.x, xObject), lists.x);
    } else if (f & kChartXSymbolic) {
        objectsOf(data, true, lists.x);
        // The wanted object comes first, then the one to analyze, then the first entry. With
        // objects 2, 5 and 7, a wanted 4 and a concept of 5, index 1 is selected; with a concept
        // of -1 it is index 0.
        int at = indexOf(lists.x, xObject);
        if (at < 0) at = indexOf(lists.x, conceptObject);
        lists.x.selected = firstOr(at, lists.x);
    }

    if (f & (kChartYNumeric | kChartYSymbolic)) {
        lists.y.enabled = true;
        // If a type had both Y flags, the numeric one would win.
        objectsOf(data, (f & kChartYNumeric) == 0, lists.y);
        lists.y.selected = firstOr(-1, lists.y);
    }

    if (f & kChartZSymbolic) {
        lists.z.enabled = true;
        objectsOf(data, true, lists.z);
        lists.z.selected = firstOr(indexOf(lists.z, conceptObject), lists.z);
    }
    return lists;
}

bool FinishAllowed(int32_t chartType, bool hasX, bool hasY, bool hasZ) {
    const int32_t f = axisFlags(chartType);
    if ((f & (kChartXNumeric | kChartXSymbolic)) && !hasX) return false;
    if ((f & (kChartYNumeric | kChartYSymbolic)) && !hasY) return false;
    if ((f & kChartZSymbolic) && !hasZ) return false;
    return f != 0;
}

} // namespace ChartRules
