#include "data/KVDataFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "data/KVBinStream.h"

double KVDataFile::unknownReal() {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | kUnknownReal[i];
    return std::bit_cast<double>(bits);
}

KVDataFileWriter::KVDataFileWriter(const KVAttributeArray& dict) : m_dict(dict) {
    int64_t at = 8;
    for (int32_t i = 0; i < dict.getCount(); ++i) {
        m_offsets.push_back(static_cast<int32_t>(std::min<int64_t>(at, INT32_MAX)));
        at += KVDataFile::fieldWidth(dict.getType(i));
    }
    m_recordSize = static_cast<int32_t>(std::min<int64_t>(at, INT32_MAX));
    m_record.resize(size_t(m_recordSize));
    resetRecord();
}

int KVDataFileWriter::begin(KVBinStream& out, int32_t recordCount) {
    const int32_t n = m_dict.getCount();
    if (recordCount < 0) return kBadCount;
    int64_t headerEnd = KVDataFile::kTagLength + 4 + 4 + 8 + 4;
    for (int32_t i = 0; i < n; ++i) {
        int32_t type = m_dict.getType(i);
        if (type < 0 || type > 6) return kBadType;
        size_t len = std::strlen(m_dict.getName(i));
        if (len > size_t(KVBinStream::kMaxString)) return kNameTooLong;
        headerEnd += 4 + int64_t(len) + 1 + 4 + 4;
    }
    headerEnd += 4 + 4;
    int64_t data = headerEnd + 4 + 4 + int64_t(sizeof KVDataFile::kAllRecordsName) + 4 + 4 +
                   4 * int64_t(n) + 4;
    int64_t end = data + int64_t(recordCount) * m_recordSize;
    if (int64_t(m_recordSize) >= INT32_MAX || end > INT32_MAX) return kTooLarge;

    m_dataOffset = static_cast<int32_t>(data);
    m_recordCount = recordCount;
    m_written = 0;
    if (out.writeTag(KVDataFile::kTag) || out.write(KVDataFile::kByteOrder) ||
        out.write(KVDataFile::kUnknownInteger) || out.writeBuf(KVDataFile::kUnknownReal, 8) ||
        out.write(n))
        return kWriteFailed;
    for (int32_t i = 0; i < n; ++i) {
        if (out.write(cstr(m_dict.getName(i))) || out.write(m_dict.getType(i)) ||
            out.write(m_offsets[size_t(i)]))
            return kWriteFailed;
    }
    if (out.write(m_recordSize) || out.write(static_cast<int32_t>(headerEnd)) ||
        out.write(int32_t(1)) || out.write(cstr(KVDataFile::kAllRecordsName)) ||
        out.write(recordCount) || out.write(m_dataOffset))
        return kWriteFailed;
    for (int32_t i = 0; i < n; ++i)
        if (out.write(int32_t(-1))) return kWriteFailed;
    if (out.write(static_cast<int32_t>(end))) return kWriteFailed;
    return kOk;
}

void KVDataFileWriter::resetRecord() {
    setWeight(1.0);
    for (int32_t i = 0; i < m_dict.getCount(); ++i)
        setUnknown(i);
}

namespace {
void putDouble(unsigned char* p, double v) {
    uint64_t bits = std::bit_cast<uint64_t>(v);
    for (int k = 0; k < 8; ++k)
        p[k] = static_cast<unsigned char>(bits >> (8 * k));
}
} // namespace

void KVDataFileWriter::setWeight(double w) {
    putDouble(m_record.data(), w);
}

void KVDataFileWriter::setLong(int32_t object, int32_t v) {
    unsigned char* p = m_record.data() + m_offsets[size_t(object)];
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<unsigned char>(uint32_t(v) >> (8 * k));
}

void KVDataFileWriter::setDouble(int32_t object, double v) {
    putDouble(m_record.data() + m_offsets[size_t(object)], v);
}

void KVDataFileWriter::setUnknown(int32_t object) {
    if (KVDataFile::fieldWidth(m_dict.getType(object)) == 4)
        setLong(object, KVDataFile::kUnknownInteger);
    else
        std::memcpy(m_record.data() + m_offsets[size_t(object)], KVDataFile::kUnknownReal, 8);
}

int KVDataFileWriter::writeRecord(KVBinStream& out) {
    if (m_written >= m_recordCount) return kBadCount;
    if (out.writeBuf(m_record.data(), m_recordSize)) return kWriteFailed;
    ++m_written;
    resetRecord();
    return kOk;
}
