// The two passes of a conversion over a source of records, written once for every source.
// Included by the conversions' sources only: each instantiates the passes with itself, so the
// calls to its record and value readers are direct.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/KVAttributeArray.h"
#include "data/KVDataFile.h"
#include "import/KVCaseStore.h"
#include "import/KVDBConversion.h"
#include "import/KVValueIndex.h"

// What the first pass read, one row a record in a temporary store laid out as the data
// file's record: the weight (1 without one), then per object the whole number, the real after
// date conversion or the position of its text among the distinct texts met, each unknown as
// the data file has it. It serves the second pass only while the objects, their types, the
// frequency weight and the source are as the first pass saw them; while the value lists and
// ranges are too, the rows are the records.
struct KVDBConversion::Kept {
    std::unique_ptr<KVCaseStore> store;
    int32_t count = 0;
    std::vector<int32_t> types;
    std::vector<std::string> names;
    int32_t frequencyIndex = -1;
    std::string frequencyName;
    bool weighted = false;
    std::vector<size_t> offsets;                 // of each object in a row
    std::vector<std::vector<std::string>> texts; // of each symbolic object, by position

    std::vector<double> lows, highs; // of each object's range once the first pass ended

    // Whole numbers and codes take four bytes of a row, reals and dates eight.
    static size_t valueSize(int32_t type) { return type >= kKVReal && type <= kKVDateTime ? 8 : 4; }
    static void put32(unsigned char* p, int32_t v) { KVDataFileWriter::putLong(p, v); }
    static void put64(unsigned char* p, double v) { KVDataFileWriter::putDouble(p, v); }
    static void putUnknownReal(unsigned char* p) { std::memcpy(p, KVDataFile::kUnknownReal, 8); }
    void noteRanges(const KVAttributeArray& a) {
        lows.assign(types.size(), 0);
        highs.assign(types.size(), 0);
        for (size_t k = 0; k < types.size(); ++k) {
            const T_KVList<double>& range = *a.ranges[static_cast<int32_t>(k)];
            if (KVIsSymbolicType(types[k]) || range.getCount() < 2) continue;
            lows[k] = range[0];
            highs[k] = range[1];
        }
    }
    static int32_t get32(const unsigned char* p) {
        uint32_t v =
            uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        return static_cast<int32_t>(v);
    }
    static double get64(const unsigned char* p) {
        const uint64_t bits =
            static_cast<uint32_t>(get32(p)) | uint64_t{static_cast<uint32_t>(get32(p + 4))} << 32;
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
};

// The codes of a symbolic object's texts: their positions in its value list, found ignoring
// case. A list may hold values that differ only in case (a data base's own distinct values):
// a text gets the first of them.
struct KVDBConversion::ValueCodes {
    KVValueIndex index;
    std::vector<int32_t> positions; // in the list, of each text of the index
    int32_t find(const char* text, size_t length) const {
        const int32_t found = index.find(text, length);
        return found >= 0 ? positions[static_cast<size_t>(found)] : -1;
    }
};

namespace KVConversionPasses {

inline void widen(T_KVList<double>& range, double v) {
    if (v < range[0]) range[0] = v;
    if (v > range[1]) range[1] = v;
}

inline bool inside(const T_KVList<double>& range, double v) {
    return !(v < range[0] || v > range[1]);
}

} // namespace KVConversionPasses

template <class Source> int KVDBConversion::ScanRecords(Source& source) {
    using KVConversionPasses::widen;
    kept.reset();
    KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    if (int r = CheckAttributeTypes()) return r;
    if (int r = source.OpenSource(kFirstPass)) return r;
    InitEmptyAttArray(n);
    source.CompleteLabels();

    std::vector<KVValueIndex> values(static_cast<size_t>(n));
    // An ordered object given the user's order reads nothing for its value list.
    std::vector<char> gather(static_cast<size_t>(n), 1);
    for (int32_t i = 0; i < n; ++i)
        if (a.types[i] == kKVOrderedSymbolic)
            gather[static_cast<size_t>(i)] = ReplaceOrderedSymbolic(i) != 0;

    int32_t count = 0;
    if (int r = source.CountRecords(kFirstPass, count)) return r;

    // What is read is kept for the second pass when a store can be had; without one the
    // second pass reads the source again.
    std::unique_ptr<Kept> keep = source.CanKeepRecords() ? startKeeping() : nullptr;
    // The user's order of an ordered object holds its values: they are found among it.
    for (int32_t i = 0; i < n; ++i) {
        if (gather[static_cast<size_t>(i)]) continue;
        const KVStrList& order = *a.valueNames[i];
        for (int32_t k = 0; k < order.getCount(); ++k) {
            bool added = false;
            values[static_cast<size_t>(i)].insert(order[k], std::strlen(order[k]), &added);
            if (keep && added) keep->texts[static_cast<size_t>(i)].emplace_back(order[k]);
        }
    }

    progressStep = count / 50 > 0 ? count / 50 : 1;
    int32_t read = 0;
    for (; count < 0 || read < count; ++read) {
        int r = source.NextRecord();
        if (r == kNoMoreRecords) {
            if (count < 0) break;
            return report(kSourceChanged);
        }
        if (r) return r;
        if (source.RecordProgress(kFirstPass, read, count)) return kAborted;
        unsigned char* row = keep ? keep->store->append() : nullptr;
        if (keep && !row) keep.reset();
        if (row && keep->weighted) {
            double w = 0;
            const ValueState s = source.ReadWeight(w);
            if (s == kBadValue) {
                // The second pass reads the source again and meets this there.
                keep.reset();
                row = nullptr;
            } else {
                Kept::put64(row, s == kValue ? w : 1.0);
            }
        } else if (row) {
            Kept::put64(row, 1.0);
        }
        for (int32_t i = 0; i < n; ++i) {
            const int32_t type = a.types[i];
            unsigned char* at = row ? row + keep->offsets[static_cast<size_t>(i)] : nullptr;
            switch (type) {
            case kKVInteger: {
                int32_t v = 0;
                const ValueState s = source.ReadInteger(i, v);
                if (s == kBadValue) return report(kError);
                if (s == kValue) widen(*a.ranges[i], v);
                if (at) Kept::put32(at, s == kValue ? v : std::numeric_limits<int32_t>::min());
                break;
            }
            case kKVReal:
            case kKVDate:
            case kKVTime:
            case kKVDateTime: {
                double v = 0;
                const ValueState s = source.ReadReal(i, type, v);
                if (s == kBadValue) return report(kError);
                if (s == kValue) widen(*a.ranges[i], v);
                if (at && s == kValue)
                    Kept::put64(at, v);
                else if (at)
                    Kept::putUnknownReal(at);
                break;
            }
            default: { // kKVSymbolic, kKVOrderedSymbolic
                const bool gathered = gather[static_cast<size_t>(i)];
                const char* text = nullptr;
                size_t length = 0;
                const ValueState s = source.ReadText(i, text, length);
                if (s == kBadValue) return report(kError);
                if (s == kNoValue) length = 0;
                int32_t position = -1;
                bool added = false;
                KVValueIndex& seen = values[static_cast<size_t>(i)];
                if (gathered)
                    added = KVGatherValue(seen, text, length, *a.valueNames[i], a.valueLabels[i],
                                          &position);
                else if (length && (position = seen.find(text, length)) < 0)
                    return RefuseUnordered(read + 1, i, text, length);
                if (at) {
                    if (added) keep->texts[static_cast<size_t>(i)].emplace_back(text, length);
                    Kept::put32(at, position >= 0 ? position : kUnknownInteger);
                }
                break;
            }
            }
        }
    }
    if (int r = source.EndOfRecords(kFirstPass)) return r;
    if (keep && keep->store->finish() && source.SourceUnchanged()) {
        keep->count = read;
        keep->noteRanges(a);
        kept = std::move(keep);
    }
    return 0;
}

template <class Source> int KVDBConversion::WriteRecords(Source& source, const char* path) {
    using KVConversionPasses::inside;
    const KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    if (int r = CheckAttributeTypes()) return r;
    if (int r = OpenDataFile(path)) return r;
    if (kept && keptMatches() && source.SourceUnchanged()) return writeKept(source);
    kept.reset();
    if (int r = source.OpenSource(kSecondPass)) return r;
    int32_t count = 0;
    if (int r = source.CountRecords(kSecondPass, count)) return r;
    if (int r = WriteHeader(*dataStream(), count)) return r;

    const std::vector<ValueCodes> values = valueCodes();
    const bool weighted = frequencyIndex != -1;
    progressStep = count / 50 > 0 ? count / 50 : 1;
    for (int32_t record = 0; record < count; ++record) {
        int r = source.NextRecord();
        // The header already holds the count: a source that ends sooner is refused.
        if (r == kNoMoreRecords) return report(kSourceChanged);
        if (r) return r;
        if (source.RecordProgress(kSecondPass, record, count)) return kAborted;
        double weight = 1.0;
        if (weighted) {
            double w = 0;
            const ValueState s = source.ReadWeight(w);
            if (s == kBadValue) return report(kError);
            if (s == kValue) weight = w;
        }
        BeginRecord(weight);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t type = a.types[i];
            switch (type) {
            case kKVInteger: {
                int32_t v = 0;
                const ValueState s = source.ReadInteger(i, v);
                if (s == kBadValue) return report(kError);
                if (s == kValue && inside(*a.ranges[i], v))
                    PutCode(i, v);
                else
                    PutUnknown(i);
                break;
            }
            case kKVReal:
            case kKVDate:
            case kKVTime:
            case kKVDateTime: {
                double v = 0;
                const ValueState s = source.ReadReal(i, type, v);
                if (s == kBadValue) return report(kError);
                if (s == kValue && inside(*a.ranges[i], v))
                    PutReal(i, v);
                else
                    PutUnknown(i);
                break;
            }
            default: { // kKVSymbolic, kKVOrderedSymbolic
                const char* text = nullptr;
                size_t length = 0;
                const ValueState s = source.ReadText(i, text, length);
                if (s == kBadValue) return report(kError);
                int32_t code = kUnknownInteger;
                if (s == kValue && length) {
                    const int32_t found = values[static_cast<size_t>(i)].find(text, length);
                    if (found >= 0) code = found;
                }
                PutCode(i, code);
                break;
            }
            }
        }
        if (int w = EndRecord()) return w;
    }
    if (int r = source.EndOfRecords(kSecondPass)) return r;
    return CloseDataFile();
}

