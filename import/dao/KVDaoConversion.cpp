/*
 * Turns the rows of one open table into a data file in two passes over the same database. The
 * first pass appends to the attribute array a range for each numeric or date object and a value
 * list for each symbolic one; the second needs those entries, counts the records and hands this
 * object to WriteRecords, which pulls rows and values through the readers at the end. The readers
 * share one recordset, opened by the first NextRecord, whose columns follow the order of the
 * objects. Long engine queries are interrupted through a callback that StopCheck installs in the
 * database.
 */
#include "import/dao/KVDaoConversion.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVError.h"
#include "import/KVConversionPasses.h"
#include "import/KVValueIndex.h"
#include "import/dao/KVDaoImport.h"

namespace {

// OLE dates count days from 1899-12-30, with the time of day as the fraction, so these are the
// widest bounds a date or time object can be given.
constexpr double kFirstDay = -657434.0;         // 0100-01-01
constexpr double kLastDay = 2958465.0;          // 9999-12-31
constexpr double kLastSecond = 86399.0 / 86400; // 23:59:59

} // namespace

// Only for fields that hold numbers (or dates) themselves: a text field declared numeric
// would be compared as text ("10" before "9"), so its range is taken from the values.
bool KVDaoConversion::EngineRange(int32_t objectType, int32_t fieldType) {
    switch (fieldType) {
    case kDaoBoolean:
    case kDaoByte:
    case kDaoInteger:
    case kDaoLong:
    case kDaoSingle:
    case kDaoDouble:
        return objectType == kKVInteger || objectType == kKVReal;
    case kDaoDate:
        // Not for times: the earliest date need not hold the earliest time of day.
        return objectType == kKVDate || objectType == kKVDateTime;
    default:
        return false;
    }
}

int KVDaoConversion::Convert(int32_t type, double& out, const KVDaoVariant& v, double fallback) {
    switch (type) {
    case kKVInteger: {
        int32_t i;
        // VariantToLong works on an int32_t, which could not carry a fallback such as a fraction,
        // so it gets 0 and the caller's fallback is put in afterwards.
        int r = VariantToLong(i, v, 0);
        out = r ? fallback : i;
        return r;
    }
    case kKVReal:
        return VariantToDouble(out, v, fallback);
    case kKVDate:
        return KVDaoConversion::VariantToDate(out, v, fallback);
    case kKVTime:
        return KVDaoConversion::VariantToTime(out, v, fallback);
    default: // kKVDateTime
        return KVDaoConversion::VariantToDateTime(out, v, fallback);
    }
}

KVDaoConversion::KVDaoConversion(KVDaoImport* imp, KVProgressCallback callback, void* user,
                                 KVError* error)
    : KVDBConversion(imp, callback, user, error), daoImport(imp),
      database(imp->getImportDatabase()), tableDef(imp->getImportTable()) {}

KVDaoConversion::~KVDaoConversion() = default;

int KVDaoConversion::VariantToDateTime(double& out, const KVDaoVariant& v, double fallback) {
    return VariantToOleDate(out, v, fallback) ? 4 : 0;
}

int KVDaoConversion::VariantToDate(double& out, const KVDaoVariant& v, double fallback) {
    double d;
    if (VariantToOleDate(d, v, 0)) {
        out = fallback;
        return 4;
    }
    // For example -1.25 is 06:00 on 1899-12-29: trunc gives -1, while floor would give -2, a day
    // too early.
    out = std::trunc(d); // before 1899-12-30 the day is the whole part too
    return 0;
}

int KVDaoConversion::VariantToTime(double& out, const KVDaoVariant& v, double fallback) {
    double d;
    if (VariantToOleDate(d, v, 0)) {
        out = fallback;
        return 4;
    }
    // The fraction counts forward from midnight even when the date is negative, hence fabs: -1.25
    // gives 0.25, 21600 seconds, 06:00. Rounding to whole seconds can reach 86400 (0.999999 does),
    // which would be the next day, so it is held at 86399.
    double seconds = std::round(std::fabs(d - std::trunc(d)) * 86400.0);
    if (seconds >= 86400) seconds = 86399;
    out = seconds / 86400.0;
    return 0;
}

