/*
 * Reads the header, the variable descriptors and then the observations of a data set, in one of
 * two layouts chosen by the version text. ReadHeader must run first: it finds the descriptors and
 * leaves the stream behind them, where EndHeader reads on to check the record length and, in the
 * paged layout, to find the first observation. ReadCaseRecord then takes one observation per call,
 * steps over page ends and turns the numeric fields into numbers or missing values. The page
 * fields set by the two header steps steer that stepping.
 */
#include "import/sas/KVSasWinDatabase.h"

#include <cmath>
#include <cstring>

#include "import/sas/KVSasFields.h"
#include "import/sas/KVSasWin610Description.h"
#include "import/sas/KVSasWinDescription.h"

namespace {

constexpr int64_t kPageHeader = 272;
constexpr int32_t kMaxOldVariables = 2000;

} // namespace

KVSasWinDatabase::KVSasWinDatabase(KVError* error) : KVSasDatabase(error) {}

int KVSasWinDatabase::version610() const {
    // A version of 6.08 stays below the limit and takes the old layout; 6.10 reads as 6.1 and
    // takes the paged one.
    return SasLeadingNumber(version) >= 6.1 ? 1 : 0;
}

int KVSasWinDatabase::ReadHeader() {
    observationCount = 0;
    if (SasReadText(stream, tag, sizeof tag, 8, 1)) return -1;
    if (std::strcmp(tag, "SAS") != 0) return -1;
    if (SasReadText(stream, version, sizeof version, 8, 1)) return -1;
    if (!version610()) {
        uint16_t n, count;
        if (SasReadText(stream, texts[0], 9, 8, 1) || SasReadText(stream, texts[1], 9, 8, 1) ||
            SasSkip(stream, 8) || SasReadText(stream, texts[2], 9, 8, 1) ||
            SasReadText(stream, texts[3], 9, 8, 1) || SasSkip(stream, 66) ||
            SasReadUInt16LE(stream, &n) || SasSkip(stream, 2) || SasReadUInt16LE(stream, &count) ||
            SasSkip(stream, 88))
            return -1;
        if (count == 0 || n > kMaxOldVariables) return fail();
        if (MakeDescriptions<KVSasWinDescription>(n, KVSasWinDescription::kRecordSize))
            return fail();
        observationCount = count;
        return 0;
    }
    int32_t page, d, n;
    char mark[5];
    if (SasReadText(stream, texts[0], 9, 8, 1) || SasReadText(stream, texts[1], 9, 8, 1) ||
        SasSkip(stream, 32) || SasReadText(stream, texts[2], 9, 8, 1) || SasSkip(stream, 20) ||
        SasReadInt32LE(stream, &page) || SasSkip(stream, 176) || SasReadInt32LE(stream, &d))
        return -1;
    clearDescriptions();
    // The page must hold its header, and the page mark must lie after the file header.
    if (page < kPageHeader + 28 || page > stream.size()) return fail();
    pageSize = page;
    // The smallest page let through, 300 bytes, puts the mark at 276, just behind the 276 header
    // bytes read so far.
    if (!stream.seek(int64_t{page} - 24)) return -1;
    if (SasReadText(stream, mark, sizeof mark, 4, 0)) return -1;
    if (std::strcmp(mark, "XOEH") != 0) return fail();
    if (SasSkip(stream, 4) || SasReadInt32LE(stream, &n)) return -1;
    if (n < 1) return fail();
    // The descriptors end 128 bytes past d: with d = 10000 and n = 5 they start at 10000 - 560 +
    // 128 = 9568. The sum is done in 64 bits because n comes from the file and the product could
    // overflow 32.
    descriptionsAt = int64_t{d} - int64_t{KVSasWin610Description::kRecordSize} * n + 128;
    if (descriptionsAt <= 256 || descriptionsAt > stream.size()) return fail();
    if (!stream.seek(descriptionsAt)) return -1;
    if (MakeDescriptions<KVSasWin610Description>(n, KVSasWin610Description::kRecordSize))
        return fail();
    return 0;
}

int KVSasWinDatabase::EndHeader() {
    // An observation of the old layout takes four bytes more than its variables.
    int64_t length = version610() ? 0 : 4;
    for (int32_t i = 0; i < variableCount; ++i)
        length += descriptions[i]->getLength();
    if (SetRecordLength(length)) return fail();
    onPage = 0;
    firstPage = false;
    if (!version610()) return 0;

    int32_t storedLength, count;
    if (SasSkip(stream, 8) || SasSkip(stream, 4) || SasSkip(stream, 136) ||
        SasReadInt32LE(stream, &storedLength) || SasReadInt32LE(stream, &count))
        return -1;
    // The length in the file must equal the sum over the variables. A record no longer than a page
    // also keeps pageSize / recordLength at 1 or more in ReadCaseRecord.
    if (storedLength != recordLength || count < 1 || recordLength > pageSize) return fail();
    observationCount = count;
    if (!stream.seek(kPageHeader)) return -1;
    int64_t entries = 0;
    int32_t k = 0;
    // Walks 12-byte entries while their last number is 0; the entry that ends the run must hold 1.
    do {
        // Entries lie before the descriptors; more would read into them.
        if (kPageHeader + 12 * (entries + 1) > descriptionsAt) return fail();
        if (SasSkip(stream, 8) || SasReadInt32LE(stream, &k)) return -1;
        ++entries;
    } while (k == 0);
    if (k != 1) return fail();
    // Observations start on a multiple of 8: three entries take 36 bytes, so 4 more are skipped.
    if ((12 * entries) % 8 != 0 && SasSkip(stream, 8 - (12 * entries) % 8)) return -1;
    // This is the room between the first observation and the descriptors. The padding can step
    // past the descriptors' start, which makes it negative.
    firstPageBytes = descriptionsAt - stream.tell();
    if (firstPageBytes < 0) return fail();
    firstPage = true;
    return 0;
}

int KVSasWinDatabase::ReadCaseRecord() {
    // Nothing is open, or the file was refused.
    if (recordLength < 1) return report(kTruncated);
    if (version610()) {
        if (firstPage) {
            // Only whole observations count: 1000 bytes hold three of 300. If not even one fits, 0
            // equals onPage on the first call and reading moves on at once.
            if (onPage == firstPageBytes / recordLength) {
                firstPage = false;
                if (!stream.seek(int64_t{pageSize} + kPageHeader)) return report(kTruncated);
                onPage = 0;
            }
        } else if (onPage == pageSize / recordLength) {
            // Later pages are filled from their first byte, and the tail too short for an
            // observation is skipped: a page of 4096 holds 13 of 300 bytes and leaves 196.
            if (!stream.skip(pageSize - int64_t{recordLength} * (pageSize / recordLength)))
                return report(kTruncated);
            onPage = 0;
        }
        ++onPage;
    }
    if (int r = ReadRecord()) return r;
    for (int32_t i = 0; i < variableCount; ++i) {
        const KVSasDescription* d = descriptions[i];
        if (d->getType() == kSasCharacter) continue;
        double v;
        SasWinReal(record.data() + d->getPos(), d->getLength(), &v);
        // Every missing value of SAS, . and .A to .Z and ._, is a NaN.
        if (std::isfinite(v))
            SetNumber(i, v);
        else
            SetMissing(i);
    }
    return 0;
}
