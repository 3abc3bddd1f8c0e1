/*
 * Lays out and writes a data file in one forward pass, and reads byte ranges back at given
 * offsets. The constructor turns the dictionary into field offsets and a blank record; layout then
 * finds the header's positions by arithmetic, so begin can write offsets that point ahead without
 * seeking back. begin must come before the records: it sets the count that writeRecord and
 * writeRecords use up through m_written, and until then they refuse.
 */
#include "data/KVDataFile.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>

#include "data/KVBinStream.h"

double KVDataFile::unknownReal() {
    // Byte 7 goes in first and ends up highest, so the marker is read as little-endian on any
    // host.
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | kUnknownReal[i];
    return std::bit_cast<double>(bits);
}

bool KVDataFile::readAt(int fd, int64_t offset, void* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r =
            pread(fd, static_cast<char*>(buf) + done, n - done, offset + int64_t(done));
        if (r < 0 && errno == EINTR) continue;
        // Zero means the end of the file. On false the buffer may already be partly filled.
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

KVDataFileWriter::KVDataFileWriter(const KVAttributeArray& dict) : m_names(dict.names) {
    // The weight takes the first 8 bytes of a record. Types 0 and 3 then lie at 8 and 12 in a
    // record of 20 bytes, so a double need not be aligned and is copied in bytewise.
    int64_t at = 8;
    for (int32_t i = 0; i < dict.getCount(); ++i) {
        m_types.push_back(dict.getType(i));
        m_offsets.push_back(static_cast<int32_t>(std::min<int64_t>(at, INT32_MAX)));
        at += KVDataFile::fieldWidth(dict.getType(i));
    }
    // A size past the range is held at INT32_MAX, the value begin refuses.
    m_recordSize = static_cast<int32_t>(std::min<int64_t>(at, INT32_MAX));
    m_record.resize(size_t(m_recordSize));
    setWeight(1.0);
    for (int32_t i = 0; i < dict.getCount(); ++i)
        setUnknown(i);
    m_blank = m_record;
}

// With no attributes headerEnd is 41 + 8 = 49 and data 49 + 36 = 85. An attribute named Age adds
// 16 to the first and 20 to the second, as it also needs a sorted offset in the set's entry.
int KVDataFileWriter::layout(int64_t& headerEnd, int64_t& data) const {
    const auto n = static_cast<int32_t>(m_types.size());
    headerEnd = KVDataFile::kTagLength + 4 + 4 + 8 + 4;
    for (int32_t i = 0; i < n; ++i) {
        int32_t type = m_types[size_t(i)];
        if (type < kKVSymbolic || type > kKVDateTime) return kBadType;
        size_t len = std::strlen(m_names[i]);
        if (len > size_t(KVBinStream::kMaxString)) return kNameTooLong;
        headerEnd += 4 + int64_t(len) + 1 + 4 + 4;
    }
    headerEnd += 4 + 4;
    data = headerEnd + 4 + 4 + int64_t(sizeof KVDataFile::kAllRecordsName) + 4 + 4 +
           4 * int64_t(n) + 4;
    return kOk;
}

int64_t KVDataFileWriter::headerSize() const {
    int64_t headerEnd = 0, data = 0;
    return layout(headerEnd, data) == kOk ? data : -1;
}

int KVDataFileWriter::begin(KVBinStream& out, int32_t recordCount) {
    const auto n = static_cast<int32_t>(m_types.size());
    if (recordCount < 0) return kBadCount;
    int64_t headerEnd = 0, data = 0;
    if (const int r = layout(headerEnd, data); r != kOk) return r;
    int32_t start = 0;
    if (out.tell(start)) return kWriteFailed;
    headerEnd += start;
    data += start;
    int64_t end = data + int64_t(recordCount) * m_recordSize;
    // The record size is tested by itself because with no records the end would not show that it
    // was cut to the limit.
    if (int64_t(m_recordSize) >= INT32_MAX || end > INT32_MAX) return kTooLarge;

    m_dataOffset = static_cast<int32_t>(data);
    m_recordCount = recordCount;
    m_written = 0;
    if (out.writeTag(KVDataFile::kTag) || out.write(KVDataFile::kByteOrder) ||
        out.write(KVDataFile::kUnknownInteger) || out.writeBuf(KVDataFile::kUnknownReal, 8) ||
        out.write(n))
        return kWriteFailed;
    for (int32_t i = 0; i < n; ++i) {
        if (out.write(cstr(m_names[i])) || out.write(m_types[size_t(i)]) ||
            out.write(m_offsets[size_t(i)]))
            return kWriteFailed;
    }
    if (out.write(m_recordSize) || out.write(static_cast<int32_t>(headerEnd)) ||
        out.write(int32_t(1)) || out.write(cstr(KVDataFile::kAllRecordsName)) ||
        out.write(recordCount) || out.write(m_dataOffset))
        return kWriteFailed;
    // The same -1 that addExampleSet gives a new set's sorted offsets.
    for (int32_t i = 0; i < n; ++i)
        if (out.write(int32_t(-1))) return kWriteFailed;
    if (out.write(static_cast<int32_t>(end))) return kWriteFailed;
    return kOk;
}

int KVDataFileWriter::writeRecords(KVBinStream& out, const unsigned char* records, int32_t count) {
    // Comparing with what is left avoids a sum that could overflow.
    if (count < 0 || count > m_recordCount - m_written) return kBadCount;
    // The file's records fit in 2 GB (begin), so these do too.
    if (count && out.writeBuf(records, static_cast<int32_t>(int64_t{count} * m_recordSize)))
        return kWriteFailed;
    m_written += count;
    return kOk;
}

int KVDataFileWriter::writeRecord(KVBinStream& out) {
    if (m_written >= m_recordCount) return kBadCount;
    if (out.writeBuf(m_record.data(), m_recordSize)) return kWriteFailed;
    ++m_written;
    // Only a written record is reset to the blank; after a failure the values stay.
    std::memcpy(m_record.data(), m_blank.data(), m_blank.size());
    return kOk;
}
