/*
 * Turns fixed-width lines into the engine's records in two readings of the file, each split by
 * KVForEachWindow into ranges that worker threads fill as LinePart. scanLines gathers per object
 * what range and distinct later answer from, and keeps the layout, the file stamp and the record
 * count. writeLines relies on all three: it computes each part's place from the count of records
 * before it. ImportData takes this road after a completed first pass over an unchanged file;
 * otherwise, as with a database of another kind, the base class does the work.
 */
#include "import/dao/KVFixedTextConversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "data/KVAttributeArray.h"
#include "data/KVDataFile.h"
#include "engine/KVIndWorkers.h"
#include "import/KVConversionPasses.h"
#include "import/KVValueIndex.h"
#include "import/dao/KVDaoImport.h"
#include "import/text/KVTextRanges.h"

// What the first pass found of one object, in all the file or in one range of it.
struct KVFixedTextConversion::Gathered {
    // Index into layout.columns and also into the list of column starts that scanLines builds
    // beside it.
    size_t column = 0;
    int32_t type = 0;
    // symbolic and engine choose one of three ways to gather: distinct values, a range of
    // KVDaoVariant, or a range of doubles. They are set once per object, and restart leaves them
    // alone.
    bool symbolic = false;
    // A field of numbers or dates: its lowest and highest value in the engine's order.
    bool engine = false;
    // Null stands for no value met yet.
    KVDaoVariant lowest = KVDaoVariant::null(), highest = KVDaoVariant::null();
    // Else the lowest and highest value read as the object's type.
    bool seen = false;
    // Without meaning until seen is true; restart does not reset them.
    double low = 0, high = 0;
    // The distinct values in the order first met, texts merged ignoring case.
    KVValueIndex texts;
    // Values that are not text; the set serves to recognise repeats, while values keeps the order.
    std::set<KVDaoVariant, KVDaoValueOrder> others;
    // The spelling first met is the one kept: texts b, a, B leave b and a here.
    std::vector<KVDaoVariant> values;

    // Takes a value of the file's, false when it was not new.
    bool distinct(const KVDaoVariant& v) {
        // Text and other values are looked up in separate indexes, so a text never compares with a
        // number.
        bool added = false;
        if (v.type == KVDaoVariant::kText)
            texts.insert(v.s.data(), v.s.size(), &added);
        else
            added = others.insert(v).second;
        if (added) values.push_back(v);
        return added;
    }
    // A null end is passed over, so merging a part that met no value leaves the range as it was.
    void widen(const KVDaoVariant& lo, const KVDaoVariant& hi) {
        const KVDaoValueOrder less;
        if (!lo.isNull() && (lowest.isNull() || less(lo, lowest))) lowest = lo;
        if (!hi.isNull() && (highest.isNull() || less(highest, hi))) highest = hi;
    }
    // The first call takes both ends whatever they are; without seen, a column of values above 0
    // would keep 0 as its lowest.
    void widen(double lo, double hi) {
        if (!seen || lo < low) low = lo;
        if (!seen || hi > high) high = hi;
        seen = true;
    }
    // Clears what was found but not what describes the object (column, type, symbolic, engine).
    void restart() {
        lowest = highest = KVDaoVariant::null();
        seen = false;
        texts.clear();
        others.clear();
        values.clear();
    }
};

