/*
 * Reads cases through the SPSS library's handles and delivers their values as integers, reals or
 * text. Open comes first, then GetHandles, which also notes the slot of a variable in the case
 * view; after each successful ReadCase a value with a known slot is taken straight from that view,
 * and the others go through library calls. Library failures are mapped to the reader's own codes,
 * and for single values kInvalid means a failed read while kUnknown means no usable number.
 * ConvertToFormat is a separate last step that turns SPSS seconds into OLE dates and times.
 */
#include "import/spss/KVSpssDatabase.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "data/KVMessageTables.h"
#include "import/spss/KVSpssIO.h"
#include "util/KVText.h"

namespace {

const _KVErrMsg s_spssErrors[] = {
    {2, "An error has occured while reading the file.\nData import aborted."},
    {1, "Orevane cannot handle this file version.\nSelect a newer version of the file."},
    {3, "Invalid file format."},
    {4, "Not enough memory to perform data import."},
    {5, "The file could not be opened."},
    {6, "The file contains no data."},
    {7, "An invalid value was found in the file."},
    {-1, nullptr},
};

// Counts days from 1970-01-01 in the Gregorian calendar. The year is taken to begin in March,
// which puts the leap day last: 1970-01-01 becomes year 1969 with era 4, yoe 369 and doy 306, and
// the sum is 0.
int64_t daysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted to round down: -1 gives -400 /
    // 400 = -1, which keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The OLE Automation date of calendar parts; false when they form no date of 100 to 9999.
bool oleDate(int y, int m, int d, int h, int mi, int s, double* out) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    if (d > kDays[m - 1] + (m == 2 && leapYear(y) ? 1 : 0)) return false;
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
    const double day = static_cast<double>(daysFromCivil(y, m, d) - daysFromCivil(1899, 12, 30));
    // 06:00 gives 0.25, so 1899-12-29 06:00 is day -1 and becomes -1.25, while 1899-12-31 06:00
    // becomes 1.25.
    const double time = (h * 3600 + mi * 60 + s) / 86400.0;
    // Before 1899-12-30 the time of day counts away from zero.
    *out = day >= 0 ? day + time : day - time;
    return true;
}

// The text of a number as value name: the usual short form while it reads back as the same
// number, otherwise the shortest form that does, so distinct numbers stay distinct.
void numberText(double v, cstr* out) {
    out->set(v);
    double back;
    if (KVToDouble(*out, &back) == 0 && back == v) return;
    char buf[64];
    // to_chars writes no NUL, so one byte is held back for it. If 0.1 + 0.2 were shortened to 0.3
    // it would read back as another number; here it is written as 0.30000000000000004.
    auto r = std::to_chars(buf, buf + sizeof buf - 1, v);
    *r.ptr = '\0';
    *out = buf;
}

} // namespace

const _KVErrMsg* KVSpssDatabase::_sArrayError = s_spssErrors;
static KVMessageTableRegistrar s_registerSpss("KVSpssDatabase", &KVSpssDatabase::_sArrayError);

KVSpssDatabase::KVSpssDatabase(KVError* error) : KVFailer(error) {}
KVSpssDatabase::KVSpssDatabase(const KVSpssDatabase& other) = default;
KVSpssDatabase& KVSpssDatabase::operator=(const KVSpssDatabase& other) = default;
KVSpssDatabase::~KVSpssDatabase() = default;

// Returns the library's own code, which ReportCaseFailure translates.
int KVSpssDatabase::ReadCase() {
    // Dropped before the read, so a failed read cannot leave the previous case's values in use.
    haveView = false;
    int r = KVSpssReadCaseRecord(fileHandle);
    if (r != kSpssOk) return r;
    // Getting no view is no error: values then come through the library calls.
    haveView = KVSpssGetCaseView(fileHandle, &view) == kSpssOk;
    return 0;
}

namespace {

// The reader's code for a library failure; fallback for those that name no cause.
int readerCode(int libraryCode, int fallback) {
    switch (libraryCode) {
    case kSpssReadError:
        return KVSpssDatabase::kReadError;
    case kSpssNoMemory:
        return KVSpssDatabase::kNoMemory;
    case kSpssInvalidFile:
    case kSpssBadVersion:
    case kSpssBadCompression:
        return KVSpssDatabase::kFormat;
    default:
        return fallback;
    }
}

} // namespace

