/*
 * Reads the SAS transport layout, which is built from 80-byte records. ReadHeader checks the fixed
 * header records and allocates the descriptors, leaving the stream at the first one; the base
 * class reads them, and EndHeader then finds the observations. As no observation count is read
 * from the file, it is worked out from the member's extent and its blank padding. ReadCaseRecord
 * then decodes one observation at a time into the base class's values.
 */
#include "import/sas/KVSasTransDatabase.h"

#include <cstring>

#include "import/sas/KVSasFields.h"
#include "import/sas/KVSasTransDescription.h"

namespace {

constexpr int kRecord = 80;
const char kMemberHeader[] =
    "HEADER RECORD*******MEMBER  HEADER RECORD!!!!!!!000000000000000001600000000140";
const char kDescriptorHeader[] =
    "HEADER RECORD*******DSCRPTR HEADER RECORD!!!!!!!000000000000000000000000000000";
const char kObservationHeader[] =
    "HEADER RECORD*******OBS     HEADER RECORD!!!!!!!000000000000000000000000000000";
// What every member header begins with, whatever its descriptor size.
const char kAnyMember[] = "HEADER RECORD*******MEMBER  HEADER RECORD!!!!!!!";

// Reads one 80-byte record, trailing blanks cut, and compares it.
bool recordIs(KVSasStream& in, const char* expected) {
    char text[kRecord + 1];
    // Cutting the trailing blanks lets the expected texts be written without their padding to 80
    // characters.
    return SasReadText(in, text, sizeof text, kRecord, 1) == 0 && std::strcmp(text, expected) == 0;
}

// The leading decimal digits of a text, as atoi would read them.
int32_t leadingInteger(const char* text) {
    const char* p = text;
    while (*p == ' ')
        ++p;
    int64_t v = 0;
    // The limit on v stops long digit runs before they overflow. A text without leading digits
    // gives 0, which ReadHeader refuses.
    for (; *p >= '0' && *p <= '9' && v < 1000000; ++p)
        v = v * 10 + (*p - '0');
    return static_cast<int32_t>(v);
}

} // namespace

KVSasTransDatabase::KVSasTransDatabase(KVError* error) : KVSasDatabase(error) {}

int KVSasTransDatabase::GetNumberofCases(int32_t* count) {
    *count = observationCount;
    return 0;
}

// The reads between the fixed records add up to whole 80-byte records, for example 8 + 8 + 8 + 8 +
// 8 + 24 + 16, then 16 + 64, so a changed width shifts everything after it. The version and dates
// of the second group replace those of the first.
int KVSasTransDatabase::ReadHeader() {
    observationCount = 0;
    char sas[9], skip[25], count[5];
    if (SasSkip(stream, kRecord)) return -1;
    if (SasReadText(stream, tag, sizeof tag, 8, 1) || std::strcmp(tag, "SAS") != 0 ||
        SasReadText(stream, sas, sizeof sas, 8, 1) || std::strcmp(sas, "SAS") != 0)
        return -1;
    if (SasReadText(stream, texts[0], 9, 8, 1) || SasReadText(stream, version, 9, 8, 1) ||
        SasReadText(stream, texts[1], 9, 8, 1) || SasReadText(stream, skip, sizeof skip, 24, 0) ||
        SasReadText(stream, dates[0], 17, 16, 1))
        return -1;
    if (SasReadText(stream, dates[1], 17, 16, 1) || SasSkip(stream, 64)) return -1;
    if (!recordIs(stream, kMemberHeader) || !recordIs(stream, kDescriptorHeader)) return -1;
    if (SasReadText(stream, sas, sizeof sas, 8, 1) || std::strcmp(sas, "SAS") != 0 ||
        SasReadText(stream, texts[2], 9, 8, 1) || SasReadText(stream, texts[3], 9, 8, 1) ||
        SasReadText(stream, version, 9, 8, 1) || SasReadText(stream, texts[4], 9, 8, 1) ||
        SasSkip(stream, 24) || SasReadText(stream, dates[0], 17, 16, 1))
        return -1;
    if (SasReadText(stream, dates[1], 17, 16, 1) || SasSkip(stream, 64)) return -1;
    if (SasSkip(stream, 54) || SasReadText(stream, count, sizeof count, 4, 0) ||
        SasSkip(stream, 22))
        return -1;
    const int32_t n = leadingInteger(count);
    if (n < 1) return -1;
    if (MakeDescriptions<KVSasTransDescription>(n, KVSasTransDescription::kRecordSize)) return -1;
    return 0;
}