namespace {

// What one range of lines gave a pass.
struct LinePart {
    // The worker just notes the long line here; merge is what throws for it.
    bool tooLong = false;
    int32_t records = 0;
    int64_t end = 0; // offset past the range in the file
    std::vector<KVFixedTextConversion::Gathered> objects;
    // Finished records back to back. They must stay untouched until the window is placed, because
    // PlacedRows points at them.
    std::vector<unsigned char> rows;
    // Made at the part's first range and used again for later ones; one per part, so threads share
    // no record buffer.
    std::unique_ptr<KVDataFileWriter> builder;
    cstr text;
};

// The longest line read, without its LF: a window always holds one, on any thread count.
constexpr size_t kLongestLine = KVTextWindows::kPieceBytes - 1;

// The next line of [at, end) as the table's rows read it: without its LF and a CR before
// it, empty lines passed over; false at the end, or at a line longer than the longest
// (tooLong).
bool nextLine(const char*& at, const char* end, const char*& line, size_t& length, bool& tooLong) {
    // The bytes "ab\r\n\r\ncd" give ab, then cd: the middle line is a lone CR, has length 0 once
    // that is dropped, and is passed over. A last line without LF is still returned.
    while (at < end) {
        const void* lf = std::memchr(at, '\n', static_cast<size_t>(end - at));
        const char* stop = lf ? static_cast<const char*>(lf) : end;
        line = at;
        length = static_cast<size_t>(stop - at);
        at = lf ? stop + 1 : end;
        // Tested before the CR is dropped, so a CR counts towards the limit.
        if (length > kLongestLine) {
            tooLong = true;
            return false;
        }
        if (length && line[length - 1] == '\r') --length;
        if (length) return true;
    }
    return false;
}

// A range that is not the file's end holds whole lines only, unless a line is longer than
// a window.
bool cutShort(const KVTextWindows::Chunk& chunk) {
    // An empty range before the file's end counts as cut short too, and testing for it first keeps
    // end[-1] from reading before the range.
    return !chunk.last && (chunk.end == chunk.begin || chunk.end[-1] != '\n');
}

// Closes the file on every way out, exceptions included. It cannot be copied, since two owners
// would close the same descriptor. A failed open leaves fd negative, which the callers test.
struct Descriptor {
    int fd;
    explicit Descriptor(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// Device and inode tell a file put in the old one's place; size and modification time, to the
// nanosecond, tell one rewritten where it stood.
bool sameStamp(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Columns are compared by position, since the first pass's results are tied to the order of the
// columns, and a changed width moves the start of each column after it.
bool sameLayout(const KVDaoFixedTextDatabase::Layout& a, const KVDaoFixedTextDatabase::Layout& b) {
    if (a.file != b.file || a.namesLine != b.namesLine || a.decimal != b.decimal ||
        a.columns.size() != b.columns.size())
        return false;
    for (size_t k = 0; k < a.columns.size(); ++k)
        if (a.columns[k].name != b.columns[k].name || a.columns[k].type != b.columns[k].type ||
            a.columns[k].width != b.columns[k].width)
            return false;
    return true;
}

} // namespace

KVFixedTextConversion::KVFixedTextConversion(KVDaoImport* imp, KVProgressCallback callback,
                                             void* user, KVError* error)
    : KVDaoConversion(imp, callback, user, error) {}

KVFixedTextConversion::~KVFixedTextConversion() = default;

int KVFixedTextConversion::CompleteAttributeArray() {
    // Cleared before anything can fail, so a pass that stops midway or goes to the base class
    // leaves no results that ImportData, range or distinct would take for complete.
    counted = false;
    fixed = dynamic_cast<KVDaoFixedTextDatabase*>(database);
    // Another backend put in the folder's place reads through the data-access passes.
    if (!fixed) return KVDaoConversion::CompleteAttributeArray();
    return RunFirstPass([this] { return scanLines(); });
}

int KVFixedTextConversion::ImportData(const char* path) {
    bool same = false;
    // counted is set when scanLines has read the whole file; fixed must be tested as well because
    // its layout is asked for below.
    if (fixed && counted) {
        // The file and its layout as the first pass read them, else the records are read
        // again the data-access way, which counts them again.
        try {
            struct stat now;
            same = ::stat(layout.file.c_str(), &now) == 0 && sameStamp(now, stamp) &&
                   sameLayout(fixed->GetLayout(tableDef->GetName()), layout);
        } catch (const KVDaoException&) {
            // A layout that cannot be read again is treated as a changed one, not as an error of
            // the import.
            same = false;
        }
    }
    if (!same) return KVDaoConversion::ImportData(path);
    return RunSecondPass([this, path] { return writeLines(path); });
}

// The number the index gives the name is used as the position in layout.columns. A name it does
// not find throws, so callers need not test the result.
size_t KVFixedTextConversion::columnOf(const char* name) const {
    KVValueIndex names;
    for (const KVDaoFixedTextDatabase::Column& c : layout.columns)
        names.insert(c.name.data(), c.name.size());
    const int32_t at = names.find(name, std::strlen(name));
    if (at >= 0) return static_cast<size_t>(at);
    throw KVDaoException("The table " + tableDef->GetName() + " has no field named " +
                         std::string(name) + ".");
}

void KVFixedTextConversion::cannotRead() const {
    throw KVDaoException("The file " + layout.file + " cannot be read.", layout.file);
}

void KVFixedTextConversion::lineTooLong() const {
    throw KVDaoException("The file " + layout.file + " has a line longer than " +
                             std::to_string(kLongestLine) + " bytes.",
                         layout.file);
}

// Returns the offset of the first byte after the names line, or 0 when the layout has none. pread
// takes its own offset, so the descriptor's position does not move.
int64_t KVFixedTextConversion::recordsStart(int fd) const {
    if (!layout.namesLine) return 0;
    // The names line is the first line, whatever it holds.
    char block[65536];
    for (int64_t at = 0;;) {
        const ssize_t n = ::pread(fd, block, sizeof block, at);
        // An interrupted read is repeated at the same offset; at has not moved yet.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) cannotRead();
        // A names line without LF reaches the file's end: the records start there, and so there
        // are none.
        if (n == 0) return at;
        // With the LF at index 10 of a second full block, the result is 65536 + 10 + 1 = 65547.
        if (const void* lf = std::memchr(block, '\n', static_cast<size_t>(n)))
            return at + (static_cast<const char*>(lf) - block) + 1;
        at += n;
    }
}

// Reads the whole file once, then has the objects completed from what was gathered. A nonzero
// return is a stop or an error and leaves counted false.
int KVFixedTextConversion::scanLines() {
    if (Progress(0)) return kAborted;
    if (int r = CheckAttributeTypes()) return r;
    if (!tableDef->IsOpen()) throw KVDaoException("No table is open.");
    layout = fixed->GetLayout(tableDef->GetName());
    KVAttributeArray& a = *attributeArray;
    // Objects that already have value names were completed earlier and are not gathered. With 5
    // names and 2 of them completed, objects 2, 3 and 4 become gathered 0, 1 and 2; range and
    // distinct subtract the same number.
    firstGathered = a.valueNames.getCount();
    const int32_t n = a.names.getCount();
    gathered.clear();
    for (int32_t i = firstGathered; i < n; ++i) {
        Gathered g;
        g.column = columnOf(a.names[i]);
        g.type = a.types[i];
        g.symbolic = KVIsSymbolicType(g.type);
        g.engine = !g.symbolic && EngineRange(g.type, tableDef->GetFieldType(a.names[i]));
        gathered.push_back(std::move(g));
    }
    // Where each column begins in a line, as the sum of the widths before it: widths 5, 3 and 8
    // give 0, 5 and 8.
    std::vector<size_t> starts;
    size_t width = 0;
    for (const KVDaoFixedTextDatabase::Column& c : layout.columns) {
        starts.push_back(width);
        width += static_cast<size_t>(c.width);
    }

    Descriptor file(layout.file);
    // The stamp is taken from the open descriptor, not the path, so it describes the very file
    // that is read below.
    if (file.fd < 0 || ::fstat(file.fd, &stamp) != 0)
        throw KVDaoException("The file " + layout.file + " cannot be opened.", layout.file);
    const int64_t total = stamp.st_size;
    KVIndWorkers workers(threadCount > 0 ? threadCount : KVIndWorkers::machineThreads());
    const KVLineEnds ends;
    KVTextWindows windows(file.fd, recordsStart(file.fd), total, ends, workers);
    std::vector<LinePart> parts;

    // Runs on the worker threads. It writes to its own part alone, and reads from gathered the
    // fields that merge never changes, so it needs no lock.
    auto scan = [&](const KVTextWindows::Chunk& chunk, LinePart& part) {
        part.records = 0;
        part.end = chunk.offset + (chunk.end - chunk.begin);
        // resize leaves objects of an earlier range as they are, hence the restart of each one;
        // otherwise old values would be merged again.
        part.objects.resize(gathered.size());
        for (Gathered& g : part.objects)
            g.restart();
        part.tooLong = cutShort(chunk);
        if (part.tooLong) return;
        const char* at = chunk.begin;
        const char* line;
        size_t length;
        const KVDaoValueOrder less;
        while (nextLine(at, chunk.end, line, length, part.tooLong)) {
            // Counted before the fields are looked at: a line whose fields are all null is still a
            // record.
            ++part.records;
            for (size_t j = 0; j < gathered.size(); ++j) {
                const Gathered& object = gathered[j];
                Gathered& here = part.objects[j];
                KVDaoVariant v = KVDaoFixedTextDatabase::FieldValue(
                    layout, layout.columns[object.column], line, length, starts[object.column]);
                // A null field adds neither a distinct value nor an end of the range.
                if (v.isNull()) continue;
                if (object.symbolic) {
                    here.distinct(v);
                } else if (object.engine) {
                    if (here.lowest.isNull() || less(v, here.lowest)) here.lowest = v;
                    if (here.highest.isNull() || less(here.highest, v)) here.highest = v;
                } else {
                    double d;
                    // A value that does not convert to the object's type is left out of the range,
                    // without stopping the pass.
                    if (Convert(object.type, d, v, 0) == 0) here.widen(d, d);
                }
            }
        }
    };
    int64_t reported = 0;
    caseCount = 0;
    // Declared to return int for KVForEachWindow, though cannotRead throws and the error number is
    // not used.
    auto readError = [this](int) -> int { cannotRead(); };
    auto merge = [&](LinePart& part) -> int {
        if (part.tooLong) lineTooLong();
        // Written as a subtraction because the sum could overflow: at 2147483000 records there is
        // room for 647 more.
        if (part.records > INT32_MAX - caseCount) return report(kTooLarge);
        caseCount += part.records;
        for (size_t j = 0; j < gathered.size(); ++j) {
            Gathered& all = gathered[j];
            const Gathered& here = part.objects[j];
            if (all.symbolic) {
                // Going through the part's values in their order keeps the first-met order over
                // the whole file: x, y followed by Y, z gives x, y, z.
                for (const KVDaoVariant& v : here.values)
                    all.distinct(v);
            } else if (all.engine) {
                all.widen(here.lowest, here.highest);
            } else if (here.seen) {
                all.widen(here.low, here.high);
            }
        }
        // The file's share read, by fiftieths.
        if (total > 0 && part.end - reported >= total / 50) {
            // In a file of 5000 bytes the step is 100: a part ending at 250 is reported as 250 *
            // 100 / 5000 = 5 percent, and the next report waits for 350 unless one falls due by
            // ProgressDueNow.
            reported = part.end;
            if (Progress(static_cast<int>(reported * 100 / total))) return kAborted;
        } else if (ProgressDueNow()) {
            return kAborted;
        }
        return 0;
    };
    // The last argument is the step after a window's merges; this pass has nothing to write, so it
    // does nothing.
    const int scanned =
        KVForEachWindow(windows, workers, parts, scan, readError, merge, [](size_t) { return 0; });
    if (scanned) return scanned;
    // Set before completeObjects, because range and distinct answer from gathered only once it is
    // true.
    counted = true;
    return completeObjects(false);
}

// Answers from the first pass without another reading. Objects completed before it, or any object
// when no count was finished, go to the base class.
void KVFixedTextConversion::range(int32_t i, KVDaoVariant& lowest, KVDaoVariant& highest) {
    const size_t j = static_cast<size_t>(i - firstGathered);
    if (!counted || i < firstGathered || j >= gathered.size())
        return KVDaoConversion::range(i, lowest, highest);
    const Gathered& g = gathered[j];
    if (g.engine) {
        lowest = g.lowest;
        highest = g.highest;
        return;
    }
    // low and high are plain doubles, so the variant has to say again whether they are numbers or
    // dates.
    const int32_t variantType =
        g.type == kKVInteger || g.type == kKVReal ? KVDaoVariant::kDouble : KVDaoVariant::kDate;
    // An object without a single usable value gets null for both ends.
    lowest = g.seen ? KVDaoVariant::real(g.low, variantType) : KVDaoVariant::null();
    highest = g.seen ? KVDaoVariant::real(g.high, variantType) : KVDaoVariant::null();
}

// Hands over an object's values once: they are moved out and the object is cleared, so a second
// call would list nothing.
void KVFixedTextConversion::distinct(int32_t i, KVStrList& names, KVStrList* labels) {
    const size_t j = static_cast<size_t>(i - firstGathered);
    if (!counted || i < firstGathered || j >= gathered.size())
        return KVDaoConversion::distinct(i, names, labels);
    std::vector<std::vector<KVDaoVariant>> rows;
    // ListDistinct reads a recordset, so each value becomes a row of one column.
    for (KVDaoVariant& v : gathered[j].values)
        rows.push_back({std::move(v)});
    gathered[j].restart();
    KVDaoMemoryRecordset values(std::move(rows));
    KVDaoImport::ListDistinct(values, names, labels);
}

// Writes the header with the first pass's count, then reads the lines again and puts each part's
// records at a computed offset. Reading and writing use the layout and file size kept by
// scanLines.
int KVFixedTextConversion::writeLines(const char* path) {
    using KVConversionPasses::inside;
    if (int r = CheckAttributeTypes()) return r;
    if (!tableDef->IsOpen()) throw KVDaoException("No table is open.");
    const KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    const size_t objects = static_cast<size_t>(n);
    // Each record is checked against the ranges and coded through the value names, so both must be
    // there for all objects.
    if (a.ranges.getCount() < n || a.valueNames.getCount() < n)
        throw KVDaoException("The objects were not completed before the records were read.");
    std::vector<size_t> starts;
    size_t width = 0;
    for (const KVDaoFixedTextDatabase::Column& c : layout.columns) {
        starts.push_back(width);
        width += static_cast<size_t>(c.width);
    }
    // Columns and types are looked up once here, not again for each record.
    std::vector<size_t> columns(objects);
    std::vector<int32_t> types(objects);
    for (int32_t i = 0; i < n; ++i) {
        columns[static_cast<size_t>(i)] = columnOf(a.names[i]);
        types[static_cast<size_t>(i)] = a.types[i];
    }
    const bool weighted = frequencyIndex != -1;
    // The 0 is a filler: the workers read weightColumn only when weighted is true.
    const size_t weightColumn = weighted ? columnOf(frequencyName) : 0;

    if (int r = OpenDataFile(path)) return r;
    const int32_t count = caseCount;
    if (int r = WriteHeader(*dataStream(), count)) return r;
    const std::vector<ValueCodes> codes = valueCodes();
    // At least 1: 1000 records give a step of 20, while 30 records would give 0.
    progressStep = count / 50 > 0 ? count / 50 : 1;

    Descriptor file(layout.file);
    if (file.fd < 0)
        throw KVDaoException("The file " + layout.file + " cannot be opened.", layout.file);
    KVIndWorkers workers(threadCount > 0 ? threadCount : KVIndWorkers::machineThreads());
    const KVLineEnds ends;
    KVTextWindows windows(file.fd, recordsStart(file.fd), stamp.st_size, ends, workers);
    std::vector<LinePart> parts;

    // Runs on the worker threads and builds the records of one range in its part's rows; nothing
    // reaches the file from here.
    auto write = [&](const KVTextWindows::Chunk& chunk, LinePart& part) {
        part.records = 0;
        part.rows.clear();
        part.tooLong = cutShort(chunk);
        if (part.tooLong) return;
        if (!part.builder) part.builder = std::make_unique<KVDataFileWriter>(a);
        KVDataFileWriter& record = *part.builder;
        const size_t size = static_cast<size_t>(record.recordSize());
        auto field = [&](size_t column, const char* line, size_t length) {
            return KVDaoFixedTextDatabase::FieldValue(layout, layout.columns[column], line, length,
                                                      starts[column]);
        };
        const char* at = chunk.begin;
        const char* line;
        size_t length;
        while (nextLine(at, chunk.end, line, length, part.tooLong)) {
            record.setWeight(weighted ? WeightOf(field(weightColumn, line, length)) : 1.0);
            for (size_t k = 0; k < objects; ++k) {
                const int32_t i = static_cast<int32_t>(k);
                const KVDaoVariant v = field(columns[k], line, length);
                switch (types[k]) {
                case kKVInteger: {
                    int32_t x = 0;
                    // A field that holds no integer and an integer outside the object's range both
                    // end as unknown; the record itself is kept.
                    if (IntegerOf(v, x) == kValue && inside(*a.ranges[i], x))
                        record.setLong(i, x);
                    else
                        record.setUnknown(i);
                    break;
                }
                case kKVReal:
                case kKVDate:
                case kKVTime:
                case kKVDateTime: {
                    double d = 0;
                    // The same rule for reals, dates and times, with the object's type passed on
                    // to RealOf.
                    if (RealOf(v, types[k], d) == kValue && inside(*a.ranges[i], d))
                        record.setDouble(i, d);
                    else
                        record.setUnknown(i);
                    break;
                }
                default: { // kKVSymbolic, kKVOrderedSymbolic
                    int32_t code = kUnknownInteger;
                    // An empty text, or one not among the object's value names, keeps the unknown
                    // code.
                    if (TextOf(v, part.text) == kValue && *part.text.c()) {
                        const int32_t found = codes[k].find(part.text, std::strlen(part.text));
                        if (found >= 0) code = found;
                    }
                    record.setLong(i, code);
                    break;
                }
                }
            }
            // The record is copied out because the builder is used for the next line, and cleared
            // so that nothing carries over to it.
            part.rows.insert(part.rows.end(), record.record(), record.record() + size);
            record.clearRecord();
            ++part.records;
        }
    };

    const int64_t offset = RecordsOffset();
    if (offset < 0) return RecordsPlaced(0, EIO);
    // A writer made just to ask its record size; it is built from the same attributes as the
    // parts' builders, so the sizes agree.
    const int64_t recordSize = KVDataFileWriter(a).recordSize();
    std::vector<PlacedRows> places;
    int32_t written = 0;
    auto readError = [this](int) -> int { cannotRead(); };
    auto merge = [&](LinePart& part) -> int {
        if (part.tooLong) lineTooLong();
        // The header holds the first pass's count: a longer file is refused.
        if (part.records > count - written) return report(kSourceChanged);
        if (RecordsProgress(written, part.records, count)) return kAborted;
        // With records from offset 1000, 40 bytes each and 250 already given places, this part
        // goes to 1000 + 250 * 40 = 11000. The product is taken in 64 bits, as a large file passes
        // the 32-bit range.
        places.push_back({offset + int64_t{written} * recordSize, &part.rows});
        written += part.records;
        return 0;
    };
    // Writes out the parts merged since the last call, then empties the list so that no part is
    // placed twice.
    auto place = [&](size_t) {
        const int r = PlaceWindow(places);
        places.clear();
        return r;
    };
    if (int r = KVForEachWindow(windows, workers, parts, write, readError, merge, place)) return r;
    // And so is a shorter one.
    if (written < count) return report(kSourceChanged);
    // Reached only when the records written equal the count in the header.
    return CloseDataFile();
}
