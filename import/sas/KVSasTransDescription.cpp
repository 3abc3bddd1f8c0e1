/*
 * Decodes one NAMESTR record straight off the stream into the inherited descriptor fields,
 * answering -1 for a failed read and 1 for a record it refuses.
 */
#include "import/sas/KVSasTransDescription.h"

#include <cstring>

#include "import/sas/KVSasFields.h"
#include "util/KVText.h"

namespace {

// Cuts the leading white space of a NUL-terminated field in place.
void trimLeft(char* text) {
    size_t i = 0;
    while (text[i] && KVIsSpace(static_cast<unsigned char>(text[i])))
        ++i;
    // Source and target overlap, hence memmove; the + 1 carries the NUL along, so two blanks
    // before "AB" make a move of three bytes.
    if (i) std::memmove(text, text + i, std::strlen(text + i) + 1);
}

} // namespace

int KVSasTransDescription::read(KVSasStream& in) {
    uint16_t kind, len, number, f2, just;
    int32_t pos;
    if (SasReadUInt16BE(in, &kind)) return -1;
    if (kind != 1 && kind != 2) return 1;
    // With the kind, these fields and skips add up to 140 bytes, so the next record starts right
    // after; a changed field must keep that sum.
    if (SasSkip(in, 2) || SasReadUInt16BE(in, &len) || SasReadUInt16BE(in, &number) ||
        SasReadText(in, name, sizeof name, 8, 1) || SasReadText(in, label, sizeof label, 40, 1) ||
        SasReadText(in, format, sizeof format, 8, 1) || SasSkip(in, 2) ||
        SasReadUInt16BE(in, &f2) || SasReadUInt16BE(in, &just) || SasSkip(in, 14) ||
        SasReadInt32BE(in, &pos) || SasSkip(in, 52))
        return -1;
    trimLeft(name);
    trimLeft(label);
    length = len;
    handle = number;
    formatDecimals = f2;
    justification = just;
    position = pos;
    setKind(kind == 1);
    return pos < 0 ? 1 : refusesLength();
}
