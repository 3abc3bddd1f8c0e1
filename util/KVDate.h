// Calendar dates as YYYYMMDD, OLE Automation dates, clocks and time stamps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

// An OLE Automation date (days since 1899-12-30, time as the fraction) in the user's short date
// form, with the time when there is one; "..." when it cannot be shown.
std::ostream& KVFormatOLEDate(std::ostream& out, double date);
// Year, month, day, hour, minute, second of an OLE Automation date; false when out of range.
bool KVExplodeOLEDate(double date, int& year, int& month, int& day, int& hour, int& minute,
                      int& second);

int KVToDate(const char* text, int32_t* date); // 0 valid, 1 otherwise; the value is stored
int KVInvalidDate(int32_t date);
void KVExplodeDate(int32_t date, int& year, int& month, int& day);
int KVTestDate(int year, int month, int day);
int32_t KVGetBestDate(int32_t date);

// Times are seconds since 1970 in 64 bits, so they hold past 2038.
void KVConvTime(int64_t time, int& year, int& month, int& day, int& hour, int& minute, int& second);
// Formats the six parts (year, month, day, hour, minute, second) in that order. Only integer
// directives (%d, %i, %u with flags and widths) and %% are expanded; anything else is literal.
char* KVConvTime(int64_t time, char* buf, std::size_t size, const char* format);
int64_t KVGetTime(); // the time of the first call, kept for all later ones
void KVGetTime(int& year, int& month, int& day, int& hour, int& minute, int& second);
char* KVGetTime(char* buf, std::size_t size, const char* format);

class KVClock {
public:
    KVClock() { reset(); }
    void reset();
    int64_t get() const { return m_start; }
    int64_t elapsed() const;

private:
    int64_t m_start = 0;
};

std::ostream& operator<<(std::ostream& out, const KVClock& clock);
void KVInitClock();
std::ostream& KVPutClock(std::ostream& out);
std::ostream& KVPutTime(std::ostream& out); // local time as ctime writes it, with a line break