// Finds where the observations stop: at the next member header or at the end of the file. The
// search steps by whole records from start, which must lie on a record boundary.
int64_t KVSasTransDatabase::memberEnd(int64_t start) {
    const size_t markLength = sizeof kAnyMember - 1;
    char text[kRecord];
    int64_t at = start;
    if (!stream.seek(start)) return start;
    while (stream.read(text, kRecord) == kRecord) {
        if (std::memcmp(text, kAnyMember, markLength) == 0) break;
        at += kRecord;
    }
    // A short last record belongs to the member.
    if (stream.failed()) at = stream.size();
    // The seek also clears the failed state left by a scan to the end of the file, so it has to
    // come after the test above.
    stream.seek(start);
    return at;
}

int KVSasTransDatabase::EndHeader() {
    // The descriptors are padded to a whole record: at position 700 the remainder is 60, and 20
    // bytes are skipped.
    const int64_t misalign = stream.tell() % kRecord;
    if (misalign && SasSkip(stream, kRecord - misalign)) return -1;
    if (!recordIs(stream, kObservationHeader)) return -1;
    const int64_t start = stream.tell();
    int64_t length = 0;
    for (int32_t i = 0; i < variableCount; ++i)
        length += descriptions[i]->getLength();
    // This refuses a length of 0, which the divisions below depend on.
    if (SetRecordLength(length)) return -1;

    const int64_t end = memberEnd(start);
    // The member is padded with blanks to a whole record: that padding holds no
    // observation. Only observations that are blank through and through and lie in the
    // last record can be taken for it.
    int64_t padStart = end;
    {
        const int64_t from = end - kRecord > start ? end - kRecord : start;
        unsigned char tail[kRecord];
        const int64_t n = end - from;
        // If the tail cannot be read, padStart stays at end and nothing is taken for padding.
        if (n > 0 && stream.seek(from) && stream.read(tail, n) == n) {
            while (padStart > from && tail[padStart - from - 1] == ' ')
                --padStart;
        }
        stream.seek(start);
    }
    // With observations of 30 bytes, three of them fill 90 bytes and the member is padded to 160.
    // The division gives 5, but the padding starts at 90, so needed is 3 and wins. For a file cut
    // after 100 nonblank bytes the division gives 3, and the last step raises it to 4.
    int64_t count = (end - start) / length;
    // Padding is at most 79 bytes long, so blanks further back must be data. An 80-byte
    // observation that is wholly blank is thus still counted.
    int64_t lowest = padStart > end - (kRecord - 1) ? padStart : end - (kRecord - 1);
    if (lowest < start) lowest = start;
    const int64_t needed = (lowest - start + length - 1) / length;
    if (needed < count) count = needed;
    // Bytes left after the whole observations that are not padding: the file was cut
    // inside an observation, which reading it then reports.
    if (start + count * length < padStart && count == (end - start) / length) ++count;
    if (count > INT32_MAX) return -1;
    observationCount = static_cast<int32_t>(count);
    return 0;
}

// Nothing here compares with observationCount: a caller must stop after that many reads, or
// padding could be decoded as data.
int KVSasTransDatabase::ReadCaseRecord() {
    if (int r = ReadRecord()) return r;
    for (int32_t i = 0; i < variableCount; ++i) {
        const KVSasDescription* d = descriptions[i];
        // Texts need no decoding, since GetText reads them from the record buffer.
        if (d->getType() == kSasCharacter) continue;
        const unsigned char* field = record.data() + d->getPos();
        if (SasIsMissingCode(field, d->getLength()))
            SetMissing(i);
        else
            SetNumber(i, SasIbmReal(field, d->getLength()));
    }
    return 0;
}