int KVSpssDatabase::ReportCaseFailure(int libraryCode) {
    return report(readerCode(libraryCode, kReadError));
}

int KVSpssDatabase::Open(const char* path) {
    // Slots describe the variables of one file and must not outlive it.
    slots.clear();
    haveView = false;
    int handle = 0;
    int r = KVSpssOpenRead(path, &handle);
    if (r == kSpssOk) {
        fileHandle = handle;
        return 0;
    }
    return report(readerCode(r, kOpen));
}

int KVSpssDatabase::Close() {
    slots.clear();
    haveView = false;
    if (KVSpssCloseRead(fileHandle) != kSpssOk) return report(kReadError);
    fileHandle = 0;
    return 0;
}

// Appends one handle per name in the order of the names, which lets callers index the list by
// object. On failure the handles already added stay in the list.
int KVSpssDatabase::GetHandles(const KVStrList& names, T_KVList<double>& handles) {
    for (int32_t i = 0; i < names.getCount(); ++i) {
        double h = 0;
        int r = KVSpssGetVarHandle(fileHandle, names[i], &h);
        if (r == kSpssNoMemory) return report(kNoMemory);
        if (r != kSpssOk) return report(kReadError);
        handles.push(h);
        int slot = 0, isText = 0;
        if (KVSpssGetVarSlot(fileHandle, h, &slot, &isText) == kSpssOk) {
            const size_t at = static_cast<size_t>(h);
            // The handle itself is the index; gaps are filled with -1, which no real slot gives.
            if (at >= slots.size()) slots.resize(at + 1, -1);
            // Slot and kind share one integer: slot 5 gives 11 for a text and 10 for a number.
            slots[at] = slot * 2 + isText;
        }
    }
    return 0;
}

// Fills the shared buffer, so the text of the previous call is lost. It starts at 256 bytes and
// grows when the library finds it too short.
int KVSpssDatabase::readText(double handle) {
    if (text.size() < 256) text.resize(256);
    int r = KVSpssGetValueChar(fileHandle, handle, text.data(), static_cast<int>(text.size()));
    if (r != kSpssBufferTooShort) return r;
    // Long texts are kept whole, never cut at the first buffer's size.
    int length = 0;
    if (int e = KVSpssGetValueCharLength(fileHandle, handle, &length)) return e;
    // One byte more than the length holds the NUL: a text of 300 bytes needs 301.
    text.resize(static_cast<size_t>(length) + 1);
    return KVSpssGetValueChar(fileHandle, handle, text.data(), static_cast<int>(text.size()));
}

int KVSpssDatabase::GetValue(double handle, int32_t* out) {
    double v = 0;
    int slot;
    bool isText;
    int r;
    // A text found in the view gets the code the library gives for a text variable, so both routes
    // meet in the same branch below.
    if (slotOf(handle, slot, isText))
        r = isText ? kSpssTextVariable : (v = view.numbers[slot], kSpssOk);
    else
        r = KVSpssGetValueNumeric(fileHandle, handle, &v);
    if (r == kSpssTextVariable) {
        int t = readText(handle);
        int32_t parsed = 0;
        // Text that was read but is no number is unknown; only a failed read is invalid.
        if (t == kSpssOk && KVToLongD(text.data(), &parsed) != 0) return kUnknown;
        if (t != kSpssOk) return kInvalid;
        *out = parsed;
        return 0;
    }
    if (r != kSpssOk) return kInvalid;
    if (v == KVSpssSysmisVal()) return kUnknown;
    // A whole number a 32-bit value cannot hold is not that number: unknown, not wrapped.
    const double whole = std::trunc(v);
    // The negated test also turns away NaN, which fails both comparisons; casting such a value to
    // 32 bits would be undefined.
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return kUnknown;
    *out = static_cast<int32_t>(whole);
    return 0;
}

int KVSpssDatabase::GetValue(double handle, double* out) {
    int slot;
    bool isText;
    int r;
    if (slotOf(handle, slot, isText))
        r = isText ? kSpssTextVariable : (*out = view.numbers[slot], kSpssOk);
    else
        r = KVSpssGetValueNumeric(fileHandle, handle, out);
    if (r == kSpssTextVariable) {
        int t = readText(handle);
        if (t != kSpssOk) return kInvalid;
        // An empty text is tested first and counts as unknown, not as zero.
        if (!text[0] || KVToDouble(text.data(), out) != 0) return kUnknown;
        return 0;
    }
    if (r != kSpssOk) return kInvalid;
    // *out then holds the system-missing number itself, so callers may use it only when the result
    // is 0.
    return *out == KVSpssSysmisVal() ? kUnknown : 0;
}

