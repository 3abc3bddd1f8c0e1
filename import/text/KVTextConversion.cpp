#include "import/text/KVTextConversion.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/KVAttributeArray.h"
#include "data/KVDataFile.h"
#include "data/KVError.h"
#include "data/KVFileError.h"
#include "data/KVOleDate.h"
#include "engine/KVIndWorkers.h"
#include "import/KVConversionPasses.h"
#include "import/KVDecimal.h"
#include "import/KVValueIndex.h"
#include "import/text/KVTextCharset.h"
#include "import/text/KVTextImport.h"
#include "import/text/KVTextRanges.h"
#include "util/KVText.h"

namespace {

// An object's field as the passes read it: a number and whether it is one, or a text without
// the white space at its ends (null when the record has no such field) and the reader's
// refusal of it.
struct Value {
    bool known;
    int32_t whole;
    double real;
    const char* text;
    size_t length;
    int refused;
};

// What the first pass found in one range of records.
struct ScanPart {
    int error = 0;
    // With the codes below: the record refused (from 1 in the range), its object, its text.
    int32_t badRecord = 0;
    size_t badObject = 0;
    std::string badText;
    int32_t records = 0;
    std::vector<int64_t> ends; // offset past each record in the file, for the progress
    std::vector<double> low, high;
    // Per symbolic object, the texts that neither the ranges before nor this one had shown,
    // as first written.
    std::vector<KVValueIndex> seen;
    std::vector<std::vector<std::string>> texts;
    std::vector<unsigned char> rows; // what is kept for the second pass, when it is
    size_t used = 0;                 // of rows
    std::vector<char*> fields;
    std::vector<Value> values; // of the record read, the weight's past the objects'
};

// The records the second pass made of one range.
struct WritePart {
    int error = 0;
    int32_t records = 0;
    std::vector<unsigned char> rows;
    std::unique_ptr<KVDataFileWriter> builder;
    std::vector<char*> fields;
    std::vector<Value> values; // of the record read, the weight's past the objects'
};

// The first pass's own refusal: a value the user's order of its object lacks.
constexpr int kOutOfOrder = -2;

// A UTF-8 file's field becomes the data's text where it is read; the reader's code when the
// data's text cannot hold it, else 0.
inline int toDataText(bool utf8, char* field) {
    if (!utf8 || !field) return 0;
    size_t length = 0;
    switch (KVUtf8ToDataText(field, std::strlen(field), &length)) {
    case kKVTextHeld:
        return 0;
    case kKVTextNotUtf8:
        return KVTextDatabase::kValueNotUtf8;
    default:
        return KVTextDatabase::kValueNotHeld;
    }
}

inline char* fieldOf(const std::vector<char*>& fields, int32_t handle) {
    return handle >= 0 && static_cast<size_t>(handle) < fields.size()
               ? fields[static_cast<size_t>(handle)]
               : nullptr;
}

// A real, or a date or time of the object's type, as the reader reads it.
inline bool readReal(char* field, int32_t type, char decimal, double& value) {
    if (type == kKVReal) return KVTextDatabase::ParseReal(field, decimal, &value) == 0;
    return field && KVOleDateParse(field, KVOleDatePartsOf(type), value);
}

// The field without the white space at its ends; false when the record has no such field.
inline bool readText(const char* field, const char*& text, size_t& length) {
    if (!field) return false;
    const char* last = field + std::strlen(field);
    KVTrimSpan(field, last);
    text = field;
    length = static_cast<size_t>(last - field);
    return true;
}

// How the passes read the objects' fields (and the weight's, read as a real after them in
// values), by the splitter's fields or straight from a plain record's text.
class Fields {
public:
    Fields(const KVTextSplitter& splitter, const std::vector<int32_t>& types,
           const std::vector<int32_t>& columns, int32_t weightColumn, bool utf8, char decimal)
        : m_splitter(splitter), m_types(types), m_columns(columns), m_weightColumn(weightColumn),
          m_utf8(utf8), m_decimal(decimal) {
        // A plain record is read a column at a time, each for one object at most; UTF-8 text
        // is converted where it lies, and collapsed separators shift the columns.
        m_plain = !utf8 && !splitter.consecutiveAsOne() && !KVTextConversion::s_splitterOnly;
        const size_t objects = types.size();
        for (size_t k = 0; k <= objects && m_plain; ++k) {
            const int32_t column = k < objects ? columns[k] : weightColumn;
            if (k == objects && column < 0) break;
            if (column < 0 || column > 4096) {
                m_plain = false;
                break;
            }
            const size_t c = static_cast<size_t>(column);
            if (m_kinds.size() <= c) m_kinds.resize(c + 1, kSkip), m_objects.resize(c + 1, 0);
            if (m_kinds[c] != kSkip) m_plain = false;
            const int32_t type = k < objects ? types[k] : kKVReal;
            m_kinds[c] = type == kKVInteger                       ? kWhole
                         : type == kKVReal && decimal == '.'      ? kReal
                         : type == kKVReal                        ? kRealApart
                         : type >= kKVDate && type <= kKVDateTime ? kDate
                                                                  : kText;
            m_objects[c] = k;
        }
    }

