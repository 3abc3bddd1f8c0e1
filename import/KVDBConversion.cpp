#include "import/KVDBConversion.h"

#include <sys/stat.h>

#include <bit>
#include <cfloat>
#include <cstring>
#include <exception>
#include <new>

#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVError.h"
#include "data/KVMessageTables.h"
#include "import/KVDBImport.h"
#include "import/KVNewFile.h"

namespace {

const _KVErrMsg s_conversionErrors[] = {
    {1, "Data import has been aborted."},
    {2, "An error occured during data import."},
    {3, "An error occured while writing the new project."},
    {4, "The source changed while it was being imported.\nNo data file was written."},
    {5, "The data file would be larger than 2 GB.\nNo data file was written."},
    {6, "The data file cannot replace the source it is made from."},
    {7, "An object to import has no valid type."},
    {-1, nullptr},
};

const char kDataTag[] = "VorelDKavod-Data-0100";
const char kAllRecords[] = "Enregistrements";

inline int32_t valueSize(int32_t type) {
    return type >= 0 && type <= 2 ? 4 : 8;
}

inline void putLE32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline void putLE64(unsigned char* p, double d) {
    uint64_t v = std::bit_cast<uint64_t>(d);
    putLE32(p, static_cast<uint32_t>(v));
    putLE32(p + 4, static_cast<uint32_t>(v >> 32));
}

} // namespace

const _KVErrMsg* KVDBConversion::_sArrayError = s_conversionErrors;
static KVMessageTableRegistrar s_registerConversion("KVDBConversion",
                                                    &KVDBConversion::_sArrayError);

double KVDBConversion::unknownReal() {
    return std::bit_cast<double>(uint64_t{0x0000000000D1FFFFull});
}

KVDBConversion::KVDBConversion(KVDBImport* imp, KVProgressCallback callback, void* user,
                               KVError* error)
    : KVFailer(error), importer(imp), attributeArray(imp->getAttributeArray()),
      frequencyIndex(imp->getFrequency()), progress(callback), userData(user) {
    if (frequencyIndex != -1) {
        if (frequencyIndex >= 0 && frequencyIndex < importer->getAttCount())
            frequencyName = importer->getAttName(frequencyIndex);
        else
            frequencyIndex = -1; // an index past the objects names no column
        importer->setInclude(frequencyIndex, 0);
    }
    importer->removeExclude();
}

KVDBConversion::KVDBConversion(KVDBImport* imp, KVError* error)
    : KVFailer(error), importer(imp), attributeArray(imp->getAttributeArray()) {}

KVDBConversion::~KVDBConversion() = default;

int KVDBConversion::Progress(int percent) {
    if (!progress) return 0;
    return progress(percent, userData) == 0 ? 1 : 0;
}

int KVDBConversion::CreateDataFile(const char* path) {
    if (Progress(0)) return kAborted;
    int r;
    try {
        r = ImportData(path);
    } catch (const std::exception& e) {
        if (m_error) m_error->error(getErrorMessage(kError), e);
        r = kError;
    }
    if (r != 0)
        DiscardDataFile();
    else if (dataFile)
        r = CloseDataFile();
    return r;
}

void KVDBConversion::InitEmptyAttArray(int32_t n) {
    KVAttributeArray& a = *attributeArray;
    for (int32_t i = 0; i < n; ++i) {
        a.labels.add(a.names[i]);
        int32_t type = a.types[i];
        if (type < 0 || type > 6) continue;
        auto* range = new T_KVList<double>;
        if (type == 0 || type == 1) {
            a.ranges.add(range);
            a.valueNames.add(new KVStrList);
            a.valueLabels.add(new KVStrList);
            continue;
        }
        a.valueNames.add(new KVStrList);
        a.valueLabels.add(new KVStrList);
        double lowest, highest;
        switch (type) {
        case 2:
            lowest = 2147483647.0, highest = -2147483648.0;
            break;
        case 3:
            lowest = DBL_MAX, highest = -DBL_MAX;
            break;
        case 5:
            lowest = 86399.0 / 86400, highest = 0.0; // 23:59:59 and 00:00:00
            break;
        default:
            lowest = 2958465.0, highest = -657434.0; // 9999-12-31 and 0100-01-01
            break;
        }
        // Reversed on purpose: the first value seen sets both bounds.
        range->push(lowest);
        range->push(highest);
        a.ranges.add(range);
    }
}

int KVDBConversion::CheckAttributeTypes() {
    for (int32_t i = 0; i < attributeArray->types.getCount(); ++i) {
        int32_t type = attributeArray->types[i];
        if (type < 0 || type > 6) return report(kBadType);
    }
    return 0;
}

