#pragma once
// What the chart wizard's pages decide, without widgets: the default chart type for an object,
// when the 3D variant is offered, which object lists a chart type fills and what each
// preselects, and when the wizard may finish.
#include <cstdint>
#include <vector>

#include "util/KVStrList.h"

class KVDataBase;

namespace ChartRules {

// The 3D check is offered only where the type's 2D and 3D codes differ.
bool HasThreeD(int32_t chartType);
// The type a chart of this object starts on: densities or frequencies split by the object to
// analyze when that one is symbolic, else shares of the total (numeric) or plain frequencies.
// conceptObject is -1 when there is none.
int32_t DefaultType(const KVDataBase& data, int32_t object, int32_t conceptObject);

// One list of the parameters page: the names it holds with the object of each (names may
// repeat: the object is what counts), the one selected (-1 none), and whether it is in use for
// the chart type.
struct ObjectList {
    KVStrList names;
    std::vector<int32_t> objects;
    int selected = -1;
    bool enabled = false;
};
struct ParameterLists {
    ObjectList x, y, z;
    bool smoothing = false; // density charts
};
// The lists of a chart type; xObject is the X object to preselect (-1 none). Names are in the
// data base's naming.
ParameterLists FillLists(const KVDataBase& data, int32_t chartType, int32_t xObject,
                         int32_t conceptObject);
// Every list the type requires has a selection.
bool FinishAllowed(int32_t chartType, bool hasX, bool hasY, bool hasZ);

} // namespace ChartRules
