#pragma once

#include <cstdint>

// Strict, locale-free decimal numbers: optional leading blanks (space, tab), an optional sign,
// digits with an optional '.' fraction (at least one digit in all), an optional exponent, and
// nothing after. "nan", "inf", hexadecimal and trailing characters are refused.

// 0 and the value, or 1 when the text is not such a number (or overflows a double).
int KVParseDecimal(const char* text, double* value);
// The number truncated toward zero; 1 when it is not a number or lies outside
// -2147483647..2147483647 (the lowest int32 is the unknown-integer marker of the data file).
int KVParseDecimalLong(const char* text, int32_t* value);
// 1 when the text is such a number, else 0.
int KVIsDecimal(const char* text);