    // The next record's values, past the empty lines before it: 0, or the splitter's code.
    int next(char*& at, char* end, bool last, std::vector<char*>& fields, Value* values) const {
        while (at < end && (*at == '\n' || *at == '\r'))
            ++at;
        if (at == end) return KVTextDatabase::kEnd;
        if (m_plain && readPlain(at, end, last, values)) return 0;
        if (const int r = m_splitter.next(at, end, last, fields)) return r;
        // In the order the first readers read them: a real's decimal symbol is replaced in
        // place, and an object may share another's column.
        const size_t objects = m_types.size();
        if (m_weightColumn >= 0) {
            Value& w = values[objects];
            w.known =
                KVTextDatabase::ParseReal(fieldOf(fields, m_weightColumn), m_decimal, &w.real) == 0;
        }
        for (size_t k = 0; k < objects; ++k) {
            Value& v = values[k];
            char* field = fieldOf(fields, m_columns[k]);
            switch (m_types[k]) {
            case kKVInteger:
                v.known = KVTextDatabase::ParseInteger(field, &v.whole) == 0;
                break;
            case kKVReal:
            case kKVDate:
            case kKVTime:
            case kKVDateTime:
                v.known = readReal(field, m_types[k], m_decimal, v.real);
                break;
            default:
                v.refused = toDataText(m_utf8, field);
                if (!readText(field, v.text, v.length)) v.text = nullptr;
                break;
            }
        }
        return 0;
    }

private:
    enum Kind : unsigned char { kSkip, kWhole, kReal, kRealApart, kDate, kText };

    // A field that is not read at once is read from a copy, as the splitter would give it.
    template <class Read> static bool readApart(const char* from, const char* to, Read read) {
        char field[64];
        const size_t length = static_cast<size_t>(to - from);
        if (length >= sizeof field) return false;
        std::memcpy(field, from, length);
        field[length] = '\0';
        read(field);
        return true;
    }

