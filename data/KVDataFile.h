#pragma once

#include <cstdint>
#include <vector>

#include "data/KVAttributeArray.h"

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
// 4 for the types held as a long (0 to 2), 8 for the others.
inline int32_t fieldWidth(int32_t type) {
    return (type >= 0 && type <= 2) ? 4 : 8;
}
} // namespace KVDataFile

// Writes a new data file: the header for a dictionary, one set of all records, then the
// records one by one. It refuses, before writing anything, what the reader would refuse:
// a name longer than a stream string may be, a type outside 0 to 6, or a file that would
// pass the 32-bit offset range.
class KVDataFileWriter {
public:
    enum Result {
        kOk = 0,
        kWriteFailed = 1,
        kNameTooLong = 3,
        kBadType = 4,
        kTooLarge = 5,
        kBadCount = 6, // writeRecord beyond the count given to begin
    };

    explicit KVDataFileWriter(const KVAttributeArray& dict);

    int32_t recordSize() const { return m_recordSize; }
    int32_t offset(int32_t object) const { return m_offsets[size_t(object)]; }
    // Offset of the first record once begin has succeeded.
    int32_t dataOffset() const { return m_dataOffset; }

    int begin(KVBinStream& out, int32_t recordCount);

    // The record being built; every value starts unknown and the weight 1.0.
    void setWeight(double w);
    void setLong(int32_t object, int32_t v);
    void setDouble(int32_t object, double v);
    void setUnknown(int32_t object);
    int writeRecord(KVBinStream& out);

private:
    void resetRecord();

    KVAttributeArray m_dict; // a copy: the writer may outlive the caller's dictionary
    std::vector<int32_t> m_offsets;
    int32_t m_recordSize = 8;
    int32_t m_dataOffset = 0;
    int32_t m_recordCount = 0;
    int32_t m_written = 0;
    std::vector<unsigned char> m_record;
};