int KVDaoConversion::CompleteAttributeArray() {
    return RunFirstPass([this] { return firstPass(); });
}

int KVDaoConversion::ImportData(const char* path) {
    return RunSecondPass([this, path] {
        if (int r = CheckAttributeTypes()) return r;
        if (!tableDef->IsOpen()) throw KVDaoException("No table is open.");
        const KVAttributeArray& a = *attributeArray;
        // The lists are read by object index, so each must have an entry for every object before
        // writing starts; completeObjects adds both entries for numeric and symbolic objects
        // alike.
        if (a.ranges.getCount() < a.names.getCount() ||
            a.valueNames.getCount() < a.names.getCount())
            throw KVDaoException("The objects were not completed before the records were read.");
        // NextRecord opens a recordset only when rows is empty. Clearing it first makes the pass
        // start at the first row even if an earlier call ended in an exception and skipped the
        // second reset.
        rows.reset();
        int r = WriteRecords(*this, path);
        rows.reset();
        return r;
    });
}

void KVDaoConversion::range(int32_t i, KVDaoVariant& lowest, KVDaoVariant& highest) {
    KVAttributeArray& a = *attributeArray;
    const int32_t type = a.types[i];
    const std::string name = a.names[i];
    if (EngineRange(type, tableDef->GetFieldType(name.c_str()))) {
        std::unique_ptr<KVDaoRecordset> rows =
            database->OpenRecordset({KVDaoQuery::kMinMax, tableDef->GetName(), {name}});
        // Null stands for "no range" and lets completeObjects choose its own bounds.
        lowest = highest = KVDaoVariant::null();
        if (!rows->IsEOF() && rows->GetFieldCount() >= 2) {
            lowest = rows->GetFieldValue(0);
            highest = rows->GetFieldValue(1);
        }
        return;
    }
    // The range of what the second pass will read: each value converted as it will be.
    std::unique_ptr<KVDaoRecordset> rows =
        database->OpenRecordset({KVDaoQuery::kColumns, tableDef->GetName(), {name}});
    bool seen = false;
    double low = 0, high = 0;
    for (; !rows->IsEOF(); rows->MoveNext()) {
        double v;
        // Values that do not convert are left out of the range. The seen flag keeps the initial
        // zeros out of it too: 5 and 9 give 5 to 9, not 0 to 9.
        if (Convert(type, v, rows->GetFieldValue(0), 0)) continue;
        if (!seen || v < low) low = v;
        if (!seen || v > high) high = v;
        seen = true;
    }
    // The result is tagged as number or date so that completeObjects can pass it through the same
    // conversions as an engine's MIN and MAX.
    const int32_t variantType =
        type == kKVInteger || type == kKVReal ? KVDaoVariant::kDouble : KVDaoVariant::kDate;
    lowest = seen ? KVDaoVariant::real(low, variantType) : KVDaoVariant::null();
    highest = seen ? KVDaoVariant::real(high, variantType) : KVDaoVariant::null();
}

namespace {
// A backend that reads a whole table for one query asks on the way whether to stop, for as
// long as this lives.
struct StopCheck {
    KVDaoDatabase* database;
    StopCheck(KVDaoDatabase* d, std::function<bool()> asked) : database(d) {
        database->stopAsked = std::move(asked);
    }
    // The callback captures the conversion, so it must not stay in the database after the pass;
    // the destructor removes it on an exception too. A copy would remove it early, which is why
    // copying is deleted.
    ~StopCheck() { database->stopAsked = nullptr; }
    StopCheck(const StopCheck&) = delete;
    StopCheck& operator=(const StopCheck&) = delete;
};
} // namespace

int KVDaoConversion::firstPass() {
    if (Progress(0)) return kAborted;
    StopCheck stopCheck(database, [this] { return ProgressDue() != 0; });
    try {
        return completeObjects(true);
    } catch (const KVDaoStopped&) {
        // A stop requested in the middle of a query arrives as an exception and becomes the same
        // result as a stop between two objects. Other exceptions go on to the caller.
        return kAborted;
    }
}

