/*
 * Reads single building options and falls back to a default when the options object is missing or
 * its getter answers other than 0, the code for success.
 */
#include "attributes/KVIndAttributeOptions.h"

#include "data/KVIndPreferences.h"
#include "util/T_KVList.h"

namespace KVIndAttributeOptions {
int32_t readLong(const KVIndPreferences* options, int id, int32_t fallback) {
    int32_t value = fallback;
    if (options && options->get(id, &value) == 0) return value;
    // Returns the fallback itself, since a failed getter may have changed value.
    return fallback;
}

double readReal(const KVIndPreferences* options, int id, double fallback) {
    double value = fallback;
    if (options && options->get(id, &value) == 0) return value;
    return fallback;
}

int32_t unknownIsValue(const KVIndPreferences* options, long object) {
    T_KVList<int32_t>* flags = nullptr;
    if (!options || options->get(attrUnknownIsValue, &flags) != 0 || !flags) return 0;
    // Stored flags are reduced to 0 or 1; an object outside the list, negative ones included,
    // gives 0.
    return object >= 0 && object < flags->getCount() ? ((*flags)[int32_t(object)] != 0 ? 1 : 0) : 0;
}

double attributeWeight(const KVIndPreferences* options, long object) {
    T_KVList<double> weights(16, 16);
    // A failed read gives the neutral weight 1.0, as does an index beyond the list.
    if (!options || options->get(attributesWeight, &weights) != 0) return 1.0;
    return object >= 0 && object < weights.getCount() ? weights[int32_t(object)] : 1.0;
}
} // namespace KVIndAttributeOptions
