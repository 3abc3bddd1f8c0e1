#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/KVAttributeArray.h"
#include "util/KVStrList.h"

class KVBinStream;

// Fixed values of the data file (extension vrd).
namespace KVDataFile {
inline constexpr char kTag[] = "VorelDKavod-Data-0100";
inline constexpr int32_t kTagLength = 21;
inline constexpr int32_t kByteOrder = 0x12345678;
inline constexpr int32_t kUnknownInteger = INT32_MIN;
inline constexpr unsigned char kUnknownReal[8] = {0xFF, 0xFF, 0xD1, 0, 0, 0, 0, 0};
inline constexpr char kAllRecordsName[] = "Enregistrements";

// The double whose bytes are the unknown-real marker.
double unknownReal();
// n bytes of the open file at offset, read on through short reads and interruptions; false
// when the file ends first or cannot be read.
bool readAt(int fd, int64_t offset, void* buf, size_t n);
// 4 for the types held as a long (0 to 2), 8 for the others.
inline int32_t fieldWidth(int32_t type) {
    return (type >= kKVSymbolic && type <= kKVInteger) ? 4 : 8;
}
} // namespace KVDataFile

// Writes a new data file: the header for a dictionary, one set of all records, then the
// records one by one. It refuses, before writing anything, what the reader would refuse:
// a name longer than a stream string may be, a type outside 0 to 6, or a file that would
// pass the 32-bit offset range. Positions in the header count from where the stream stood
// when begin was called.
class KVDataFileWriter {
public:
    enum Result {
        kOk = 0,
        kWriteFailed = 1,
        kNameTooLong = 3,
        kBadType = 4,
        kTooLarge = 5,
        kBadCount = 6, // a negative count, or writeRecord beyond the count given to begin
    };

    explicit KVDataFileWriter(const KVAttributeArray& dict);

    int32_t recordSize() const { return m_recordSize; }
    int32_t offset(int32_t object) const { return m_offsets[size_t(object)]; }
    // Offset of the first record once begin has succeeded.
    int32_t dataOffset() const { return m_dataOffset; }
    // The header's size, the offset of the first record when the header starts a file: known
    // before the count. -1 for a dictionary begin refuses.
    int64_t headerSize() const;

    int begin(KVBinStream& out, int32_t recordCount);

    // The record being built; every value starts unknown and the weight 1.0.
    void setWeight(double w) { putDouble(m_record.data(), w); }
    void setLong(int32_t object, int32_t v) { putLong(at(object), v); }
    void setDouble(int32_t object, double v) { putDouble(at(object), v); }
    void setUnknown(int32_t object) {
        if (KVDataFile::fieldWidth(m_types[size_t(object)]) == 4)
            putLong(at(object), KVDataFile::kUnknownInteger);
        else
            std::memcpy(at(object), KVDataFile::kUnknownReal, 8);
    }
    int writeRecord(KVBinStream& out);
    // For records built apart (a writer of the same dictionary each): the record built so far,
    // and a fresh one; then the records written one after the other.
    const unsigned char* record() const { return m_record.data(); }
    void clearRecord() { std::memcpy(m_record.data(), m_blank.data(), m_blank.size()); }
    int writeRecords(KVBinStream& out, const unsigned char* records, int32_t count);

    // Little-endian whatever the host.
    static void putLong(unsigned char* p, int32_t v) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &v, 4);
            return;
        }
        const auto u = static_cast<uint32_t>(v);
        p[0] = static_cast<unsigned char>(u);
        p[1] = static_cast<unsigned char>(u >> 8);
        p[2] = static_cast<unsigned char>(u >> 16);
        p[3] = static_cast<unsigned char>(u >> 24);
    }
    static void putDouble(unsigned char* p, double v) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &v, 8);
            return;
        }
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        putLong(p, static_cast<int32_t>(static_cast<uint32_t>(bits)));
        putLong(p + 4, static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)));
    }

private:
    // Where the header's list of sets starts and where the records start, for a header at
    // offset 0; a Result other than kOk for a dictionary that has no header.
    int layout(int64_t& headerEnd, int64_t& data) const;
    unsigned char* at(int32_t object) { return m_record.data() + m_offsets[size_t(object)]; }

    // Copies: the writer may outlive the caller's dictionary.
    KVStrList m_names;
    std::vector<int32_t> m_types;
    std::vector<int32_t> m_offsets;
    int32_t m_recordSize = 8;
    int32_t m_dataOffset = 0;
    int32_t m_recordCount = 0;
    int32_t m_written = 0;
    std::vector<unsigned char> m_record;
    std::vector<unsigned char> m_blank; // weight 1.0, every value unknown
};