void KVDaoConversion::distinct(int32_t i, KVStrList& names, KVStrList* labels) {
    // The engine's distinct values: the file backends merge letter cases as the engine
    // compares texts; a source whose engine does not keeps each.
    KVDaoImport::GatherDistinct(*database, tableDef->GetName(),
                                std::string(attributeArray->names[i]), names, labels);
}

int KVDaoConversion::completeObjects(bool progress) {
    if (int r = CheckAttributeTypes()) return r;
    if (!tableDef->IsOpen()) throw KVDaoException("No table is open.");
    KVAttributeArray& a = *attributeArray;
    // Objects completed by an earlier call already have their entries, so work resumes at the
    // first one without. Entries are only appended, in object order, which keeps list index and
    // object index the same.
    const int32_t start = a.valueNames.getCount();
    const int32_t n = a.names.getCount();
    for (int32_t i = start; i < n; ++i) {
        // With start 1 and n 5, object 3 reports 2 * 100 / 4 = 50 percent. The divisor cannot be
        // zero, since the loop runs only while i < n.
        if (progress && Progress(static_cast<int>(int64_t{i - start} * 100 / (n - start))))
            return kAborted;
        a.labels.add(a.names[i]);
        const int32_t type = a.types[i];
        if (!KVIsSymbolicType(type)) {
            KVDaoVariant low, high;
            range(i, low, high);
            double lo, hi, wideLow, wideHigh;
            switch (type) {
            case kKVInteger: {
                int32_t l, h;
                VariantToLong(l, low, 0);
                VariantToLong(h, high, 0);
                lo = l, hi = h;
                wideLow = -2147483647.0, wideHigh = 2147483647.0;
                break;
            }
            case kKVReal:
                VariantToDouble(lo, low, 0.0);
                VariantToDouble(hi, high, 0.0);
                wideLow = -DBL_MAX, wideHigh = DBL_MAX;
                break;
            case kKVTime:
                VariantToTime(lo, low, 0.0);
                VariantToTime(hi, high, kLastSecond);
                wideLow = 0.0, wideHigh = kLastSecond;
                break;
            default: // kKVDate, kKVDateTime
                Convert(type, lo, low, kFirstDay);
                Convert(type, hi, high, kLastDay);
                wideLow = kFirstDay, wideHigh = kLastDay;
                break;
            }
            // The two bounds fall back separately and can end up reversed, for instance a real low
            // of 5 with a high that fell back to 0. The whole range of the type is then used
            // instead of an empty one.
            if (hi < lo) lo = wideLow, hi = wideHigh;
            // A numeric object still gets empty value lists, as a symbolic one gets an empty
            // range, so that the lists stay in step.
            a.valueNames.add(new KVStrList);
            a.valueLabels.add(new KVStrList);
            auto* r = new T_KVList<double>;
            r->push(lo);
            r->push(hi);
            a.ranges.add(r);
            continue;
        }
        a.ranges.add(new T_KVList<double>);
        a.valueNames.add(new KVStrList);
        a.valueLabels.add(new KVStrList);
        // A result of 0 means the object's values need no query, so distinct is skipped.
        if (ReplaceOrderedSymbolic(i) == 0) continue;
        distinct(i, *a.valueNames[i], a.valueLabels[i]);
    }
    return 0;
}

int KVDaoConversion::CountRecords(Pass, int32_t& count) {
    StopCheck stopCheck(database, [this] { return ProgressDue() != 0; });
    std::unique_ptr<KVDaoRecordset> counted;
    try {
        counted = database->OpenRecordset({KVDaoQuery::kCount, tableDef->GetName(), {}});
    } catch (const KVDaoStopped&) {
        return kAborted;
    }
    // The count is taken as a double so that it can be checked before the cast: 3000000000 is
    // refused here and not wrapped into an int32_t.
    double d = 0;
    if (!counted->IsEOF()) VariantToDouble(d, counted->GetFieldValue(0), 0.0);
    if (d < 0 || d > INT32_MAX) return report(kTooLarge);
    count = static_cast<int32_t>(d);
    return 0;
}

