/*
 * Decodes one descriptor record, testing its mark and kind before reading further, and returns -1
 * for a failed read or 1 for a refused record.
 */
#include "import/sas/KVSasWin610Description.h"

#include <cstring>

#include "import/sas/KVSasFields.h"

int KVSasWin610Description::read(KVSasStream& in) {
    char mark[5];
    uint16_t kind, len, number, f1, f2;
    int32_t pos;
    if (SasSkip(in, 8) || SasReadText(in, mark, sizeof mark, 4, 0)) return -1;
    if (std::strcmp(mark, "NAME") != 0) return 1;
    if (SasReadText(in, name, sizeof name, 8, 1) || SasReadUInt16LE(in, &kind)) return -1;
    if (kind != 1 && kind != 2) return 1;
    // Fields and skips total 112 bytes from the record's start, which keeps consecutive records
    // aligned.
    if (SasSkip(in, 6) || SasReadText(in, label, sizeof label, 40, 1) || SasSkip(in, 4) ||
        SasReadInt32LE(in, &pos) || SasReadUInt16LE(in, &len) || SasReadUInt16LE(in, &number) ||
        SasReadText(in, format, sizeof format, 8, 1) || SasReadUInt16LE(in, &f1) ||
        SasReadUInt16LE(in, &f2) || SasSkip(in, 20))
        return -1;
    length = len;
    handle = number;
    formatLength = f1;
    formatDecimals = f2;
    position = pos;
    setKind(kind == 1);
    // The position is a signed number here, so a negative one is refused before it can serve as an
    // offset into an observation.
    return pos < 0 ? 1 : refusesLength();
}