    // The record at `at` read straight from its text as the splitter and the readers of its
    // fields would read it: true with the values, `at` past it; false, with the text as it
    // was, for one the splitter must read (a qualifier or a NUL byte in it, a long field to
    // read apart, a record longer than the reader takes).
    bool readPlain(char*& at, const char* end, bool last, Value* values) const {
        const KVTextSplitter& s = m_splitter;
        const char* p = at;
        const size_t columns = m_kinds.size();
        size_t c = 0;
        for (;; ++c) {
            const char* start = p;
            const Kind kind = c < columns ? m_kinds[c] : kSkip;
            Value* v = kind == kSkip ? nullptr : &values[m_objects[c]];
            switch (kind) {
            case kWhole: {
                const bool negative = *p == '-';
                int32_t n;
                int digits;
                const char* q = KVWholeDigits(p + negative, n, digits);
                if (digits && (s.kindOf(*q) == KVTextSplitter::kSeparator ||
                               s.kindOf(*q) == KVTextSplitter::kEndOfRecord)) {
                    v->known = true;
                    v->whole = negative ? -n : n;
                    p = q;
                    break;
                }
                p = fieldEnd(p);
                if (!readApart(start, p, [v](char* field) {
                        v->known = KVTextDatabase::ParseInteger(field, &v->whole) == 0;
                    }))
                    return false;
                break;
            }
            case kReal: {
                const bool negative = *p == '-';
                uint64_t mantissa;
                int digits, fraction;
                const char* q = KVDecimalDigits(p + negative, mantissa, digits, fraction);
                if (digits > 0 && digits <= 15 &&
                    (s.kindOf(*q) == KVTextSplitter::kSeparator ||
                     s.kindOf(*q) == KVTextSplitter::kEndOfRecord)) {
                    v->known = true;
                    v->real = KVDecimalOf(mantissa, fraction, negative);
                    p = q;
                    break;
                }
                [[fallthrough]];
            }
            case kRealApart: {
                p = fieldEnd(p);
                const char decimal = m_decimal;
                if (!readApart(start, p, [v, decimal](char* field) {
                        v->known = KVTextDatabase::ParseReal(field, decimal, &v->real) == 0;
                    }))
                    return false;
                break;
            }
            case kDate: {
                p = fieldEnd(p);
                const int parts = KVOleDatePartsOf(m_types[m_objects[c]]);
                if (!readApart(start, p, [v, parts](char* field) {
                        v->known = KVOleDateParse(field, parts, v->real) != 0;
                    }))
                    return false;
                break;
            }
            case kText: {
                p = fieldEnd(p);
                const char* last = p;
                KVTrimSpan(start, last);
                v->text = start;
                v->length = static_cast<size_t>(last - start);
                v->refused = 0;
                break;
            }
            case kSkip:
                p = fieldEnd(p);
                break;
            }
            const unsigned char stop = s.kindOf(*p);
            if (stop == KVTextSplitter::kSeparator) {
                ++p;
                continue;
            }
            if (stop != KVTextSplitter::kEndOfRecord) return false; // a qualifier
            if (static_cast<size_t>(p - at) > size_t{KVTextDatabase::kLongestLine}) return false;
            if (*p == '\0' && (p != end || !last)) return false;
            break;
        }
        // The columns the record does not reach are missing fields.
        for (++c; c < columns; ++c) {
            if (m_kinds[c] == kSkip) continue;
            Value& v = values[m_objects[c]];
            v.known = false;
            v.text = nullptr;
            v.refused = 0;
        }
        at = const_cast<char*>(*p ? p + 1 : p);
        return true;
    }

    const char* fieldEnd(const char* p) const {
        while (m_splitter.kindOf(*p) == KVTextSplitter::kOrdinary)
            ++p;
        return p;
    }

    const KVTextSplitter& m_splitter;
    const std::vector<int32_t>& m_types;
    const std::vector<int32_t>& m_columns;
    int32_t m_weightColumn;
    bool m_utf8;
    char m_decimal;
    bool m_plain = false;
    std::vector<Kind> m_kinds;     // by column, for a plain record
    std::vector<size_t> m_objects; // the object read from each column (the weight past them)
};

} // namespace

KVTextConversion::KVTextConversion(KVTextImport* imp, KVProgressCallback callback, void* user,
                                   KVError* error)
    : KVDBConversion(imp, callback, user, error), textImport(imp),
      reader(imp->getTextImportDatabase()) {}

KVTextConversion::~KVTextConversion() = default;

int KVTextConversion::CompleteAttributeArray() {
    return RunFirstPass([this] { return scanRanges(); });
}

int KVTextConversion::ImportData(const char* path) {
    return RunSecondPass([this, path] { return writeRanges(path); });
}

