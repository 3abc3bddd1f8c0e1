#pragma once

#include <cstdint>

#include "util/KVStrList.h"
#include "util/T_KVList.h"
#include "util/T_KVPtrList.h"

// Object type codes of the dictionary; -1 marks a source column an importer cannot take.
enum KVAttributeType : int32_t {
    kKVNoType = -1,
    kKVSymbolic = 0,
    kKVOrderedSymbolic = 1,
    kKVInteger = 2,
    kKVReal = 3,
    kKVDate = 4,
    kKVTime = 5,
    kKVDateTime = 6,
};

inline bool KVIsSymbolicType(int32_t type) {
    return type == kKVSymbolic || type == kKVOrderedSymbolic;
}

// The object dictionary: six lists aligned by object number. Value names and labels are
// filled for the symbolic types, ranges {minimum, maximum} for the others.
class KVAttributeArray {
public:
    KVAttributeArray();
    KVAttributeArray(const KVAttributeArray& other);
    KVAttributeArray& operator=(const KVAttributeArray& other);
    ~KVAttributeArray();

    void clear();
    int32_t getCount() const { return static_cast<int32_t>(names.getCount()); }
    const char* getName(int32_t i) const { return names[i]; }
    const char* getLabel(int32_t i) const { return labels[i]; }
    int32_t getType(int32_t i) const { return types[i]; }

    // Appends an object with empty value lists and range; returns its number.
    int32_t addObject(const char* name, const char* label, int32_t type);

    KVStrList names;
    KVStrList labels;
    T_KVList<int32_t> types;
    T_KVDeleteList<KVStrList> valueNames;
    T_KVDeleteList<KVStrList> valueLabels;
    T_KVDeleteList<T_KVList<double>> ranges;
};

// A value and a code; kept for callers of the library, unused inside it.
struct KVValue {
    double value = 0.0;
    int32_t code = 0;
    int operator==(const KVValue& o) const { return (value == o.value && code == o.code) ? 1 : 0; }
};
