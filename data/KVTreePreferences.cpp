/*
 * Lists the display options of a tree as rows of id, member and type for the generic preference
 * code, and sets their defaults. Construction hands the table to the base class, fills in the
 * defaults and then copies a model if there is one. The integer getter answers three ids with
 * constants and leaves the other flags and numbers to the base class, so for those three the
 * stored member and the answer can differ.
 */
#include "data/KVTreePreferences.h"

// Supplies the class name for each row; undefined again after the table.
#define ROW(id, member, type) KV_PREF_ROW(KVTreePreferences, id, member, type)

const prefRecord KVTreePreferences::config[] = {
    ROW(0, showId, kPrefFlag),
    ROW(1, showTest, kPrefFlag),
    ROW(2, showExamples, kPrefFlag),
    ROW(3, showMark, kPrefFlag),
    ROW(4, showLeafReason, kPrefFlag),
    ROW(5, showConceptDistribution, kPrefFlag),
    ROW(6, showAttributesDistribution, kPrefFlag),
    ROW(7, showAttributesOnlyInLeaf, kPrefFlag),
    ROW(8, showAttributesDistributionMode, kPrefNumber),
    ROW(9, whatToShowInAttributesDistribution, kPrefNumber),
    ROW(10, attributesToShow, kPrefNumbers),
    ROW(11, infoConcept, kPrefFlag),
    ROW(12, infoDepth, kPrefFlag),
    ROW(13, infoExamples, kPrefFlag),
    ROW(14, infoKhi2, kPrefFlag),
    ROW(15, infoKhi2Type, kPrefNumber),
    ROW(16, infoPath, kPrefFlag),
    ROW(17, infoPower, kPrefFlag),
    ROW(18, infoPowerType, kPrefNumber),
    ROW(19, infoStat, kPrefFlag),
    ROW(20, nodeColors, kPrefNodeColors),
    ROW(21, showBarChart, kPrefFlag),
    ROW(22, ColorsBarChart, kPrefNumbers),
    ROW(23, showColorsBox, kPrefFlag),
    ROW(24, attributeBarChart, kPrefNumber),
    ROW(25, showNodeChart, kPrefFlag),
    ROW(26, showVerticalChart, kPrefFlag),
    ROW(27, showBrowserChart, kPrefFlag),
    ROW(28, showBrowserVertical, kPrefFlag),
    ROW(29, browsercharttype, kPrefNumber),
    KV_PREF_END,
};

#undef ROW

KVTreePreferences::KVTreePreferences() : GPreferences(config) {
    defaultPreferences();
}

// Delegating first means a null model leaves a complete set of defaults.
KVTreePreferences::KVTreePreferences(const KVTreePreferences* from) : KVTreePreferences() {
    if (from) copy(from);
}

KVTreePreferences::KVTreePreferences(const KVTreePreferences& other) = default;
KVTreePreferences& KVTreePreferences::operator=(const KVTreePreferences& other) = default;
KVTreePreferences::~KVTreePreferences() = default;

void KVTreePreferences::defaultPreferences() {
    showId = 0;
    showTest = 1;
    showExamples = 1;
    showMark = 1;
    showLeafReason = 1;
    showConceptDistribution = 1;
    showAttributesDistribution = 0;
    showAttributesOnlyInLeaf = 0;
    // Stored as 0, though the integer getter answers 1 for this option whatever is stored.
    showAttributesDistributionMode = 0;
    whatToShowInAttributesDistribution = 2;
    // Lists need explicit emptying, because defaults may also be restored on an object already in
    // use.
    attributesToShow.clear();
    infoConcept = 1;
    infoDepth = 0;
    infoExamples = 1;
    infoKhi2 = 0;
    // Stored as 1, while the integer getter answers 0.
    infoKhi2Type = 1;
    infoPath = 0;
    infoPower = 1;
    infoPowerType = 1;
    infoStat = 0;
    // A fresh rule has no thresholds, so it gives kNoColor for every percentage.
    nodeColors = KVNodeColors();
    showBarChart = 0;
    ColorsBarChart.clear();
    showColorsBox = 0;
    attributeBarChart = -1;
    showNodeChart = 0;
    showVerticalChart = 0;
    showBrowserChart = 0;
    showBrowserVertical = 0;
    browsercharttype = 0;
}

// Returns 0 with out set by the fixed cases here, or 1 with out untouched for an unknown id or an
// option that is neither a flag nor a number.
int KVTreePreferences::get(int id, int32_t* out) const {
    const prefRecord* r = getRecord(id);
    if (!r) return 1;
    if (r->type == kPrefFlag) {
        if (id == kInfoKhi2) {
            *out = 0;
            return 0;
        }
    } else if (r->type == kPrefNumber) {
        if (id == kShowAttributesDistributionMode) {
            *out = 1;
            return 0;
        }
        if (id == kInfoKhi2Type) {
            *out = 0;
            return 0;
        }
    } else {
        // Number lists and node colours have no single integer value to return.
        return 1;
    }
    return GPreferences::get(id, out);
}
