/*
 * Describes the preferences in a table that ties each id to a member and a type, gives them their
 * defaults, and answers reads by id. Construction hands the table to GPreferences, sets the
 * defaults, then adds one entry per object to the attribute lists. The two get overloads answer
 * some ids with fixed values and leave the others to GPreferences.
 */
#include "data/KVIndPreferences.h"

#define ROW(id, member, type) KV_PREF_ROW(KVIndPreferences, id, member, type)

// Rows do not stand in id order: 23 to 26 come between 4 and 5. The type decides which get
// overload accepts a row, and conceptObject is the one member given a key of its own, concept.
const prefRecord KVIndPreferences::config[] = {
    ROW(0, thresholdMethod, kPrefChoice),
    ROW(1, depthLimit, kPrefFlag),
    ROW(2, maxDepth, kPrefNumber),
    ROW(3, exampleNumberLimit, kPrefFlag),
    ROW(4, minExampleNumber, kPrefNumber),
    ROW(23, exampleLimitNumberAtt, kPrefFlag),
    ROW(24, exampleLimitPercentAtt, kPrefFlag),
    ROW(25, minExampleNumberAtt, kPrefNumber),
    ROW(26, minExamplePercentAtt, kPrefNumber),
    ROW(5, khi2Test, kPrefFlag),
    ROW(6, khi2Threshold, kPrefReal),
    ROW(7, postPrune, kPrefFlag),
    ROW(8, unknownTreatment, kPrefChoice),
    ROW(9, unknownTreatmentPower, kPrefFlag),
    ROW(10, unknownDistribution, kPrefChoice),
    ROW(11, subsetsForNotOrderedAttributes, kPrefFlag),
    ROW(12, symbolicPowerMethod, kPrefChoice),
    ROW(13, numericPowerMethod, kPrefChoice),
    ROW(14, withoutExampleLeaf, kPrefFlag),
    ROW(15, prePruneCalculation, kPrefFlag),
    ROW(16, prePruneConstant, kPrefReal),
    ROW(17, regroupNodes, kPrefFlag),
    KV_PREF_ROW_KEY(KVIndPreferences, 18, conceptObject, "concept", kPrefNumber),
    ROW(19, sortedAttributes, kPrefNumbers),
    ROW(20, attributes, kPrefNumbers),
    ROW(21, attributesWeight, kPrefReals),
    ROW(22, attrUnknownIsValue, kPrefObjectFlags),
    KV_PREF_END,
};

#undef ROW

KVIndPreferences::KVIndPreferences(const T_KVList<int32_t>* objects) : GPreferences(config) {
    // The defaults come first because they empty the lists that addObjects fills.
    defaultPreferences();
    addObjects(objects);
}

KVIndPreferences::KVIndPreferences(const T_KVList<int32_t>* objects, const KVIndPreferences* model)
    : KVIndPreferences(objects) {
    // The model is copied over the defaults and the objects' entries; without one, those stay.
    if (model) copy(model);
}

KVIndPreferences::KVIndPreferences(const KVIndPreferences& other) = default;
KVIndPreferences& KVIndPreferences::operator=(const KVIndPreferences& other) = default;
KVIndPreferences::~KVIndPreferences() = default;

// The three lists grow together, so one index means the same object in each, with weight 1.0 and
// the unknown flag off. A second call appends to what is there.
void KVIndPreferences::addObjects(const T_KVList<int32_t>* objects) {
    if (!objects) return;
    for (int32_t i = 0; i < objects->getCount(); ++i) {
        attributes.push((*objects)[i]);
        attributesWeight.push(1.0);
        attrUnknownIsValue.push(0);
    }
}

void KVIndPreferences::defaultPreferences() {
    thresholdMethod = 0;
    depthLimit = 1;
    maxDepth = 4;
    exampleNumberLimit = 0;
    minExampleNumber = 0;
    exampleLimitNumberAtt = 0;
    exampleLimitPercentAtt = 0;
    minExampleNumberAtt = 0;
    minExamplePercentAtt = 15;
    khi2Test = 1;
    khi2Threshold = 0.1;
    postPrune = 0;
    unknownTreatment = 2;
    unknownTreatmentPower = 1;
    unknownDistribution = 1;
    subsetsForNotOrderedAttributes = 1;
    symbolicPowerMethod = 1;
    numericPowerMethod = 0;
    withoutExampleLeaf = 1;
    prePruneCalculation = 1;
    prePruneConstant = 0.1;
    regroupNodes = 1;
    conceptObject = -1;
    // Calling this later also drops the objects' entries; addObjects has to put them back.
    sortedAttributes.clear();
    attributes.clear();
    attributesWeight.clear();
    attrUnknownIsValue.clear();
}

// Returns 0 with the value in out, or 1 for an unknown id or a type that is not a flag, number or
// choice; this code then leaves out untouched.
int KVIndPreferences::get(int id, int32_t* out) const {
    const prefRecord* r = getRecord(id);
    if (!r) return 1;
    int32_t v;
    if (r->type == kPrefFlag) {
        // The ids listed here and below answer the same value whatever their member holds, so
        // setting the member does not change what this returns. An id added to these cases stops
        // reading its member.
        switch (id) {
        case kKhi2Test:
        case kPrePruneCalculation:
        case kRegroupNodes:
            v = 1;
            break;
        case kWithoutExampleLeaf:
        case kExampleLimitNumberAtt:
        case kExampleLimitPercentAtt:
            v = 0;
            break;
        default:
            return GPreferences::get(id, out);
        }
    } else if (r->type == kPrefNumber || r->type == kPrefChoice) {
        switch (id) {
        case kUnknownDistribution:
            v = 1;
            break;
        case kSymbolicPowerMethod:
        case kMinExampleNumberAtt:
            v = 0;
            break;
        case kMinExamplePercentAtt:
            v = 15;
            break;
        default:
            return GPreferences::get(id, out);
        }
    } else {
        return 1;
    }
    *out = v;
    return 0;
}

int KVIndPreferences::get(int id, double* out) const {
    const prefRecord* r = getRecord(id);
    if (!r || r->type != kPrefReal) return 1;
    // These two thresholds read as 0.1 whatever is stored; the other reals come from GPreferences.
    if (id == kKhi2Threshold || id == kPrePruneConstant) {
        *out = 0.1;
        return 0;
    }
    return GPreferences::get(id, out);
}