int KVDBConversion::WriteHeader(KVBinStream& out, int32_t records) {
    if (int r = CheckAttributeTypes()) return r;
    const KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    offsets.assign(static_cast<size_t>(n), 0);
    int32_t recordSize = 8;
    for (int32_t i = 0; i < n; ++i) {
        offsets[static_cast<size_t>(i)] = recordSize;
        recordSize += valueSize(a.types[i]);
    }
    record.assign(static_cast<size_t>(recordSize), 0);

    bool ok = out.writeTag(kDataTag) == 0 && out.write(int32_t{0x12345678}) == 0 &&
              out.write(kUnknownInteger) == 0 && out.write(unknownReal()) == 0 && out.write(n) == 0;
    for (int32_t i = 0; ok && i < n; ++i)
        ok = out.write(cstr(a.names[i])) == 0 && out.write(a.types[i]) == 0 &&
             out.write(offsets[static_cast<size_t>(i)]) == 0;
    int32_t position = 0;
    ok = ok && out.write(recordSize) == 0 && out.tell(position) == 0 &&
         out.write(static_cast<int32_t>(position + 4)) == 0;
    ok = ok && out.write(int32_t{1}) == 0 && out.write(cstr(kAllRecords)) == 0 &&
         out.write(records) == 0 && out.tell(position) == 0;
    if (ok) {
        const int64_t start = int64_t{position} + 8 + 4 * int64_t{n};
        const int64_t end = start + int64_t{records} * recordSize;
        // Offsets of the data file are 32 bits: never write one that would wrap.
        if (records < 0 || end > INT32_MAX) return report(kTooLarge);
        ok = out.write(static_cast<int32_t>(start)) == 0;
        for (int32_t i = 0; ok && i < n; ++i)
            ok = out.write(int32_t{-1}) == 0;
        ok = ok && out.write(static_cast<int32_t>(end)) == 0;
    }
    return ok ? 0 : report(kWriteError);
}

int KVDBConversion::WriteUnknown(KVBinStream& out, int32_t type) {
    int r = 0;
    if (type >= 0 && type <= 2)
        r = out.write(kUnknownInteger);
    else if (type >= 3 && type <= 6)
        r = out.write(unknownReal());
    return r ? report(kWriteError) : 0;
}

int KVDBConversion::ReplaceOrderedSymbolic(int i) {
    KVAttributeArray& a = *attributeArray;
    if (i < 0 || i >= a.types.getCount() || a.types[i] != 1) return 1;
    KVStrList* order = importer->getOrderValues(a.names[i]);
    if (!order) return 1;
    if (i < a.valueNames.getCount() && a.valueNames[i]->getCount() == 0) {
        *a.valueNames[i] = *order;
        *a.valueLabels[i] = *order;
    }
    return 0;
}

int KVDBConversion::OpenDataFile(const char* path) {
    DiscardDataFile();
    struct stat target, source;
    const char* sourcePath = importer->getOldDatabasePath();
    if (path && ::stat(path, &target) == 0 && sourcePath && ::stat(sourcePath, &source) == 0 &&
        target.st_dev == source.st_dev && target.st_ino == source.st_ino)
        return report(kSameAsSource);
    auto file = std::make_unique<KVNewFile>();
    if (!path || file->create(path) != 0) return report(kWriteError);
    dataFile = std::move(file);
    stream = std::make_unique<KVBinStream>(dataFile->stream());
    return 0;
}

int KVDBConversion::CloseDataFile() {
    if (!dataFile) return report(kWriteError);
    int e = dataFile->commit();
    stream.reset();
    dataFile.reset();
    return e ? report(kWriteError) : 0;
}

void KVDBConversion::DiscardDataFile() {
    stream.reset();
    dataFile.reset();
}

void KVDBConversion::BeginRecord(double weight) {
    putLE64(record.data(), weight);
}

void KVDBConversion::PutCode(int32_t object, int32_t value) {
    putLE32(record.data() + offsets[static_cast<size_t>(object)], static_cast<uint32_t>(value));
}

void KVDBConversion::PutReal(int32_t object, double value) {
    putLE64(record.data() + offsets[static_cast<size_t>(object)], value);
}

void KVDBConversion::PutUnknown(int32_t object) {
    if (valueSize(attributeArray->types[object]) == 4)
        PutCode(object, kUnknownInteger);
    else
        PutReal(object, unknownReal());
}

int KVDBConversion::EndRecord() {
    if (!stream || stream->writeBuf(record.data(), static_cast<int32_t>(record.size())) != 0)
        return report(kWriteError);
    return 0;
}

int KVDBConversion::RunFirstPass(const std::function<int()>& pass) {
    try {
        return pass();
    } catch (const std::exception& e) {
        if (m_error) m_error->error(getErrorMessage(kError), e);
        return kError;
    }
}

int KVDBConversion::RunSecondPass(const std::function<int()>& pass) {
    try {
        int r = pass();
        if (r) DiscardDataFile();
        return r;
    } catch (const std::exception& e) {
        DiscardDataFile();
        if (m_error) m_error->error(getErrorMessage(kError), e);
        return kError;
    }
}
