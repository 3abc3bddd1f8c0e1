#pragma once
// A small dictionary for the object dialogs' tests.
#include "data/KVAttributeArray.h"

namespace objectsample {
inline void addRange(KVAttributeArray& d, int32_t object, double lo, double hi) {
    d.ranges[object]->push(lo);
    d.ranges[object]->push(hi);
}

// Colour (symbolic, three values), Age (integer), Charge (real), Start (date and time).
inline KVAttributeArray sample() {
    KVAttributeArray d;
    const int32_t colour = d.addObject("COLOUR", "Colour", kKVSymbolic);
    for (const char* v : {"R", "G", "B"})
        d.valueNames[colour]->add(v);
    for (const char* v : {"Red", "Green", "Blue"})
        d.valueLabels[colour]->add(v);
    addRange(d, d.addObject("AGE", "Age", kKVInteger), -2.7, 9.9);
    addRange(d, d.addObject("CHARGE", "Charge", kKVReal), 0.25, 1e6);
    addRange(d, d.addObject("START", "Start", kKVDateTime), 36525.5, 36890.25);
    return d;
}
} // namespace objectsample
