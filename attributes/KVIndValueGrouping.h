#pragma once

#include <cstdint>
#include <vector>

#include "attributes/_KVIndSplitTable.h"

class _KVIndSetRange;

// Options of one grouping search, read once from the node's building options.
struct KVIndGroupingOptions {
    int32_t unknownIsValue = 0; // this object's unknown code is a value column
    int32_t unknownTreatmentPower = 1;
    int32_t unknownTreatment = 2;
    int32_t subsets = 1; // subsetsForNotOrderedAttributes
};

using KVIndValueGroups = std::vector<std::vector<int32_t>>;

// The search over a filled table with V value columns (the unknown column at V, the total at
// V+1): decides the groups of values a split on the object makes. groups is replaced only when
// the search gets that far; ancestorRanges are the branch ranges of the tests on this object
// above the node, whose values are the only ones kept. Returns the power status; *power is
// written as the status says.
int kvindGroupingSearch(_KVIndSplitTable& table, long V, const KVIndGroupingOptions& options,
                        const std::vector<const _KVIndSetRange*>& ancestorRanges, double* power,
                        KVIndValueGroups& groups);