int KVTextConversion::readerError(int code) {
    if (m_error) m_error->error(reader->getErrorMessage(code));
    return code;
}

int KVTextConversion::refuseText(int code, int32_t record, int32_t object) {
    if (m_error) {
        cstr text;
        const std::string number = std::to_string(record);
        KVFillMessage(text, reader->getErrorMessage(code), number.c_str(),
                      attributeArray->names[object]);
        m_error->error(text.c());
    }
    return code;
}

int KVTextConversion::OpenSource(Pass which) {
    if (which == kFirstPass) {
        InitCases();
        counted = false;
    }
    if (int r = textImport->Reopen()) return r;
    if (which == kFirstPass) {
        total = reader->GetTotalSize();
        reported = 0;
        stamp = reader->GetStamp();
    } else if (counted && !(reader->GetStamp() == stamp)) {
        return report(kSourceChanged);
    }
    handles.clear();
    if (int r = reader->GetHandles(attributeArray->names, &handles)) return r;
    weightHandle = -1;
    if (which == kSecondPass && frequencyIndex != -1)
        return reader->GetHandle(frequencyName, &weightHandle);
    return 0;
}

int KVTextConversion::firstPassProgress(const std::vector<int64_t>& ends) {
    // As if reported after each record: when the bytes read pass the last report by a
    // fiftieth of the file; in between, a late report is repeated.
    const int64_t step = total / 50 > 0 ? total / 50 : 1;
    auto from = ends.begin();
    while (from != ends.end()) {
        auto due = std::upper_bound(from, ends.end(), reported + step);
        if (due != from && ProgressDueNow()) return 1;
        if (due == ends.end() || total == 0) break;
        reported = *due;
        const int64_t percent = reported * 100 / total;
        if (Progress(static_cast<int>(percent > 100 ? 100 : percent))) return 1;
        from = due + 1;
    }
    return 0;
}

