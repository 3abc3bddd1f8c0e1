#pragma once
// What the Expand-with dialog and its value thresholds show and allow for a node, without
// widgets.
#include <QString>
#include <cstdint>
#include <vector>

#include "util/T_KVList.h"

class KVIndNode;

namespace ExpandWith {

struct Row {
    int32_t object;
    QString name;
    QString power;
};

// One row per object of the list but the node's object to analyze, in list order: its name and
// its power ("Exclude" for a weight of 0 or less, the engine's texts for the two status marks).
std::vector<Row> Rows(KVIndNode* node, const T_KVList<int32_t>& objects,
                      const T_KVList<double>& powers);

// Whether Thresholds is offered for the object: never for a symbolic one; for a number, date or
// time only when its values at the node are not all the same (and it has statistics there).
bool ThresholdsAllowed(KVIndNode* node, int32_t object);

// The node's minimum and maximum of a numeric object; false without statistics.
bool NumericRange(KVIndNode* node, int32_t object, double* minimum, double* maximum);

// First value code present at the node, and the last known one, of an ordered symbolic object;
// first is the number of entries and last -1 when none is present.
void ValueRange(KVIndNode* node, int32_t object, int32_t* first, int32_t* last);

} // namespace ExpandWith
