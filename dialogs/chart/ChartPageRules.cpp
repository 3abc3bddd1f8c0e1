#include "dialogs/chart/ChartPageRules.h"

#include "data/KVDataBase.h"
#include "project/ChartSettings.h"
#include "util/KVText.h"
#include "util/cstr.h"

namespace ChartRules {

namespace {

int32_t axisFlags(int32_t chartType) {
    return chartType >= 0 && chartType < ChartSettings::kTypeCount ? ChartAxisTable[chartType] : 0;
}

// Names compare as the data base compares them: without regard to case.
int indexOf(const KVStrList& names, const std::string& name) {
    if (name.empty()) return -1;
    for (int32_t i = 0; i < names.getCount(); ++i)
        if (strcasequal(names[i], name.c_str())) return int(i);
    return -1;
}

std::string conceptName(const KVDataBase& data, int32_t conceptObject) {
    if (!data.validAttribute(conceptObject)) return {};
    cstr name;
    data.attributeName(conceptObject, name, 0);
    return name.c();
}

int firstOr(int index, const KVStrList& names) {
    if (index >= 0) return index;
    return names.getCount() > 0 ? 0 : -1;
}

} // namespace

bool HasThreeD(int32_t chartType) {
    if (chartType < 0 || chartType >= ChartSettings::kTypeCount) return false;
    return ChartTypeTable[chartType].code2D != ChartTypeTable[chartType].code3D;
}

int32_t DefaultType(const KVDataBase& data, int32_t object, int32_t conceptObject) {
    const bool symbolicConcept = data.validAttribute(conceptObject) &&
                                 isChartSymbolicType(data.attributeType(conceptObject));
    if (data.validAttribute(object) && isChartSymbolicType(data.attributeType(object)))
        return symbolicConcept ? 3 : 0;
    return symbolicConcept ? 2 : 6;
}

ParameterLists FillLists(const KVDataBase& data, int32_t chartType, const std::string& xName,
                         int32_t conceptObject) {
    const int32_t f = axisFlags(chartType);
    const std::string target = conceptName(data, conceptObject);
    ParameterLists lists;
    lists.smoothing = (f & kChartXNumeric) && !(f & kChartYNumeric);

    lists.x.enabled = true;
    if (f & kChartXNumeric) {
        data.getNumAttributes(lists.x.names, 0);
        lists.x.selected = firstOr(indexOf(lists.x.names, xName), lists.x.names);
    } else if (f & kChartXSymbolic) {
        data.getSymbAttributes(lists.x.names, 0);
        int at = indexOf(lists.x.names, xName);
        if (at < 0) at = indexOf(lists.x.names, target);
        lists.x.selected = firstOr(at, lists.x.names);
    }

    if (f & (kChartYNumeric | kChartYSymbolic)) {
        lists.y.enabled = true;
        if (f & kChartYNumeric)
            data.getNumAttributes(lists.y.names, 0);
        else
            data.getSymbAttributes(lists.y.names, 0);
        lists.y.selected = firstOr(-1, lists.y.names);
    }

    if (f & kChartZSymbolic) {
        lists.z.enabled = true;
        data.getSymbAttributes(lists.z.names, 0);
        lists.z.selected = firstOr(indexOf(lists.z.names, target), lists.z.names);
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