int KVDaoConversion::NextRecord() {
    // A new recordset already stands on its first row, so the first call opens and does not move;
    // later calls move on by one.
    if (rows) {
        rows->MoveNext();
    } else {
        KVDaoQuery records{KVDaoQuery::kColumns, tableDef->GetName(), {}};
        const KVAttributeArray& a = *attributeArray;
        // Column i is object i, which lets the readers below use the object index as the field
        // index; the weight, if there is one, comes right after the last object.
        for (int32_t i = 0; i < a.names.getCount(); ++i)
            records.columns.emplace_back(a.names[i]);
        // The weight is one more column of the same rows, so it can never weigh another record.
        if (frequencyIndex != -1) records.columns.emplace_back(frequencyName);
        rows = database->OpenRecordset(records);
    }
    return rows->IsEOF() ? kNoMoreRecords : 0;
}

// Asks for one row beyond those counted, so it must run after the last counted record has been
// read.
int KVDaoConversion::EndOfRecords(Pass) {
    // The header holds the count: a table that grew since is refused, not cut short.
    return NextRecord() == kNoMoreRecords ? 0 : report(kSourceChanged);
}

int KVDaoConversion::RecordProgress(Pass, int32_t index, int32_t count) {
    const int32_t done = index + 1;
    // Between steps only ProgressDue is asked; at a multiple of progressStep the percentage is
    // reported, as in 500 of 2000 giving 25. The product is 64-bit because done * 100 leaves the
    // int32_t range above 21474836 records.
    if (done % progressStep) return ProgressDue();
    return Progress(static_cast<int>(int64_t{done} * 100 / count));
}

KVDBConversion::ValueState KVDaoConversion::IntegerOf(const KVDaoVariant& v, int32_t& value) {
    // A null returns before any conversion and leaves value untouched, so callers must go by the
    // returned state and not by value.
    if (v.isNull()) return kNoValue;
    return VariantToLong(value, v, kUnknownInteger) == 0 ? kValue : kNoValue;
}

KVDBConversion::ValueState KVDaoConversion::RealOf(const KVDaoVariant& v, int32_t type,
                                                   double& value) {
    if (v.isNull()) return kNoValue;
    return Convert(type, value, v, 0) == 0 ? kValue : kNoValue;
}

KVDBConversion::ValueState KVDaoConversion::TextOf(const KVDaoVariant& v, cstr& text) {
    if (v.isNull()) return kNoValue;
    // Only null counts as no value here; an empty text is still returned as a value.
    VariantToText(text, v, "");
    return kValue;
}

double KVDaoConversion::WeightOf(const KVDaoVariant& w) {
    // A weight that is null or no number counts as 1, so the record is neither dropped nor
    // multiplied.
    double weight = 1.0;
    if (!w.isNull()) VariantToDouble(weight, w, 1.0);
    return weight;
}

KVDBConversion::ValueState KVDaoConversion::ReadInteger(int32_t object, int32_t& value) {
    return IntegerOf(rows->GetFieldValue(object), value);
}

KVDBConversion::ValueState KVDaoConversion::ReadReal(int32_t object, int32_t type, double& value) {
    return RealOf(rows->GetFieldValue(object), type, value);
}

KVDBConversion::ValueState KVDaoConversion::ReadText(int32_t object, const char*& out,
                                                     size_t& length) {
    const ValueState s = TextOf(rows->GetFieldValue(object), text);
    // out points into the member text, so it holds only until the next ReadText. For a null field
    // out and length are left as they were.
    if (s == kValue) {
        out = text;
        length = std::strlen(text);
    }
    return s;
}

KVDBConversion::ValueState KVDaoConversion::ReadWeight(double& weight) {
    // This column exists only when frequencyIndex is not -1, because NextRecord adds it only then.
    const KVDaoVariant& w = rows->GetFieldValue(attributeArray->names.getCount());
    if (w.isNull()) return kNoValue;
    weight = WeightOf(w);
    return kValue;
}