int KVSpssDatabase::GetValue(double handle, cstr* out) {
    const char* t = nullptr;
    if (int r = GetText(handle, &t)) return r;
    *out = t;
    return 0;
}

int KVSpssDatabase::GetText(double handle, const char** out, size_t* length) {
    int slot;
    bool isText;
    // Only texts in the view bring their length along; numbers and texts read through the library
    // are measured after the other overload has run.
    if (slotOf(handle, slot, isText) && isText) {
        *out = view.arena + view.textStart[slot];
        *length = view.textLength[slot];
        return 0;
    }
    if (int r = GetText(handle, out)) return r;
    *length = std::strlen(*out);
    return 0;
}

// The pointer leads into the case view, the text buffer or the number buffer. A later call can
// overwrite the last two and the next ReadCase replaces the view, so use or copy the text before
// then.
int KVSpssDatabase::GetText(double handle, const char** out) {
    double v = 0;
    int slot;
    bool isText;
    int r;
    if (slotOf(handle, slot, isText)) {
        if (isText) {
            *out = view.arena + view.textStart[slot];
            return 0;
        }
        v = view.numbers[slot];
        r = kSpssOk;
    } else {
        r = KVSpssGetValueNumeric(fileHandle, handle, &v);
    }
    if (r == kSpssTextVariable) {
        if (readText(handle) != kSpssOk) return kInvalid;
        *out = text.data();
        return 0;
    }
    if (r != kSpssOk) return kInvalid;
    // A missing number is an empty text and a success here, whereas GetValue answers kUnknown.
    if (v == KVSpssSysmisVal()) {
        *out = "";
        return 0;
    }
    numberText(v, &number);
    *out = number;
    return 0;
}

// Type 4 keeps the whole days, 5 the time of day and 6 both; other types pass through unchanged. A
// value refused with kInvalid is left as it was.
int KVSpssDatabase::ConvertToFormat(int type, double* value) {
    if (type < 4 || type > 6) return 0;
    if (type == 4) {
        // A date is whole days from the SPSS calendar's start, moved to the OLE epoch; no
        // calendar parts are needed.
        static const int64_t kStart = daysFromCivil(1582, 10, 14);
        static const double kLastDay = static_cast<double>(daysFromCivil(9999, 12, 31) - kStart);
        static const double kShift = static_cast<double>(kStart - daysFromCivil(1899, 12, 30));
        if (!(*value >= 0)) return kInvalid; // also NaN
        // 1970-01-01 is 12219379200 seconds, hence 141428 days; the shift of -115859 makes it
        // 25569. The floor drops a time of day.
        const double days = std::floor(*value / 86400);
        // Written as a negation like the test above; infinity passes that one and is stopped here.
        if (!(days <= kLastDay)) return kInvalid;
        *value = days + kShift;
        return 0;
    }
    int day = 1, month = 1, year = 1900;
    int32_t days = 0;
    int hours = 0, minutes = 0;
    double seconds = 0;
    // Type 4 has returned by now, so calendar parts are needed for type 6 alone, and the time
    // parts for both remaining types.
    if (type != 5 && KVSpssConvertDate(*value, &day, &month, &year) != kSpssOk) return kInvalid;
    if (type != 4 && KVSpssConvertTime(&days, &hours, &minutes, &seconds, *value) != kSpssOk)
        return kInvalid;
    // One day, 1:01:01.5 counts as 3661 seconds and becomes 3661 / 86400, about 0.0424.
    if (type == 5) {
        // A time of day: the whole days and the fraction of a second are dropped.
        const double total = hours * 3600.0 + minutes * 60.0 + std::trunc(seconds);
        *value = total / 86400.0;
        return 0;
    }
    double serial;
    // The cast drops the fraction of a second, and a date outside the years 100 to 9999 is
    // refused.
    if (!oleDate(year, month, day, type == 6 ? hours : 0, type == 6 ? minutes : 0,
                 type == 6 ? static_cast<int>(seconds) : 0, &serial))
        return kInvalid;
    *value = serial;
    return 0;
}