int KVTextConversion::scanRanges() {
    using KVConversionPasses::widen;
    KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    const size_t objects = static_cast<size_t>(n);
    if (int r = CheckAttributeTypes()) return r;
    if (int r = OpenSource(kFirstPass)) return r;
    InitEmptyAttArray(n);

    std::vector<int32_t> types(objects), columns(objects);
    // An ordered object given the user's order reads nothing for its value list.
    std::vector<char> gather(objects, 0);
    for (int32_t i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        types[k] = a.types[i];
        columns[k] = handles[i];
        if (types[k] == kKVOrderedSymbolic)
            gather[k] = ReplaceOrderedSymbolic(i) != 0;
        else if (KVIsSymbolicType(types[k]))
            gather[k] = 1;
    }
    std::vector<KVValueIndex> values(objects);

    KVIndWorkers workers(threadCount > 0 ? threadCount : KVIndWorkers::machineThreads());
    // On one thread what the first pass read is kept for the second, which then need not split
    // and parse the file again; on several, parsing again on the threads costs less than
    // writing the kept records out one by one.
    kept.reset();
    std::unique_ptr<Kept> keep = workers.getThreadCount() == 1 ? startKeeping() : nullptr;
    if (keep && keep->weighted) {
        if (int r = reader->GetHandle(frequencyName, &weightHandle)) return r;
    }
    const size_t rowSize = keep ? keep->store->rowSize() : 0;
    // The user's order holds the values of its object: they are found among it.
    for (int32_t i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (!KVIsSymbolicType(types[k]) || gather[k]) continue;
        for (int32_t v = 0; v < a.valueNames[i]->getCount(); ++v) {
            const char* value = (*a.valueNames[i])[v];
            bool added = false;
            values[k].insert(value, std::strlen(value), &added);
            if (keep && added) keep->texts[k].emplace_back(value);
        }
    }
    const bool utf8 = reader->IsUtf8();
    // The symbolic objects whose texts are looked up: for their value lists, or to keep them.
    std::vector<char> indexed(objects, 0);
    for (size_t k = 0; k < objects; ++k)
        indexed[k] = gather[k] || (keep && KVIsSymbolicType(types[k]));
    const KVTextSplitter splitter(reader->GetSeparators().c(), reader->GetTextQualifier(),
                                  reader->GetConsecutiveAsOne());
    const char decimal = reader->GetDecimalSymbol();
    const Fields fieldReader(splitter, types, columns, keep && keep->weighted ? weightHandle : -1,
                             utf8, decimal);
    KVTextWindows windows(reader->GetDescriptor(), reader->GetRecordsOffset(), total, splitter,
                          workers);
    std::vector<ScanPart> parts;
    std::vector<int32_t> positions; // of a range's new texts among all, as merged

    // What the scan of a record reads of each object, side by side.
    struct Object {
        int32_t type;
        int32_t handle;
        size_t kept; // offset in a kept row
        bool gather;
    };
    std::vector<Object> reads(objects);
    for (size_t k = 0; k < objects; ++k)
        reads[k] = {types[k], columns[k], keep ? keep->offsets[k] : 0, gather[k] != 0};

    auto scan = [&](const KVTextWindows::Chunk& chunk, ScanPart& part) {
        part.error = 0;
        part.records = 0;
        part.ends.clear();
        part.low.assign(objects, std::numeric_limits<double>::infinity());
        part.high.assign(objects, -std::numeric_limits<double>::infinity());
        part.seen.resize(objects);
        part.texts.resize(objects);
        part.used = 0;
        for (size_t k = 0; k < objects; ++k) {
            if (!indexed[k]) continue;
            part.seen[k].clear();
            part.texts[k].clear();
        }
        char* at = chunk.begin;
        part.values.resize(objects + 1);
        Value* const got = part.values.data();
        for (;;) {
            const int r = fieldReader.next(at, chunk.end, chunk.last, part.fields, got);
            if (r == KVTextDatabase::kEnd) break;
            if (r) {
                part.error = r;
                break;
            }
            ++part.records;
            part.ends.push_back(chunk.offset + (at - chunk.begin));
            unsigned char* row = nullptr;
            if (keep) {
                // Every byte of a kept row is written below.
                if (part.rows.size() < part.used + rowSize)
                    part.rows.resize(std::max(2 * part.rows.size(), part.used + rowSize));
                row = part.rows.data() + part.used;
                part.used += rowSize;
                const Value& w = got[objects];
                Kept::put64(row, keep->weighted && w.known ? w.real : 1.0);
            }
            double* const low = part.low.data();
            double* const high = part.high.data();
            for (size_t k = 0; k < objects; ++k) {
                const Object& object = reads[k];
                const Value& value = got[k];
                unsigned char* kept = row ? row + object.kept : nullptr;
                double v = 0;
                switch (object.type) {
                case kKVInteger:
                    if (kept)
                        Kept::put32(kept, value.known ? value.whole
                                                      : std::numeric_limits<int32_t>::min());
                    if (!value.known) continue;
                    v = value.whole;
                    break;
                case kKVReal:
                case kKVDate:
                case kKVTime:
                case kKVDateTime:
                    if (kept && value.known)
                        Kept::put64(kept, value.real);
                    else if (kept)
                        Kept::putUnknownReal(kept);
                    if (!value.known) continue;
                    v = value.real;
                    break;
                default: { // kKVSymbolic, kKVOrderedSymbolic
                    // Every one is read: an object given the user's order to check its values.
                    if (value.refused) {
                        part.error = value.refused;
                        part.badRecord = part.records;
                        part.badObject = k;
                        break;
                    }
                    // The position among the texts met (unknown for none); a text new to the
                    // windows before gets -2 less its position in this range, found once merged.
                    int32_t position = kUnknownInteger;
                    if (value.text && value.length) {
                        const char* text = value.text;
                        const size_t length = value.length;
                        position = values[k].find(text, length);
                        if (position < 0 && !object.gather) {
                            part.error = kOutOfOrder;
                            part.badRecord = part.records;
                            part.badObject = k;
                            part.badText.assign(text, length);
                            break;
                        }
                        if (position < 0) {
                            bool added = false;
                            position = -2 - part.seen[k].insert(text, length, &added);
                            if (added) part.texts[k].emplace_back(text, length);
                        }
                    }
                    if (kept) Kept::put32(kept, position);
                    continue;
                }
                }
                if (part.error) break;
                if (v < low[k]) low[k] = v;
                if (v > high[k]) high[k] = v;
            }
            if (part.error) break;
        }
        part.rows.resize(part.used);
    };

    auto readError = [this](int code) { return readerError(code); };
    const int scanned = KVForEachWindow(
        windows, workers, parts, scan, readError,
        [&](ScanPart& part) -> int {
            if (firstPassProgress(part.ends)) return kAborted;
            const int32_t bad = caseCount + part.badRecord;
            const int32_t object = static_cast<int32_t>(part.badObject);
            if (part.error == kOutOfOrder)
                return RefuseUnordered(bad, object, part.badText.data(), part.badText.size());
            if (part.error == KVTextDatabase::kValueNotHeld ||
                part.error == KVTextDatabase::kValueNotUtf8)
                return refuseText(part.error, bad, object);
            if (part.error) return readerError(part.error);
            caseCount += part.records;
            for (int32_t i = 0; i < n; ++i) {
                const size_t k = static_cast<size_t>(i);
                if (KVIsSymbolicType(types[k])) {
                    if (!indexed[k]) continue;
                    positions.clear();
                    for (const std::string& t : part.texts[k]) {
                        int32_t position = -1;
                        bool added = false;
                        if (gather[k])
                            added = KVGatherValue(values[k], t.data(), t.size(), *a.valueNames[i],
                                                  a.valueLabels[i], &position);
                        else
                            position = values[k].insert(t.data(), t.size(), &added);
                        if (keep && added) keep->texts[k].push_back(t);
                        positions.push_back(position);
                    }
                    if (!keep || positions.empty()) continue;
                    for (size_t r = 0; r < static_cast<size_t>(part.records); ++r) {
                        unsigned char* at = part.rows.data() + r * rowSize + keep->offsets[k];
                        const int32_t v = Kept::get32(at);
                        if (v <= -2 && v != kUnknownInteger)
                            Kept::put32(at, positions[static_cast<size_t>(-2 - v)]);
                    }
                } else if (part.low[k] <= part.high[k]) {
                    widen(*a.ranges[i], part.low[k]);
                    widen(*a.ranges[i], part.high[k]);
                }
            }
            if (keep && !keep->store->append(part.rows.data(), static_cast<size_t>(part.records)))
                keep.reset();
            return 0;
        },
        [](size_t) { return 0; });
    if (scanned) return scanned;
    if (keep && keep->store->finish()) {
        keep->count = caseCount;
        keep->noteRanges(a);
        kept = std::move(keep);
    }
    if (caseCount == 0) return readerError(KVTextDatabase::kNoData);
    counted = true;
    return 0;
}

