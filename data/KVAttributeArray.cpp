/*
 * Keeps the six lists of the dictionary in step: copying, clearing and appending each treat all
 * six together, so one object number fits them all.
 */
#include "data/KVAttributeArray.h"

KVAttributeArray::KVAttributeArray()
    : names(16, 16), labels(16, 16), types(16, 16), valueNames(16, 16), valueLabels(16, 16),
      ranges(16, 16) {}

KVAttributeArray::KVAttributeArray(const KVAttributeArray& other)
    : names(other.names), labels(other.labels), types(other.types), valueNames(other.valueNames),
      valueLabels(other.valueLabels), ranges(other.ranges) {}

KVAttributeArray& KVAttributeArray::operator=(const KVAttributeArray& other) {
    // Self-assignment is skipped, so no list is ever assigned from itself.
    if (this != &other) {
        names = other.names;
        labels = other.labels;
        types = other.types;
        valueNames = other.valueNames;
        valueLabels = other.valueLabels;
        ranges = other.ranges;
    }
    return *this;
}

KVAttributeArray::~KVAttributeArray() = default;

void KVAttributeArray::clear() {
    names.clear();
    labels.clear();
    types.clear();
    valueNames.clear();
    valueLabels.clear();
    ranges.clear();
}

int32_t KVAttributeArray::addObject(const char* name, const char* label, int32_t type) {
    names.add(name);
    labels.add(label);
    types.push(type);
    // Every object gets its own three lists, whatever its type, so its number is a valid index in
    // valueNames, valueLabels and ranges too.
    valueNames.add(new KVStrList(16, 16));
    valueLabels.add(new KVStrList(16, 16));
    ranges.add(new T_KVList<double>(16, 16));
    // Taken after the append: the sixth object gets number 5.
    return getCount() - 1;
}
