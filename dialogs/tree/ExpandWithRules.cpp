/*
 * Computes, without widgets, what the dialogs show and permit for a node. Rows builds the display
 * texts, while the range functions read the node's distribution of an object, whose layout depends
 * on its kind: a numeric one has its minimum and maximum at fixed positions, a symbolic one has an
 * entry for each value code. ThresholdsAllowed builds on NumericRange.
 */
#include "dialogs/tree/ExpandWithRules.h"

#include "data/KVDataBase.h"
#include "data/KVMessageTables.h"
#include "dialogs/tree/TreeDialogIds.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndNode.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"
#include "util/cstr.h"

namespace ExpandWith {

namespace {
// Yields an empty text while the engine's table or the entry is null.
QString engineText(int index) {
    return gIndText && gIndText[index] ? DataToQString(gIndText[index]) : QString();
}

// The node's distribution of the object, false when the node has no statistics of it.
bool distribution(KVIndNode* node, int32_t object, T_KVList<double>* out) {
    return node && node->getAttributeDistribution(object, out, 2) == 0;
}
} // namespace

std::vector<Row> Rows(KVIndNode* node, const T_KVList<int32_t>& objects,
                      const T_KVList<double>& powers) {
    RegisterTreeDialogTexts();
    std::vector<Row> rows;
    KVDataBase* base = node ? node->getData() : nullptr;
    if (!base) return rows;
    const long target = node->getConcept();
    KVIndMotor* motor = node->getMotor();
    for (int32_t i = 0; i < objects.getCount(); ++i) {
        const int32_t object = objects[i];
        if (object == target || !base->validAttribute(object)) continue;
        Row row{object, QString(), QString()};
        cstr name;
        base->attributeName(object, name, 0);
        row.name = DataToQString(name.c());
        // The weight stays at 1 when the node has no motor, so the object is not shown as
        // excluded.
        double weight = 1.0;
        if (motor) motor->attributeWeight(object, weight);
        // Powers are matched by position in the original list, so skipped objects do not shift
        // them. An object beyond the end of powers is treated like one marked -1.
        const double power = i < powers.getCount() ? powers[i] : -1.0;
        // The weight is tested first: an excluded object is shown as such whatever its power. The
        // values -1 and -2 are marks and not powers, hence the exact comparisons.
        if (weight <= 0.0) {
            row.power = VorelRes::String(TreeDialogIds::Exclude);
        } else if (power == -1.0) {
            row.power = engineText(6);
        } else if (power == -2.0) {
            row.power = engineText(50);
        } else {
            cstr text;
            text.set(power, 3);
            row.power = DataToQString(text.c());
        }
        rows.push_back(row);
    }
    return rows;
}

bool NumericRange(KVIndNode* node, int32_t object, double* minimum, double* maximum) {
    T_KVList<double> d(16, 16);
    // Positions 4 and 5 are read below, so six entries are needed. On failure the caller's
    // variables keep their values.
    if (!distribution(node, object, &d) || d.getCount() < 6) return false;
    *minimum = d[4];
    *maximum = d[5];
    return true;
}

bool ThresholdsAllowed(KVIndNode* node, int32_t object) {
    KVDataBase* base = node ? node->getData() : nullptr;
    if (!base || !base->validAttribute(object)) return false;
    const int32_t type = base->attributeType(object);
    if (type == 0) return false;
    // Types outside 2 to 6 are allowed without looking at the node's statistics; the types within
    // need two different bounds, so a node where all values are 7 is refused.
    if (type < 2 || type > 6) return true;
    double minimum = 0.0, maximum = 0.0;
    return NumericRange(node, object, &minimum, &maximum) && maximum != minimum;
}

// For the entries 0, 3, 0, 2, 1 the first code is 1 and the last is 3, since the final 1 counts
// the unknown value. The zero at code 2 does not end the range.
void ValueRange(KVIndNode* node, int32_t object, int32_t* first, int32_t* last) {
    T_KVList<double> d(16, 16);
    // Without statistics the list is emptied, which gives first 0 and last -1, an empty range for
    // the callers.
    if (!distribution(node, object, &d)) d.clear();
    const int32_t count = d.getCount();
    *first = count;
    *last = -1;
    for (int32_t code = 0; code < count; ++code)
        if (d[code] != 0.0) {
            *first = code;
            break;
        }
    // The last entry is the unknown value's.
    for (int32_t code = count - 2; code >= 0; --code)
        if (d[code] != 0.0) {
            *last = code;
            break;
        }
}

} // namespace ExpandWith
