#pragma once

#include <cstddef>

// Reading OLE Automation dates (days since 1899-12-30 as a double, the time of day as the
// fraction, its absolute value before that day) from a user's text, year first as the
// importers read them: "1999-12-31" (or with / or .), "10:30" or "10:30:00", or both.
enum KVOleDateParts { kKVOleDateAndTime = 0, kKVOleDateOnly = 1, kKVOleTimeOnly = 2 };

// The parts an object of type 4 (date), 5 (time) or 6 (date and time) holds.
inline int KVOleDatePartsOf(int type) {
    return type == 4 ? kKVOleDateOnly : type == 5 ? kKVOleTimeOnly : kKVOleDateAndTime;
}

// Reads a date and/or time (parts as above); 0 when the text is no valid one, out untouched.
int KVOleDateParse(const char* text, int parts, double& out);
// Splits a day fraction into hours, minutes and seconds (rounded to the second).
void KVOleTimeOfDay(double fraction, int& h, int& m, int& s);