int KVTextConversion::writeRanges(const char* path) {
    const KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    const size_t objects = static_cast<size_t>(n);
    if (int r = CheckAttributeTypes()) return r;
    if (int r = OpenDataFile(path)) return r;
    if (int r = OpenSource(kSecondPass)) return r;
    if (kept && keptMatches() && kept->count == caseCount) return writeKept(*this);
    kept.reset();
    const int32_t count = caseCount;
    if (int r = WriteHeader(*dataStream(), count)) return r;

    std::vector<int32_t> types(objects), columns(objects);
    std::vector<double> low(objects), high(objects);
    for (int32_t i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        types[k] = a.types[i];
        columns[k] = handles[i];
        if (!KVIsSymbolicType(types[k]) && a.ranges[i]->getCount() >= 2) {
            low[k] = (*a.ranges[i])[0];
            high[k] = (*a.ranges[i])[1];
        }
    }
    const std::vector<ValueCodes> codes = valueCodes();
    const bool weighted = frequencyIndex != -1;
    const bool utf8 = reader->IsUtf8();
    progressStep = count / 50 > 0 ? count / 50 : 1;

    KVIndWorkers workers(threadCount > 0 ? threadCount : KVIndWorkers::machineThreads());
    const KVTextSplitter splitter(reader->GetSeparators().c(), reader->GetTextQualifier(),
                                  reader->GetConsecutiveAsOne());
    const char decimal = reader->GetDecimalSymbol();
    KVTextWindows windows(reader->GetDescriptor(), reader->GetRecordsOffset(),
                          reader->GetTotalSize(), splitter, workers);
    std::vector<WritePart> parts;

    const Fields fieldReader(splitter, types, columns, weighted ? weightHandle : -1, utf8, decimal);
    auto write = [&](const KVTextWindows::Chunk& chunk, WritePart& part) {
        part.error = 0;
        part.records = 0;
        part.rows.clear();
        if (!part.builder) part.builder = std::make_unique<KVDataFileWriter>(a);
        KVDataFileWriter& record = *part.builder;
        const size_t size = static_cast<size_t>(record.recordSize());
        part.values.resize(objects + 1);
        Value* const got = part.values.data();
        char* at = chunk.begin;
        for (;;) {
            const int r = fieldReader.next(at, chunk.end, chunk.last, part.fields, got);
            if (r == KVTextDatabase::kEnd) break;
            if (r) {
                part.error = r;
                break;
            }
            record.setWeight(weighted && got[objects].known ? got[objects].real : 1.0);
            for (size_t k = 0; k < objects; ++k) {
                const int32_t i = static_cast<int32_t>(k);
                const Value& v = got[k];
                switch (types[k]) {
                case kKVInteger:
                    if (v.known && !(v.whole < low[k] || v.whole > high[k]))
                        record.setLong(i, v.whole);
                    else
                        record.setUnknown(i);
                    break;
                case kKVReal:
                case kKVDate:
                case kKVTime:
                case kKVDateTime:
                    if (v.known && !(v.real < low[k] || v.real > high[k]))
                        record.setDouble(i, v.real);
                    else
                        record.setUnknown(i);
                    break;
                default: { // kKVSymbolic, kKVOrderedSymbolic; the first pass refused what the
                           // data's text cannot hold
                    int32_t code = kUnknownInteger;
                    if (v.text && v.length) {
                        const int32_t found = codes[k].find(v.text, v.length);
                        if (found >= 0) code = found;
                    }
                    record.setLong(i, code);
                    break;
                }
                }
            }
            part.rows.insert(part.rows.end(), record.record(), record.record() + size);
            record.clearRecord();
            ++part.records;
        }
    };

    // Each window's records are written in the background while the threads read the next.
    const int64_t offset = RecordsOffset();
    if (offset < 0) return RecordsPlaced(0, EIO);
    const int64_t recordSize = KVDataFileWriter(a).recordSize();
    std::vector<PlacedRows> places;
    int32_t written = 0;
    auto readError = [this](int code) { return readerError(code); };
    auto merge = [&](WritePart& part) -> int {
        // The header already holds the first pass's count: a longer file is refused.
        if (part.records > count - written) return report(kSourceChanged);
        if (RecordsProgress(written, part.records, count)) return kAborted;
        if (part.error) return readerError(part.error);
        places.push_back({offset + int64_t{written} * recordSize, &part.rows});
        written += part.records;
        return 0;
    };
    auto place = [&](size_t) {
        const int r = PlaceWindow(places);
        places.clear();
        return r;
    };
    const int wrote = KVForEachWindow(windows, workers, parts, write, readError, merge, place);
    if (wrote) return wrote;
    // And so is a shorter one.
    if (written < count) return report(kSourceChanged);
    return CloseDataFile();
}