template <class Source> int KVDBConversion::writeKept(Source& source) {
    // The kept rows serve this pass only, read once: their memory goes to the records as they
    // are read. A pass run again reads the source again.
    const std::unique_ptr<Kept> rows = std::move(kept);
    const KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    const int32_t count = rows->count;

    // The code of each kept text, from the value lists as they are now.
    std::vector<std::vector<int32_t>> codes(static_cast<size_t>(n));
    {
        const std::vector<ValueCodes> values = valueCodes();
        for (int32_t i = 0; i < n; ++i) {
            if (!KVIsSymbolicType(a.types[i])) continue;
            for (const std::string& t : rows->texts[static_cast<size_t>(i)]) {
                const int32_t found = values[static_cast<size_t>(i)].find(t.data(), t.size());
                codes[static_cast<size_t>(i)].push_back(found >= 0 ? found : kUnknownInteger);
            }
        }
    }

    // What each object takes from a kept row, side by side, so that a record reads one list.
    KVDataFileWriter record(a);
    enum Kind { kWhole, kReal, kCode };
    struct Put {
        Kind kind;
        size_t from, to; // in a kept row and in a record
        double low, high;
        const int32_t* map;
        size_t mapped;
    };
    std::vector<Put> puts;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t type = a.types[i];
        const size_t k = static_cast<size_t>(i);
        Put put{kCode,           rows->offsets[k], static_cast<size_t>(record.offset(i)), 0, 0,
                codes[k].data(), codes[k].size()};
        if (!KVIsSymbolicType(type)) {
            put.kind = type == kKVInteger ? kWhole : kReal;
            put.low = (*a.ranges[i])[0];
            put.high = (*a.ranges[i])[1];
        }
        puts.push_back(put);
    }

    KVCaseStore& store = *rows->store;
    // While no value list changed its order and no range was narrowed, the rows are the
    // records: the kernel copies them.
    bool same = store.rowSize() == static_cast<size_t>(record.recordSize());
    for (int32_t i = 0; i < n && same; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (KVIsSymbolicType(a.types[i])) {
            for (size_t v = 0; v < codes[k].size() && same; ++v)
                same = codes[k][v] == static_cast<int32_t>(v);
        } else {
            same = a.ranges[i]->getCount() >= 2 && (*a.ranges[i])[0] == rows->lows[k] &&
                   (*a.ranges[i])[1] == rows->highs[k];
        }
    }
    progressStep = count / 50 > 0 ? count / 50 : 1;
    const int64_t bytes = static_cast<int64_t>(store.rowSize());
    // The rows' own file becomes the data file where it can, the header written in front of
    // them: the disk has been writing it since the first pass.
    if (same && store.lead() == record.headerSize() && store.rows() == count &&
        !KVCaseStore::s_keepApart && AdoptDataFile(store.descriptor())) {
        if (int r = WriteHeader(*dataStream(), count)) return r;
        if (int r = RecordsPlaced(int64_t{count} * bytes, 0)) return r;
        if (RecordsProgress(0, count, count)) return kAborted;
        return CloseDataFile();
    }
    if (int r = WriteHeader(*dataStream(), count)) return r;
    if (same) {
        const int64_t offset = RecordsOffset();
        if (offset < 0) return RecordsPlaced(0, EIO);
        constexpr int32_t kCopy = 65536;
        int32_t written = 0;
        while (written < count) {
            const int32_t part = std::min(count - written, kCopy);
            const int e = store.copyRows(written, part, dataDescriptor(), offset + written * bytes);
            if (e == KVCaseStore::kCannotCopy && written == 0) break;
            const int error = e == KVCaseStore::kCannotCopy ? EIO : e;
            if (int r = RecordsPlaced(int64_t{part} * bytes, error)) return r;
            if (RecordsProgress(written, part, count)) return kAborted;
            written += part;
        }
        if (written == count) return CloseDataFile();
    }
    store.rewind(true);
    // Records are built in place a block at a time, each from a record of unknowns weighing
    // 1, where only the values known are put.
    const size_t size = static_cast<size_t>(record.recordSize());
    const std::vector<unsigned char> blank(record.record(), record.record() + size);
    constexpr int32_t kBlock = 4096;
    std::vector<unsigned char> block(size * kBlock);
    for (int32_t written = 0; written < count;) {
        const int32_t end = std::min(count, written + kBlock);
        unsigned char* out = block.data();
        for (int32_t r = written; r < end; ++r, out += size) {
            const unsigned char* row = store.next();
            if (!row) return report(kError);
            if (source.RecordProgress(kSecondPass, r, count)) return kAborted;
            std::memcpy(out, blank.data(), size);
            if (rows->weighted) KVDataFileWriter::putDouble(out, Kept::get64(row));
            for (const Put& put : puts) {
                const unsigned char* at = row + put.from;
                switch (put.kind) {
                case kWhole: {
                    const int32_t v = Kept::get32(at);
                    if (v != kUnknownInteger && !(v < put.low || v > put.high))
                        KVDataFileWriter::putLong(out + put.to, v);
                    break;
                }
                case kReal: {
                    const double v = Kept::get64(at);
                    if (!std::isnan(v) && !(v < put.low || v > put.high))
                        KVDataFileWriter::putDouble(out + put.to, v);
                    break;
                }
                case kCode: {
                    const int32_t position = Kept::get32(at);
                    if (position >= 0 && static_cast<size_t>(position) < put.mapped)
                        KVDataFileWriter::putLong(out + put.to, put.map[position]);
                    break;
                }
                }
            }
        }
        if (int w = EndRecords(block.data(), end - written)) return w;
        written = end;
    }
    return CloseDataFile();
}
