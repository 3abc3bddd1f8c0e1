#include "import/KVDecimal.h"

#include <charconv>
#include <cmath>

namespace {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the grammar; on success first/last delimit the number without blanks and '+'.
bool scan(const char* text, const char*& first, const char*& last) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const char* start = p;
  if (*p == '+') start = ++p;
  else if (*p == '-') ++p;
  int digits = 0;
  while (isDigit(*p)) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (isDigit(*p)) ++p, ++digits;
  }
  if (digits == 0) return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!isDigit(*p)) return false;
    while (isDigit(*p)) ++p;
  }
  if (*p != '\0') return false;
  first = start;
  last = p;
  return true;
}

}  // namespace

int KVParseDecimal(const char* text, double* value) {
  const char* first;
  const char* last;
  if (!text || !scan(text, first, last)) return 1;
  double v;
  auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return 1;
  *value = v;
  return 0;
}

int KVParseDecimalLong(const char* text, int32_t* value) {
  if (!text) return 1;
  // Plain integers of up to nine digits are the common case: no floating point needed.
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  int32_t n = 0;
  int digits = 0;
  while (isDigit(*p) && digits < 9) n = n * 10 + (*p++ - '0'), ++digits;
  if (digits > 0 && *p == '\0') {
    *value = negative ? -n : n;
    return 0;
  }
  double v;
  if (KVParseDecimal(text, &v)) return 1;
  v = std::trunc(v);
  if (v < -2147483647.0 || v > 2147483647.0) return 1;
  *value = static_cast<int32_t>(v);
  return 0;
}

int KVIsDecimal(const char* text) {
  const char* first;
  const char* last;
  return text && scan(text, first, last) ? 1 : 0;
}
