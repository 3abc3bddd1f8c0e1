#pragma once

#include <cstdint>
#include <string>

#include "util/cstr.h"

// A field value as the data-access layer hands it out; the type numbers are those of an
// automation variant, so the conversions below read like the engine's.
struct KVDaoVariant {
    enum Type : int32_t {
        kEmpty = 0,
        kNull = 1,
        kShort = 2,
        kLong = 3,
        kSingle = 4,
        kDouble = 5,
        kCurrency = 6,
        kDate = 7,
        kText = 8,
        kBool = 11,
        kByte = 17,
    };
    int32_t type = kEmpty;
    int32_t i = 0; // kShort, kLong, kBool (true is -1), kByte
    double d = 0;  // kSingle, kDouble, kDate (an OLE date), kCurrency
    std::string s; // kText

    static KVDaoVariant null() {
        KVDaoVariant v;
        v.type = kNull;
        return v;
    }
    static KVDaoVariant integer(int32_t value, int32_t t = kLong) {
        KVDaoVariant v;
        v.type = t;
        v.i = value;
        return v;
    }
    static KVDaoVariant real(double value, int32_t t = kDouble) {
        KVDaoVariant v;
        v.type = t;
        v.d = value;
        return v;
    }
    static KVDaoVariant text(std::string value) {
        KVDaoVariant v;
        v.type = kText;
        v.s = std::move(value);
        return v;
    }
    bool isNull() const { return type == kNull || type == kEmpty; }
};

// Each answers 0 when the value was converted, 1 when the fallback was used. Text that is not
// a whole number gives the fallback: a word never reads as 0.
int VariantToText(cstr& out, const KVDaoVariant& v, const char* fallback);
int VariantToDouble(double& out, const KVDaoVariant& v, double fallback);
int VariantToLong(int32_t& out, const KVDaoVariant& v, int32_t fallback);
// The value as an OLE date (dates as they stand, text in the form YYYY-MM-DD, optionally
// followed by HH:MM[:SS]); 1 and the fallback when it is no valid date.
int VariantToOleDate(double& out, const KVDaoVariant& v, double fallback);

// An OLE date from its parts; false when a part is out of range (years 100 to 9999).
bool KVMakeOleDate(int year, int month, int day, int hour, int minute, int second, double& out);
// Parses YYYY-MM-DD[( |T)HH:MM[:SS]] with nothing after; false when it is not such a date.
bool KVParseIsoDate(const char* text, double& out);
// The shortest text that reads back as the same double, locale-free.
std::string KVRealText(double value);
