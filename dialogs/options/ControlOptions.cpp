/*
 * Moves five limits between a preference record and plain members, pairing them by position with
 * kKeys; the live flag decides whether Write touches the record.
 */
#include "dialogs/options/ControlOptions.h"

#include "data/KVIndPreferences.h"

const std::vector<int> ControlOptions::kKeys = {
    KVIndPreferences::kMinExampleNumber, KVIndPreferences::kExampleNumberLimit,
    KVIndPreferences::kMaxDepth, KVIndPreferences::kDepthLimit,
    KVIndPreferences::kSubsetsForNotOrderedAttributes};

void ControlOptions::Read(const GPreferences& record) {
    // This order must stay that of kKeys, here and in Write.
    int32_t* members[] = {&minRecords, &recordsLimit, &maxDepth, &depthLimit, &groupSymbolic};
    live = false;
    // A failure at the third key leaves two members already changed, but live stays false, so they
    // are not written back.
    for (size_t i = 0; i < kKeys.size(); ++i)
        if (record.get(kKeys[i], members[i]) != 0) return;
    live = true;
}

bool ControlOptions::Write(GPreferences& record) const {
    if (!live) return true;
    const int32_t values[] = {minRecords, recordsLimit, maxDepth, depthLimit, groupSymbolic};
    for (size_t i = 0; i < kKeys.size(); ++i)
        if (record.set(kKeys[i], values[i]) != 0) return false;
    return true;
}

void ControlOptions::SetDefaults() {
    recordsLimit = 0;
    minRecords = 0;
    depthLimit = 1;
    maxDepth = 4;
    groupSymbolic = 1;
}
