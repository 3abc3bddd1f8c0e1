#pragma once

#include <cstdint>

class KVIndPreferences;

// The building options the split search reads, through the options' virtual getters (which
// give the fixed answers). A missing options object or a failed read gives the default.
namespace KVIndAttributeOptions {
constexpr int khi2Test = 5;
constexpr int khi2Threshold = 6;
constexpr int unknownTreatment = 8;
constexpr int unknownTreatmentPower = 9;
constexpr int subsetsForNotOrderedAttributes = 11;
constexpr int attributesWeight = 21;
constexpr int attrUnknownIsValue = 22;

int32_t readLong(const KVIndPreferences* options, int id, int32_t fallback);
double readReal(const KVIndPreferences* options, int id, double fallback);
// The object's flag in attrUnknownIsValue (0 when the list does not reach it).
int32_t unknownIsValue(const KVIndPreferences* options, long object);
// The object's entry of attributesWeight (1.0 when the list does not reach it).
double attributeWeight(const KVIndPreferences* options, long object);
} // namespace KVIndAttributeOptions
