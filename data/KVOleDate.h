#pragma once

#include <cstddef>

// OLE Automation dates: days since 1899-12-30 as a double, the time of day as the fraction
// (its absolute value before that day). Texts are locale-free: "1999-12-31", "10:30:00",
// or both separated by a space.
enum KVOleDateParts { kKVOleDateAndTime = 0, kKVOleDateOnly = 1, kKVOleTimeOnly = 2 };

// Writes the text of x into buf; 0 when x is no date between the years 100 and 9999.
int KVOleDateFormat(double x, char* buf, size_t size);
// Reads a date and/or time (parts as above); 0 when the text is no valid one, out untouched.
int KVOleDateParse(const char* text, int parts, double& out);
// Splits a day fraction into hours, minutes and seconds (rounded to the second).
void KVOleTimeOfDay(double fraction, int& h, int& m, int& s);
