#pragma once

#include "data/KVIndPreferences.h"

// Numbers of the building options the engine reads.
namespace KVIndOpt {
constexpr int depthLimit = 1;
constexpr int maxDepth = 2;
constexpr int exampleNumberLimit = 3;
constexpr int minExampleNumber = 4;
constexpr int unknownDistribution = 10;
constexpr int withoutExampleLeaf = 14;
constexpr int prePruneCalculation = 15;
constexpr int prePruneConstant = 16;
constexpr int regroupNodes = 17;
constexpr int conceptId = 18;
constexpr int sortedAttributes = 19;
constexpr int attributesWeight = 21;
constexpr int attrUnknownIsValue = 22;

// Reads a number option through the virtual getter (fixed answers included).
inline int readLong(const KVIndPreferences* options, int id, long& out) {
    if (!options) return 1;
    int32_t value = 0;
    int rc = options->get(id, &value);
    if (rc == 0) out = value;
    return rc;
}

inline long longOr(const KVIndPreferences* options, int id, long fallback) {
    long value = fallback;
    return readLong(options, id, value) == 0 ? value : fallback;
}
} // namespace KVIndOpt
